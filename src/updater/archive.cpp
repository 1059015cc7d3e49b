/*
 * Inflates a gzip-compressed tar as one forward stream and writes it out entry by entry, with no
 * temporary copy. unpack_tar_gz reads a 512-byte header, judges its fields and hands the entry to
 * Unpacker, which takes that entry's data from the same GzipReader. The stream cannot go back, so
 * an entry that succeeds must have consumed its whole padded data, or the next header would be
 * read from the wrong place. Unpacker remembers names, total bytes and links across entries,
 * because a later entry can be harmless alone and still clash with an earlier one. The first error
 * ends the unpacking and leaves what was already written.
 */
#include "updater/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tumbleby::updater {

namespace {

namespace fs = std::filesystem;

// Tar's unit: a header fills one block, and an entry's data is padded to whole blocks.
constexpr std::size_t kBlock = 512;

// Inflates the gzip stream on demand.
class GzipReader {
public:
    // Keeps a pointer into `input` and copies nothing, so the archive bytes must outlive the
    // reader. A constructor cannot return a Status, so a failed start shows up at the first read.
    explicit GzipReader(std::string_view input) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        // zlib counts input in a uInt, so a size that did not survive the cast is refused instead
        // of being cut short. Adding 16 to the window bits makes zlib accept a gzip wrapper and
        // nothing else.
        ready = input.size() == stream.avail_in && inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
    }
    ~GzipReader() {
        // inflateEnd may run only on a stream that inflateInit2 set up.
        if (ready) inflateEnd(&stream);
    }
    // A copy would share zlib's internal state, and both destructors would free it.
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Fills `out` completely, or fails: a stream that ends early is a truncated archive.
    Status read(char* out, std::size_t length) {
        if (!ready) return make_error("the update archive is not gzip-compressed");
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = static_cast<uInt>(length);
        while (stream.avail_out > 0) {
            // The stream's end may arrive together with the last byte asked for, and that read
            // still succeeds. The next read that wants bytes is the one that fails here.
            if (finished) return make_error("the update archive is truncated");
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                finished = true;
            } else if (status != Z_OK) {
                return make_error("the update archive is damaged or truncated");
            } else if (stream.avail_in == 0 && stream.avail_out > 0) {
                return make_error("the update archive is truncated");
            }
        }
        return {};
    }

private:
    z_stream stream{};
    bool ready = false;
    bool finished = false;
};

// A tar text field has no terminating NUL when the text fills its whole width, hence the bounded
// length.
std::string field(const char* header, std::size_t offset, std::size_t length) {
    const char* start = header + offset;
    return std::string(start, strnlen(start, length));
}

// Reads a number field: leading spaces and NULs are skipped, and the first one after a digit ends
// it. "0000644" followed by NUL gives 6*64 + 4*8 + 4 = 420. A blank field is an error and not
// zero.
std::optional<std::uint64_t> octal(const char* header, std::size_t offset, std::size_t length) {
    std::uint64_t value = 0;
    bool digits = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = header[offset + i];
        if (c == '\0' || c == ' ') {
            if (digits) break;
            continue;
        }
        // The bound is tested before the multiplication: 2^60 * 8 + 7 still fits in 64 bits. A
        // size in tar's binary form has its top bit set, so it is refused here as a non-digit.
        if (c < '0' || c > '7' || value > (std::uint64_t{1} << 60)) return std::nullopt;
        value = value * 8 + static_cast<std::uint64_t>(c - '0');
        digits = true;
    }
    if (!digits) return std::nullopt;
    return value;
}

bool checksum_matches(const char* header) {
    const auto stored = octal(header, 148, 8);
    if (!stored) return false;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        // The sum is defined with its own eight bytes counted as spaces, since it was not known
        // while being computed. Bytes are added as unsigned, because a plain char may be negative.
        sum += (i >= 148 && i < 156) ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(header[i]);
    }
    return sum == *stored;
}

