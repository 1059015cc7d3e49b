/*
 * Pins how a log line is built: the bracketed prefix with its time, and the escaping that keeps
 * control characters, line separators and broken UTF-8 out of the output.
 */
#include "base/log.h"

#include <gtest/gtest.h>

using namespace tumbleby;

TEST(Log, LineHasTheFixedShape) {
    EXPECT_EQ(format_log_line("09:05:03.007", "data dir /home/a"), "[tumbleby 09:05:03.007] data dir /home/a");
}

TEST(Log, OutsideTextCannotForgeALine) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Valid UTF-8 passes through whole, while a byte that does not decode is escaped by itself, so
    // the cut sequence gives two groups. The NUL case states its length, 5, because a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"evil\n[tumbleby 00:00:00.000] bye", "evil\\n[tumbleby 00:00:00.000] bye"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"back\\nslash", "back\\\\nslash"},
        {std::string("nul\0x", 5), "nul\\u{00}x"},
        {"esc\x1b[31m", "esc\\u{1B}[31m"},
        {"del\x7f", "del\\u{7F}"},
        {"next line \xC2\x85 here", "next line \\u{85} here"},
        {"sep \xE2\x80\xA8 para \xE2\x80\xA9", "sep \\u{2028} para \\u{2029}"},
        {"t\xC3\xBCrk\xC3\xA7\xC3\xA9 \xF0\x9F\x90\xB1", "t\xC3\xBCrk\xC3\xA7\xC3\xA9 \xF0\x9F\x90\xB1"},
        {"bad \xFF byte", "bad \\x{FF} byte"},
        {"cut \xE2\x80", "cut \\x{E2}\\x{80}"},
        {"overlong \xC0\xAF", "overlong \\x{C0}\\x{AF}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_for_log(c.input), c.expected) << c.input;
        // The raw input goes in here, so the formatter has to do the escaping itself.
        EXPECT_EQ(format_log_line("t", c.input).find('\n'), std::string::npos);
    }
}
