/*
 * Turns instants and civil times into fixed-width text and reads RFC 3339 text back into an
 * instant. The formatters share one date-and-time layout and differ in what they append. The
 * parser moves a single position through the text with two small readers, each of which advances
 * it only on success, and checks the calendar fields once the whole text has been read.
 */
#include "base/time_format.h"

#include <fmt/format.h>

#include <cstdlib>

namespace tumbleby {

namespace {

std::string date_and_time(const CivilTime& c) {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute,
                       c.second);
}

// Reads exactly `width` digits at `pos`.
bool read_digits(std::string_view text, size_t& pos, size_t width, int& out) {
    // The whole width is checked before any byte is read, and `pos` and `out` change only after
    // the last digit has passed.
    if (pos + width > text.size()) return false;
    int value = 0;
    for (size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += width;
    out = value;
    return true;
}

bool expect(std::string_view text, size_t& pos, char wanted) {
    if (pos >= text.size() || text[pos] != wanted) return false;
    ++pos;
    return true;
}

}  // namespace

std::string format_rfc3339_utc_millis(WallTime instant) {
    const CivilTime c = utc_civil(instant);
    return fmt::format("{}.{:03}Z", date_and_time(c), c.millisecond);
}

std::string format_rfc3339_utc_seconds(WallTime instant) { return date_and_time(utc_civil(instant)) + "Z"; }

std::string format_rfc3339_local_millis(const LocalTime& local) {
    // Seconds of the offset beyond whole minutes are dropped. The sign comes from the minutes and
    // the digits from their magnitude: -5400 gives -90, then 90 / 60 and 90 % 60, written
    // "-01:30".
    const int offset_minutes = local.utc_offset_seconds / 60;
    const int magnitude = std::abs(offset_minutes);
    return fmt::format("{}.{:03}{}{:02}:{:02}", date_and_time(local), local.millisecond,
                       offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

Result<WallTime> parse_rfc3339(std::string_view text) {
    const auto fail = [&] { return make_error(fmt::format("not an RFC 3339 time: \"{}\"", text)); };
    CivilTime c;
    size_t pos = 0;
    if (!read_digits(text, pos, 4, c.year) || !expect(text, pos, '-') ||
        !read_digits(text, pos, 2, c.month) || !expect(text, pos, '-') ||
        !read_digits(text, pos, 2, c.day)) {
        return fail();
    }
    if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return fail();
    ++pos;
    if (!read_digits(text, pos, 2, c.hour) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, c.minute) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, c.second)) {
        return fail();
    }
    int64_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const size_t start = pos;
        // The first digit is worth 100,000,000 ns, so ".007" gives 7,000,000. After nine digits
        // the scale is 0, and further digits are consumed without effect or overflow.
        int64_t scale = 100'000'000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            nanos += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A "." with no digit after it is refused.
        if (pos == start) return fail();
    }
    if (pos >= text.size()) return fail();
    int offset_seconds = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int hours = 0;
        int minutes = 0;
        if (!read_digits(text, pos, 2, hours) || !expect(text, pos, ':') ||
            !read_digits(text, pos, 2, minutes) || hours > 23 || minutes > 59) {
            return fail();
        }
        offset_seconds = sign * (hours * 3600 + minutes * 60);
    } else {
        return fail();
    }
    // read_digits accepts any digits, so a month of 13 gets this far; the fields must pass
    // is_valid_civil before they are converted. Text left over after the zone is an error too.
    if (pos != text.size() || !is_valid_civil(c)) return fail();
    // The fields are local to the stated offset, so it is subtracted: 12:05:03+03:00 becomes
    // 09:05:03 UTC. The cast drops any part of the fraction finer than WallTime can hold.
    return from_utc_civil(c) - std::chrono::seconds{offset_seconds} +
           std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds{nanos});
}

std::string format_day(const CivilTime& c) { return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day); }

std::string format_minute(const CivilTime& c) {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute);
}

std::string format_log_clock(const CivilTime& c) {
    return fmt::format("{:02}:{:02}:{:02}.{:03}", c.hour, c.minute, c.second, c.millisecond);
}

}  // namespace tumbleby
