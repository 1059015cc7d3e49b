/*
 * Checks the calendar arithmetic, the time zones and the two clocks against instants worked out
 * beforehand. Expected instants are written as RFC 3339 text and turned into WallTime by at(). The
 * zone tests put a zone name into TZ through ScopedTz and then ask a zone object to convert in one
 * direction or the other. TZ belongs to the whole process, so each ScopedTz must be alive while
 * the zone is read and gone before the next test. The last tests show which of the clock's two
 * times, monotonic and wall, each FakeClock operation moves.
 */
#include "base/clock.h"
#include "base/fake_clock.h"
#include "base/time_format.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace tumbleby;
using namespace std::chrono_literals;

namespace {

// The result is unwrapped without a check, so pass only literals that parse.
WallTime at(const char* rfc3339) { return parse_rfc3339(rfc3339).value(); }

// Sets TZ for one test and puts the old value back.
class ScopedTz {
public:
    // Changes the environment of the whole process, so nested objects must end in reverse order of
    // creation.
    explicit ScopedTz(const char* name) {
        // The old value is copied before setenv, because the pointer from getenv may not survive a
        // change to the same variable.
        if (const char* old = getenv("TZ")) saved = old;
        setenv("TZ", name, 1);
    }
    // A TZ that was not set before is removed again rather than left behind with some value.
    ~ScopedTz() {
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
    }

private:
    std::optional<std::string> saved;
};

// Gives the enum a readable form, so a failed comparison prints "skipped" rather than a number.
const char* kind_name(LocalResolution::Kind kind) {
    switch (kind) {
        case LocalResolution::Kind::unique: return "unique";
        case LocalResolution::Kind::repeated: return "repeated";
        case LocalResolution::Kind::skipped: return "skipped";
    }
    return "?";
}

}  // namespace

TEST(CivilTime, UtcReadingRoundTripsAcrossTheCalendar) {
    struct Case {
        int64_t millis;
        CivilTime civil;
        int weekday;
    };
    // Weekdays count from Sunday as 0, so 1 January 1970, a Thursday, is 4. Millisecond -1 must
    // fall on the last millisecond of 1969, which needs division that rounds down rather than
    // towards zero. The others sit at the February ends of 2000, which has a 29th, and of 1900 and
    // 2100, which have none.
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0}, 4},
        {-1, {1969, 12, 31, 23, 59, 59, 999}, 3},
        {1797584703007, {2026, 12, 18, 9, 5, 3, 7}, 5},
        {951782400000, {2000, 2, 29, 0, 0, 0, 0}, 2},
        {4107542399999, {2100, 2, 28, 23, 59, 59, 999}, 0},
        {-2203891200000, {1900, 3, 1, 0, 0, 0, 0}, 4},
    };
    for (const auto& c : cases) {
        const WallTime instant{std::chrono::milliseconds{c.millis}};
        // The reading, its inverse and the weekday are checked from one row, so an error that
        // cancels out in the round trip still shows in the first line.
        EXPECT_EQ(utc_civil(instant), c.civil) << c.millis;
        EXPECT_EQ(from_utc_civil(c.civil), instant) << c.millis;
        EXPECT_EQ(weekday_from_days(days_from_civil(c.civil.year, c.civil.month, c.civil.day)), c.weekday)
            << c.millis;
    }
}

TEST(CivilTime, ValidityFollowsTheMonthLengths) {
    EXPECT_TRUE(is_valid_civil({2024, 2, 29, 23, 59, 59, 999}));
    EXPECT_FALSE(is_valid_civil({2025, 2, 29}));
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400
    // and has one.
    EXPECT_FALSE(is_valid_civil({1900, 2, 29}));
    EXPECT_TRUE(is_valid_civil({2000, 2, 29}));
    EXPECT_FALSE(is_valid_civil({2026, 4, 31}));
    EXPECT_FALSE(is_valid_civil({2026, 13, 1}));
    // The first value past each range is refused: hour 24, minute 60, second 60 (so no leap
    // seconds) and millisecond 1000.
    EXPECT_FALSE(is_valid_civil({2026, 1, 1, 24}));
    EXPECT_FALSE(is_valid_civil({2026, 1, 1, 0, 60}));
    EXPECT_FALSE(is_valid_civil({2026, 1, 1, 0, 0, 60}));
    EXPECT_FALSE(is_valid_civil({2026, 1, 1, 0, 0, 0, 1000}));
}