// The path's components without "." and empty ones; nothing when it is absolute or has "..".
std::optional<std::vector<std::string>> safe_components(std::string_view path) {
    // "a//./b/" gives {a, b}. "./" leaves no component and is refused, so a caller may rely on at
    // least one part.
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// The parts of a relative link target, in order ("." and empty ones dropped, ".." kept).
std::vector<std::string> target_parts(std::string_view target) {
    std::vector<std::string> parts;
    while (!target.empty()) {
        const auto slash = target.find('/');
        const std::string_view part = target.substr(0, slash);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        target.remove_prefix(slash + 1);
    }
    return parts;
}

// The links an archive made so far, judged the way the system follows them: a link's target is
// read from the link's folder, and every link met on the way is followed in its turn, so a
// link through another link ("a/b" -> "..", then "c" -> "a/b/..") is judged by where it
// really leads, not by its text.
class LinkJudge {
public:
    // `floor` is the least depth a path may have: with 1, the single top folder can never be
    // climbed out of.
    explicit LinkJudge(std::size_t floor) : floor(floor) {}

    // True when `target`, read from the folder `at` (parts below the destination), stays at
    // least `floor` folders below it however the links in the way resolve.
    bool stays_inside(std::vector<std::string> at, std::string_view target) const {
        // `at` comes by value because walk moves it along. The budget is one count for the whole
        // lookup, nested links included.
        if (target.empty() || target.front() == '/') return false;
        std::size_t budget = kMaxLinksFollowed;
        return walk(at, target_parts(target), budget);
    }

    void add(const std::vector<std::string>& link_parts, std::string target) { links[link_parts] = std::move(target); }

    // Every link again, now that all are known: a later link may lie on an earlier one's way.
    std::optional<std::string> first_leading_out() const {
        // The part before the last always exists, since entry names have at least one component.
        for (const auto& [parts, target] : links) {
            const std::vector<std::string> folder(parts.begin(), parts.end() - 1);
            if (!stays_inside(folder, target)) return join(parts);
        }
        return std::nullopt;
    }

    static std::string join(const std::vector<std::string>& parts) {
        std::string name;
        for (const auto& part : parts) name += (name.empty() ? "" : "/") + part;
        return name;
    }

private:
    // As the system's limit on links followed in one lookup; past it the lookup fails there
    // too, so a loop of links is refused.
    static constexpr std::size_t kMaxLinksFollowed = 40;

    // Leaves `at` where the path really ends, so a ".." after a link climbs from the link's
    // destination. With floor 1 and `at` {t, a}, "../b" ends at {t, b} and passes, while "../../b"
    // fails at its second "..", even if later parts would lead back in.
    bool walk(std::vector<std::string>& at, const std::vector<std::string>& parts, std::size_t& budget) const {
        for (const std::string& part : parts) {
            if (part == "..") {
                if (at.size() <= floor) return false;
                at.pop_back();
                continue;
            }
            at.push_back(part);
            const auto link = links.find(at);
            if (link == links.end()) continue;
            if (budget-- == 0) return false;
            // A link's target is read from the folder that holds the link, so the link's own name
            // comes off before its target is walked.
            at.pop_back();
            if (link->second.empty() || link->second.front() == '/') return false;
            if (!walk(at, target_parts(link->second), budget)) return false;
        }
        return at.size() >= floor;
    }

    std::size_t floor;
    // Keyed by the link's full path in parts. Such a path has no links among its folders, because
    // make_parents insists on real ones, so comparing the parts is enough to find a link.
    std::map<std::vector<std::string>, std::string> links;
};

class Unpacker {
public:
    // With a top folder links must stay one level down; without one, the destination itself is the
    // limit.
    Unpacker(const fs::path& destination, UnpackLimits limits)
        : root(destination), limits(limits), judge(limits.top_folder.empty() ? 0 : 1) {}

    Status links_stay_inside() const {
        if (const auto name = judge.first_leading_out()) {
            return make_error(fmt::format("the update archive's link {} leads out of it", *name));
        }
        return {};
    }

    // Handles one entry whose header unpack_tar_gz has accepted; `parts` must not be empty. On
    // success the reader stands at the next header.
    Status entry(const std::vector<std::string>& parts, char type, std::uint64_t mode, std::string_view link,
                 GzipReader& reader, std::uint64_t size) {
        const std::string name = join(parts);
        if (!limits.top_folder.empty() && parts.front() != limits.top_folder) {
            return make_error(fmt::format("the update archive holds {} outside {}", name, limits.top_folder));
        }
        // The name is the cleaned one, so "a/b" and "a/./b" count as the same entry. Folders made
        // by make_parents are not recorded, so an archive may list a folder after a file inside
        // it.
        if (!seen.insert(name).second) return make_error(fmt::format("the update archive holds {} twice", name));
        if (auto parents = make_parents(parts); !parents) return parents;
        const fs::path target = root / name;
        switch (type) {
            case '5':
                if (::mkdir(target.c_str(), 0755) != 0 && !is_real_folder(target)) {
                    return make_error(fmt::format("could not make the folder {}", name));
                }
                return skip(reader, size);
            case '2':
                if (!judge.stays_inside({parts.begin(), parts.end() - 1}, link)) {
                    return make_error(fmt::format("the update archive's link {} leads out of it", name));
                }
                // The link joins the judge before everything is judged again, and reaches the disk
                // last. A link "a" -> "a" passes the first test, because it is not yet known, and
                // fails the second when the budget runs out.
                judge.add(parts, std::string(link));
                if (auto others = links_stay_inside(); !others) return others;
                if (::symlink(std::string(link).c_str(), target.c_str()) != 0) {
                    return make_error(fmt::format("could not make the link {}", name));
                }
                return skip(reader, size);
            default:
                // unpack_tar_gz lets only file types come this far; a new type accepted there
                // needs its own case here, or it is written as a file.
                return write_file(target, name, (mode & 0111) != 0 ? 0755 : 0644, reader, size);
        }
    }

    Status skip(GzipReader& reader, std::uint64_t size) {
        std::array<char, kBlock> block;
        // `left` starts as a multiple of the block size, so it reaches exactly zero and the
        // unsigned subtraction cannot wrap.
        for (std::uint64_t left = padded(size); left > 0; left -= kBlock) {
            if (auto read = reader.read(block.data(), kBlock); !read) return read;
        }
        return {};
    }

    // Rounds up to whole blocks: 0 stays 0, 1 gives 512, 512 stays 512 and 513 gives 1024.
    static std::uint64_t padded(std::uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

private:
    static std::string join(const std::vector<std::string>& parts) { return LinkJudge::join(parts); }

    static bool is_real_folder(const fs::path& path) {
        // lstat looks at the link itself, so a link to a folder does not pass as a folder.
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // Folders on the way are made as needed; an existing one must be a folder, never a link,
    // so nothing is written through a link.
    Status make_parents(const std::vector<std::string>& parts) {
        fs::path at = root;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            at /= parts[i];
            if (::mkdir(at.c_str(), 0755) == 0) continue;
            if (!is_real_folder(at)) {
                return make_error(fmt::format("the update archive writes through {}, which is not a folder",
                                              at.lexically_relative(root).string()));
            }
        }
        return {};
    }

    // Reads the padding along with the data but writes the data alone. For 33000 bytes, padded to
    // 33280, the first round handles 32768 and the second reads 512 and writes 232.
    Status write_file(const fs::path& target, const std::string& name, mode_t mode, GzipReader& reader,
                      std::uint64_t size) {
        // The size in the header is charged before the file is opened, so an oversized file is
        // refused with none of it written.
        total += size;
        if (total > limits.max_total_bytes) return make_error("the update archive unpacks to too many bytes");
        // O_EXCL makes the open fail when the name exists in any form, a link included.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return make_error(fmt::format("could not write {}", name));
        std::vector<char> buffer(64 * kBlock);
        std::uint64_t left = padded(size);
        std::uint64_t data_left = size;
        Status status;
        while (left > 0 && status) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            status = reader.read(buffer.data(), chunk);
            if (!status) break;
            const std::size_t data = static_cast<std::size_t>(std::min<std::uint64_t>(data_left, chunk));
            for (std::size_t written = 0; written < data;) {
                const ssize_t n = ::write(fd, buffer.data() + written, data - written);
                // A write may take fewer bytes than offered, and the loop goes on from there. Zero
                // counts as failure, or the loop might never end.
                if (n <= 0) {
                    status = make_error(fmt::format("could not write {}", name));
                    break;
                }
                written += static_cast<std::size_t>(n);
            }
            left -= chunk;
            data_left -= data;
        }
        // The contents must be on disk before `current` can come to name this version, or a power
        // loss could leave it pointing at incomplete files.
        if (status && ::fsync(fd) != 0) status = make_error(fmt::format("could not write {}", name));
        ::close(fd);
        if (status) ::chmod(target.c_str(), mode);  // the umask does not decide the mode
        return status;
    }

    fs::path root;
    UnpackLimits limits;
    std::set<std::string> seen;
    std::uint64_t total = 0;
    LinkJudge judge;
};

}  // namespace

