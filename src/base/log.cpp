/*
 * Turns a message into a single escaped line and writes it to standard error. log_line reads the
 * local time, format_log_line puts the prefix in front and passes only the message through
 * escape_for_log. The line end is added last, after escaping, which would otherwise turn it into a
 * visible \n.
 */
#include "base/log.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/time_format.h"

#include <fmt/format.h>
#include <unistd.h>

namespace tumbleby {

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
            // Only this one byte is consumed, so decoding starts afresh at the next one and valid
            // text after a bad byte is kept.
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
    const SystemClock clock;
    std::string line = format_log_line(format_log_clock(clock.local_now()), message);
    line += '\n';
    // One write per line: POSIX keeps a single write to a pipe of this size whole.
    size_t written = 0;
    // A partial write goes on from where it stopped; an error or a zero result drops the rest of
    // the line silently.
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
}

}  // namespace tumbleby
