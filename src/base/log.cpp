#include "base/log.h"

#include <fmt/format.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace tumbleby {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one.
size_t utf8_sequence_length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; }
    else return 0;
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
        return 0;
    }
    return length;
}

}  // namespace

std::string escape_for_log(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:02X}}}", c);
            ++i;
            continue;
        }
        const size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            out += fmt::format("\\x{{{:02X}}}", c);
            ++i;
            continue;
        }
        // C1 controls are U+0080..U+009F, encoded C2 80..C2 9F; U+2028/2029 break lines too.
        const unsigned char next = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (length == 2 && c == 0xC2 && next <= 0x9F) {
            out += fmt::format("\\u{{{:02X}}}", next);
        } else if (length == 3 && c == 0xE2 && next == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += fmt::format("\\u{{20{:02X}}}", static_cast<unsigned char>(text[i + 2]) - 0x80);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string format_log_line(std::string_view clock, std::string_view message) {
    std::string line = "[tumbleby ";
    line += clock;
    line += "] ";
    line += escape_for_log(message);
    return line;
}

void log_line(std::string_view message) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    const std::string clock = fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min,
                                          local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    std::string line = format_log_line(clock, message);
    line += '\n';
    // One write per line: POSIX keeps a single write to a pipe of this size whole.
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
}

}  // namespace tumbleby