Status unpack_tar_gz(std::string_view archive, const fs::path& destination, UnpackLimits limits) {
    GzipReader reader(archive);
    Unpacker unpacker(destination, limits);
    std::array<char, kBlock> header;
    std::size_t entries = 0;
    while (true) {
        if (auto read = reader.read(header.data(), kBlock); !read) return read;
        // One zero block is taken as the end, and whatever follows is not read. This test must
        // precede the checksum, which a zero block fails for want of digits.
        if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; })) return {};
        if (!checksum_matches(header.data())) return make_error("the update archive is not a tar archive");
        if (++entries > limits.max_entries) return make_error("the update archive holds too many entries");

        std::string path = field(header.data(), 0, 100);
        // ustar splits a long path: prefix "t/share" and name "icon.png" make "t/share/icon.png".
        if (std::memcmp(header.data() + 257, "ustar", 5) == 0) {
            const std::string prefix = field(header.data(), 345, 155);
            if (!prefix.empty()) path = prefix + "/" + path;
        }
        const char type = header[156];
        const auto size = octal(header.data(), 124, 12);
        const auto mode = octal(header.data(), 100, 8);
        if (!size || !mode) return make_error("the update archive is not a tar archive");
        const auto parts = safe_components(path);
        if (!parts) return make_error(fmt::format("the update archive's entry {} leads out of it", path));
        switch (type) {
            case '0':
            case '\0':
            case '7':
            case '5':
            case '2':
                break;
            case '1':
                return make_error(fmt::format("the update archive's entry {} is a hard link", path));
            case '3':
            case '4':
                return make_error(fmt::format("the update archive's entry {} is a device", path));
            case '6':
                return make_error(fmt::format("the update archive's entry {} is a pipe", path));
            // Extension headers, such as those for long names or pax attributes, also end here. A
            // release archive therefore has to be plain ustar, with names that fit the header's
            // fields.
            default:
                return make_error(fmt::format("the update archive's entry {} has an unknown type", path));
        }
        if (auto done = unpacker.entry(*parts, type, *mode, field(header.data(), 157, 100), reader, *size); !done) {
            return done;
        }
    }
}

}  // namespace tumbleby::updater