// The machine's zone follows TZ, including the offset changes of the past and the future.
TEST(SystemTimeZone, FindsGapsAndRepeatsAroundOffsetChanges) {
    // The fields earlier and later differ only for a repeated time; otherwise both hold the same
    // instant.
    struct Case {
        const char* tz;
        CivilTime civil;
        LocalResolution::Kind kind;
        const char* earlier;
        const char* later;
    };
    using Kind = LocalResolution::Kind;
    // On 8 March 2026 New York jumps from 02:00 to 03:00, so 02:30 does not exist and both results
    // are the instant of the jump, 07:00Z. On 1 November 01:30 happens twice: at offset -4 it is
    // 05:30Z, at -5 it is 06:30Z. Istanbul has such changes in 2015 but none in 2026, so a rule
    // fixed for all years would fail here.
    const Case cases[] = {
        {"America/New_York", {2026, 3, 8, 2, 30}, Kind::skipped, "2026-03-08T07:00:00Z", "2026-03-08T07:00:00Z"},
        {"America/New_York", {2026, 3, 8, 1, 59, 59}, Kind::unique, "2026-03-08T06:59:59Z", "2026-03-08T06:59:59Z"},
        {"America/New_York", {2026, 3, 8, 3, 0}, Kind::unique, "2026-03-08T07:00:00Z", "2026-03-08T07:00:00Z"},
        {"America/New_York", {2026, 11, 1, 1, 30}, Kind::repeated, "2026-11-01T05:30:00Z", "2026-11-01T06:30:00Z"},
        {"America/New_York", {2026, 11, 1, 2, 0}, Kind::unique, "2026-11-01T07:00:00Z", "2026-11-01T07:00:00Z"},
        {"America/New_York", {2026, 7, 1, 12, 0, 0, 250}, Kind::unique, "2026-07-01T16:00:00.250Z",
         "2026-07-01T16:00:00.250Z"},
        {"Europe/Istanbul", {2015, 3, 29, 3, 30}, Kind::skipped, "2015-03-29T01:00:00Z", "2015-03-29T01:00:00Z"},
        {"Europe/Istanbul", {2015, 11, 8, 3, 30}, Kind::repeated, "2015-11-08T00:30:00Z", "2015-11-08T01:30:00Z"},
        {"Europe/Istanbul", {2026, 3, 29, 3, 30}, Kind::unique, "2026-03-29T00:30:00Z", "2026-03-29T00:30:00Z"},
        {"Europe/Istanbul", {2026, 11, 1, 3, 30}, Kind::unique, "2026-11-01T00:30:00Z", "2026-11-01T00:30:00Z"},
        {"UTC", {2026, 3, 8, 2, 30}, Kind::unique, "2026-03-08T02:30:00Z", "2026-03-08T02:30:00Z"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so TZ is restored before the next row sets its own.
        ScopedTz tz(c.tz);
        const LocalResolution r = system_time_zone()->from_local(c.civil);
        const std::string where = std::string(c.tz) + " " + format_minute(c.civil);
        EXPECT_STREQ(kind_name(r.kind), kind_name(c.kind)) << where;
        EXPECT_EQ(r.earlier, at(c.earlier)) << where << " got " << format_rfc3339_utc_millis(r.earlier);
        EXPECT_EQ(r.later, at(c.later)) << where << " got " << format_rfc3339_utc_millis(r.later);
    }
}

TEST(SystemTimeZone, ReadsLocalPartsOffsetAndWeekday) {
    struct Case {
        const char* tz;
        const char* instant;
        CivilTime civil;
        int weekday;
        int offset;
        bool dst;
    };
    // The two New York rows for 1 November read the same local 01:30 and are told apart only by
    // offset and is_dst. 03:00Z on 4 July is still 23:00 on the 3rd there, so the weekday must
    // come from the local date. Kolkata's offset of 19800 seconds is not a whole number of hours.
    const Case cases[] = {
        {"America/New_York", "2026-12-18T09:05:03.007Z", {2026, 12, 18, 4, 5, 3, 7}, 5, -5 * 3600, false},
        {"America/New_York", "2026-07-04T03:00:00.999Z", {2026, 7, 3, 23, 0, 0, 999}, 5, -4 * 3600, true},
        {"America/New_York", "2026-11-01T05:30:00Z", {2026, 11, 1, 1, 30}, 0, -4 * 3600, true},
        {"America/New_York", "2026-11-01T06:30:00Z", {2026, 11, 1, 1, 30}, 0, -5 * 3600, false},
        {"Europe/Istanbul", "2026-12-31T21:00:00Z", {2027, 1, 1, 0, 0}, 5, 3 * 3600, false},
        {"Europe/Istanbul", "2015-07-01T12:00:00Z", {2015, 7, 1, 15, 0}, 3, 3 * 3600, true},
        {"Asia/Kolkata", "2026-01-01T00:00:00Z", {2026, 1, 1, 5, 30}, 4, 5 * 3600 + 1800, false},
        {"UTC", "1969-12-31T23:59:59.500Z", {1969, 12, 31, 23, 59, 59, 500}, 3, 0, false},
    };
    for (const auto& c : cases) {
        ScopedTz tz(c.tz);
        const LocalTime local = system_time_zone()->to_local(at(c.instant));
        const std::string where = std::string(c.tz) + " " + c.instant;
        // Compared as a plain CivilTime, so weekday, offset and is_dst stay out of this equality
        // and get their own checks below.
        EXPECT_EQ(static_cast<const CivilTime&>(local), c.civil) << where;
        EXPECT_EQ(local.weekday, c.weekday) << where;
        EXPECT_EQ(local.utc_offset_seconds, c.offset) << where;
        EXPECT_EQ(local.is_dst, c.dst) << where;
    }
}

TEST(SystemTimeZone, ATzChangeIsSeenAtTheNextReading) {
    // Fetched before TZ is set, so this one object has to notice both changes: noon UTC reads as
    // 15 in Istanbul and 8 in New York.
    const auto zone = system_time_zone();
    const WallTime instant = at("2026-06-01T12:00:00Z");
    {
        ScopedTz tz("Europe/Istanbul");
        EXPECT_EQ(zone->to_local(instant).hour, 15);
    }
    {
        ScopedTz tz("America/New_York");
        EXPECT_EQ(zone->to_local(instant).hour, 8);
    }
}

// The machine's zone file can change under a program that runs for days (the user moved, tzdata
// was updated); the next reading follows it.
TEST(SystemTimeZone, FollowsAChangedZoneFile) {
    // The process id keeps runs that share a build directory out of each other's files.
    const std::filesystem::path dir = std::filesystem::path(TUMBLEBY_BINARY_DIR) / "tests" /
                                      ("zone-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "localtime";
    std::filesystem::copy_file("/usr/share/zoneinfo/America/New_York", file,
                               std::filesystem::copy_options::overwrite_existing);
    // With the leading colon, glibc takes the rest as the path of a zone file. TZ keeps this same
    // text to the end, so only the file's content can reveal the change.
    ScopedTz tz((":" + file.string()).c_str());
    const auto zone = system_time_zone(std::chrono::milliseconds{0});
    const WallTime instant = at("2026-01-15T12:00:00Z");
    // This reading also loads the first file, so the later one has something stale to replace.
    EXPECT_EQ(zone->to_local(instant).utc_offset_seconds, -5 * 3600);

    const std::filesystem::path next = dir / "localtime.new";
    std::filesystem::copy_file("/usr/share/zoneinfo/Europe/Istanbul", next,
                               std::filesystem::copy_options::overwrite_existing);
    // A rename within one directory swaps the file in a single step, so a reader finds the whole
    // old zone or the whole new one, not a half-written copy.
    std::filesystem::rename(next, file);
    EXPECT_EQ(zone->to_local(instant).utc_offset_seconds, 3 * 3600);
    std::filesystem::remove_all(dir);
}

TEST(NamedTimeZone, IgnoresAndKeepsTheMachineZone) {
    ScopedTz tz("Asia/Tokyo");
    // New York must come out at -5 hours although TZ says Tokyo. Afterwards TZ still holds its
    // text, and the machine's zone still reads noon UTC as 21, nine hours ahead.
    const auto zone = named_time_zone("America/New_York");
    EXPECT_EQ(zone->to_local(at("2026-01-15T12:00:00Z")).utc_offset_seconds, -5 * 3600);
    EXPECT_STREQ(getenv("TZ"), "Asia/Tokyo");
    EXPECT_EQ(system_time_zone()->to_local(at("2026-01-15T12:00:00Z")).hour, 21);
}

TEST(SystemClock, MonotonicTimeSharesSteadyClocksEpoch) {
    const SystemClock clock;
    // The reading is enclosed by two steady_clock readings; a different epoch would put it outside
    // them.
    const auto before = std::chrono::steady_clock::now();
    const MonoTime reading = clock.monotonic_now();
    const auto after = std::chrono::steady_clock::now();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
    const auto wall_before = std::chrono::system_clock::now();
    const WallTime wall = clock.wall_now();
    EXPECT_LE(wall_before, wall);
}

TEST(FakeClock, MovesOnlyWhenTold) {
    // Starts at 01:59 in New York, one minute before the spring jump.
    FakeClock clock(at("2026-03-08T06:59:00Z"), "America/New_York");
    const MonoTime mono0 = clock.monotonic_now();
    EXPECT_EQ(clock.local_now().hour, 1);

    // 90 seconds lead to 07:00:30Z, and the local hour goes from 1 straight to 3.
    clock.advance(90s);
    EXPECT_EQ(clock.monotonic_now() - mono0, 90s);
    EXPECT_EQ(clock.wall_now(), at("2026-03-08T07:00:30Z"));
    const LocalTime local = clock.local_now();
    EXPECT_EQ(local.hour, 3);
    EXPECT_EQ(local.second, 30);
    EXPECT_TRUE(local.is_dst);

    // A suspend moves the wall time by two hours while the monotonic time stands still, as
    // set_wall does below.
    clock.suspend(2h);
    EXPECT_EQ(clock.monotonic_now() - mono0, 90s);
    EXPECT_EQ(clock.wall_now(), at("2026-03-08T09:00:30Z"));

    clock.set_wall(at("2020-01-01T00:00:00Z"));
    EXPECT_EQ(clock.monotonic_now() - mono0, 90s);
    // Midnight UTC on 1 January 2020 is still 31 December 2019 in New York.
    EXPECT_EQ(clock.local_now().year, 2019);

    clock.set_time_zone("Europe/Istanbul");
    EXPECT_EQ(clock.local_now().hour, 3);
    EXPECT_EQ(clock.from_local({2015, 3, 29, 3, 30}).kind, LocalResolution::Kind::skipped);
}

TEST(FakeClock, TellsListenersAfterEveryMove) {
    struct Counter : ClockListener {
        const FakeClock* clock = nullptr;
        int moves = 0;
        WallTime seen;
        // Reads the clock from inside the callback: seen matches the final time only if listeners
        // are told after the move is complete.
        void clock_moved() override {
            ++moves;
            seen = clock->wall_now();
        }
    };
    FakeClock clock;
    Counter counter;
    counter.clock = &clock;
    clock.add_listener(&counter);
    clock.advance(1s);
    EXPECT_EQ(counter.seen, clock.wall_now());
    clock.suspend(1s);
    clock.set_wall(at("2027-01-01T00:00:00Z"));
    clock.set_time_zone("UTC");
    // One call each for advance, suspend, set_wall and set_time_zone.
    EXPECT_EQ(counter.moves, 4);
    clock.remove_listener(&counter);
    clock.advance(1s);
    EXPECT_EQ(counter.moves, 4);
}
