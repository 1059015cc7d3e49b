#!/usr/bin/env python3
"""The memory of a group of processes, counted among themselves alone.

The kernel's PSS shares a page among every process on the machine that maps it, so the same
program reads smaller while other programs using the same libraries run beside it (other web
views, other test sessions) and larger once they end. Here a page counts once, split among
the processes of the group that map it, whatever else maps it: the figure depends on the
group only. Reads /proc/PID/pagemap (page frame numbers need root).

    own_pss.py [--by-mapping N] PID...
prints "comm pid own_pss_kb pss_kb uss_kb" per process, then "all ..."; with --by-mapping, then
the N mappings (file names, [anon], [heap], ...) that hold the most of it, over all the processes.
"""
import struct
import sys

PAGE = 4096


def regions(pid):
    """(start, end, name) of every mapping with resident pages."""
    out, current = [], None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            head = fields[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
                current = (start, end, fields[5] if len(fields) > 5 else "[anon]")
            elif head == "Rss:" and current and int(fields[1]) > 0:
                out.append(current)
    return out


def frames(pid):
    """The page frame numbers of the process's resident pages, each with its mapping's name."""
    found = {}
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end, name in regions(pid):
            pagemap.seek(start // PAGE * 8)
            data = pagemap.read((end - start) // PAGE * 8)
            for (entry,) in struct.iter_unpack("<Q", data):
                if entry >> 63 & 1:  # present in memory
                    found[entry & ((1 << 55) - 1)] = name
    return found


def rollup(pid, key):
    with open(f"/proc/{pid}/smaps_rollup") as rolled:
        for line in rolled:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def main(pids, by_mapping):
    per_process, users = {}, {}
    for pid in pids:
        try:
            unique = frames(pid)
        except OSError:
            continue
        per_process[pid] = unique
        for frame in unique:
            users[frame] = users.get(frame, 0) + 1
    total = {"own": 0.0, "pss": 0, "uss": 0}
    for pid, unique in per_process.items():
        own = sum(1 / users[frame] for frame in unique) * PAGE / 1024
        pss = rollup(pid, "Pss")
        uss = rollup(pid, "Private_Clean") + rollup(pid, "Private_Dirty")
        with open(f"/proc/{pid}/comm") as comm:
            name = comm.read().strip()
        print(f"{name} {pid} {own:.0f} {pss} {uss}")
        total["own"] += own
        total["pss"] += pss
        total["uss"] += uss
    print(f"all - {total['own']:.0f} {total['pss']} {total['uss']}")
    if by_mapping:
        names = {}
        for unique in per_process.values():
            for frame, name in unique.items():
                names[name] = names.get(name, 0) + PAGE / 1024 / users[frame]
        for name, kb in sorted(names.items(), key=lambda item: -item[1])[:by_mapping]:
            print(f"mapping {kb:.0f} {name}")


if __name__ == "__main__":
    args = sys.argv[1:]
    count = 0
    if args[:1] == ["--by-mapping"]:
        count, args = int(args[1]), args[2:]
    main([int(pid) for pid in args], count)
