// Builds small .tar.gz archives in memory, entry by entry, so a test can hand the unpacker
// exactly the entry it means (an absolute path, a link out, a device).
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace tumbleby::test_support {

// Appends tar entries to `blocks`, a 512-byte header plus padded content each, and hands the
// result out plain or gzipped. The public entry methods differ in the type flag, mode and target
// they pass to entry(), and return the maker so that calls chain. tar() and tar_gz() build new
// strings, so entries can still be added after either.
class TarMaker {
public:
    TarMaker& file(std::string_view path, std::string_view content, unsigned mode = 0644) {
        return entry(path, '0', mode, content, "");
    }
    TarMaker& folder(std::string_view path) { return entry(path, '5', 0755, "", ""); }
    TarMaker& link(std::string_view path, std::string_view target) { return entry(path, '2', 0777, "", target); }
    // Any type flag: '1' hard link, '3' character device, '4' block device, '6' pipe.
    TarMaker& special(std::string_view path, char type, std::string_view target = "") {
        return entry(path, type, 0644, "", target);
    }

    // The tar stream with its end blocks.
    std::string tar() const { return blocks + std::string(1024, '\0'); }

    std::string tar_gz() const { return gzip(tar()); }

    static std::string gzip(const std::string& raw) {
        z_stream stream{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // The bound is an upper limit, so one deflate() call with Z_FINISH can end the stream; the
        // surplus is cut off below.
        std::string out(deflateBound(&stream, raw.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        stream.avail_in = static_cast<uInt>(raw.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

private:
    TarMaker& entry(std::string_view path, char type, unsigned mode, std::string_view content, std::string_view target) {
        char header[512] = {};
        // The name field holds 100 bytes, and a longer path is cut there.
        std::memcpy(header, path.data(), std::min<std::size_t>(path.size(), 100));
        std::snprintf(header + 100, 8, "%07o", mode);
        std::snprintf(header + 108, 8, "%07o", 0u);
        std::snprintf(header + 116, 8, "%07o", 0u);
        std::snprintf(header + 124, 12, "%011o", static_cast<unsigned>(content.size()));
        std::snprintf(header + 136, 12, "%011o", 0u);
        header[156] = type;
        std::memcpy(header + 157, target.data(), std::min<std::size_t>(target.size(), 100));
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        // The checksum is defined over the header with its own field as spaces, so this comes
        // before the sum.
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header) sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        blocks.append(header, sizeof header);
        blocks.append(content);
        // Pads to a full block: 5 bytes get 507 zeros, 512 bytes get none.
        blocks.append((512 - content.size() % 512) % 512, '\0');
        return *this;
    }

    std::string blocks;
};

}  // namespace tumbleby::test_support
