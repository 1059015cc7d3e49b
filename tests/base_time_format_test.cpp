/*
 * Pins the exact text that times are written as, and which text is read back as a time. The
 * formatters come first, for UTC instants, local readings with an offset and bare calendar fields;
 * then the parser, on accepted and on refused text. The last test joins the two directions, so it
 * fails if writer and parser disagree.
 */
#include "base/time_format.h"

#include <gtest/gtest.h>

using namespace tumbleby;
using namespace std::chrono_literals;

namespace {

WallTime millis(int64_t ms) { return WallTime{std::chrono::milliseconds{ms}}; }

}  // namespace

TEST(TimeFormat, WritesUtcInstants) {
    struct Case {
        WallTime instant;
        const char* with_millis;
        const char* whole_seconds;
    };
    // Fractions are cut, not rounded: 999 extra microseconds still give .007, and 03.999 stays
    // second 03. One millisecond before the epoch belongs to the previous day, so a negative count
    // has to be divided towards the past, not towards zero.
    const Case cases[] = {
        {millis(1797584703007), "2026-12-18T09:05:03.007Z", "2026-12-18T09:05:03Z"},
        {millis(1797584703007) + 999us, "2026-12-18T09:05:03.007Z", "2026-12-18T09:05:03Z"},
        {millis(1797584703999), "2026-12-18T09:05:03.999Z", "2026-12-18T09:05:03Z"},
        {millis(0), "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z"},
        {millis(-1), "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59Z"},
        {millis(951825599000), "2000-02-29T11:59:59.000Z", "2000-02-29T11:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_rfc3339_utc_millis(c.instant), c.with_millis);
        EXPECT_EQ(format_rfc3339_utc_seconds(c.instant), c.whole_seconds);
    }
}

TEST(TimeFormat, WritesLocalReadingsWithTheirOffset) {
    struct Case {
        int offset;
        const char* expected;
    };
    // The clock reading is the same in all rows, so the offset is appended and never shifts the
    // fields. For -1800 the whole hours are 0, so the minus sign has to come from the full offset.
    const Case cases[] = {
        {3 * 3600, "2026-12-18T12:05:03.007+03:00"},
        {-5 * 3600, "2026-12-18T12:05:03.007-05:00"},
        {5 * 3600 + 1800, "2026-12-18T12:05:03.007+05:30"},
        {-1800, "2026-12-18T12:05:03.007-00:30"},
        {0, "2026-12-18T12:05:03.007+00:00"},
    };
    for (const auto& c : cases) {
        LocalTime local;
        static_cast<CivilTime&>(local) = {2026, 12, 18, 12, 5, 3, 7};
        local.utc_offset_seconds = c.offset;
        EXPECT_EQ(format_rfc3339_local_millis(local), c.expected);
    }
}

TEST(TimeFormat, WritesDaysMinutesAndTheLogClock) {
    const CivilTime civil{2026, 3, 8, 9, 5, 3, 7};
    EXPECT_EQ(format_day(civil), "2026-03-08");
    EXPECT_EQ(format_minute(civil), "2026-03-08T09:05");
    EXPECT_EQ(format_log_clock(civil), "09:05:03.007");
    EXPECT_EQ(format_log_clock({2026, 1, 1, 23, 59, 59, 999}), "23:59:59.999");
}

TEST(TimeFormat, ReadsEveryRfc3339Form) {
    struct Case {
        const char* text;
        WallTime expected;
    };
    const WallTime base = millis(1797584703000);  // 2026-12-18T09:05:03Z
    // The offset is subtracted to reach UTC: 14:35:03 less 5 h 30 min is 09:05:03, and +23:59
    // crosses into the day before. A fraction of .5 means 500 ms, and digits past the ninth are
    // dropped.
    const Case cases[] = {
        {"2026-12-18T09:05:03Z", base},
        {"2026-12-18t09:05:03z", base},
        {"2026-12-18 09:05:03Z", base},
        {"2026-12-18T09:05:03.007Z", base + 7ms},
        {"2026-12-18T09:05:03.5Z", base + 500ms},
        {"2026-12-18T09:05:03.123456789Z", base + 123456789ns},
        {"2026-12-18T09:05:03.1234567891234Z", base + 123456789ns},
        {"2026-12-18T12:05:03+03:00", base},
        {"2026-12-18T04:05:03.250-05:00", base + 250ms},
        {"2026-12-18T14:35:03+05:30", base},
        {"2026-12-18T09:05:03+00:00", base},
        {"2026-12-18T09:05:03-00:00", base},
        {"2026-12-19T09:04:03+23:59", base},
        {"2026-12-17T09:06:03-23:59", base},
        {"1969-12-31T23:59:59.999Z", millis(-1)},
        {"2024-02-29T00:00:00Z", millis(1709164800000)},
    };
    for (const auto& c : cases) {
        const Result<WallTime> parsed = parse_rfc3339(c.text);
        // Stops the test on a failed parse, since the next line dereferences the result.
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(TimeFormat, RefusesWhatIsNotRfc3339) {
    // Seconds, a zone, two-digit fields and the colon in the offset are all required, and blanks
    // around the text are not trimmed. Days are checked against the month and year: 2025 has no 29
    // February.
    const char* cases[] = {
        "",
        "2026-12-18",
        "2026-12-18T09:05Z",
        "2026-12-18T09:05:03",
        "2026-12-18T09:05:03.Z",
        "2026-12-18T09:05:03.007",
        "2026-12-18T09:05:03+0300",
        "2026-12-18T09:05:03+03",
        "2026-12-18T09:05:03+24:00",
        "2026-12-18T09:05:03+03:60",
        "2026-12-18T09:05:03ZZ",
        "2026-12-18T09:05:03Z ",
        " 2026-12-18T09:05:03Z",
        "2026-12-18_09:05:03Z",
        "2026-13-01T00:00:00Z",
        "2026-00-01T00:00:00Z",
        "2025-02-29T00:00:00Z",
        "2026-04-31T00:00:00Z",
        "2026-12-18T24:00:00Z",
        "2026-12-18T09:60:00Z",
        "2026-12-18T09:05:61Z",
        "26-12-18T09:05:03Z",
        "2026-1-18T09:05:03Z",
        "+2026-12-18T09:05:03Z",
        "2026-12-18T09:05:03\xEF\xBC\xBA",
        "yesterday",
    };
    for (const char* text : cases) {
        const Result<WallTime> parsed = parse_rfc3339(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error(), "not an RFC 3339 time: \"" + std::string(text) + "\"");
    }
}

TEST(TimeFormat, WrittenInstantsReadBack) {
    for (const int64_t ms : {int64_t{0}, int64_t{-1}, int64_t{1797584703007}, int64_t{4102444800000}}) {
        const WallTime instant = millis(ms);
        EXPECT_EQ(*parse_rfc3339(format_rfc3339_utc_millis(instant)), instant) << ms;
        LocalTime local;
        // The clock at +03:00 runs three hours ahead of UTC, so the instant is shifted before it
        // is split into fields. For 0 the text reads 03:00 on 1 January 1970, and the parser takes
        // the three hours off again.
        static_cast<CivilTime&>(local) = utc_civil(instant + 3h);
        local.utc_offset_seconds = 3 * 3600;
        EXPECT_EQ(*parse_rfc3339(format_rfc3339_local_millis(local)), instant) << ms;
    }
}
