#!/usr/bin/python3
"""Finds a control on a page of a running program over the accessibility bus and prints the
centre of its box in screen coordinates ("X Y"), so a check can click it with xdotool.

    page_control.py PID NAME [ROLE] [SECONDS]

NAME is the control's accessible name (its label), matched exactly; ROLE its role name
("push button" by default, "" for any). Waits until the control is showing with a box of its
own, at most SECONDS (30); fails when it never is."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    """Every accessible below node, depth first; nodes that vanish under the walk are passed over."""
    if depth > 60:
        return
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except gi.repository.GLib.Error:
            continue
        if child is None:
            continue
        yield child
        yield from walk(child, depth + 1)


def find(pid, name, role):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except gi.repository.GLib.Error:
            continue
        for node in walk(app):
            try:
                if node.get_name() != name or (role and node.get_role_name() != role):
                    continue
                if not node.get_state_set().contains(Atspi.StateType.SHOWING):
                    continue
                box = node.get_extents(Atspi.CoordType.SCREEN)
            except gi.repository.GLib.Error:
                continue
            if box.width > 0 and box.height > 0:
                return box
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    role = sys.argv[3] if len(sys.argv) > 3 else "push button"
    limit = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    deadline = time.monotonic() + limit
    while True:
        box = find(pid, name, role)
        if box is not None:
            print(box.x + box.width // 2, box.y + box.height // 2)
            return 0
        if time.monotonic() > deadline:
            print(f"no showing control {role!r} named {name!r}", file=sys.stderr)
            return 1


if __name__ == "__main__":
    sys.exit(main())
