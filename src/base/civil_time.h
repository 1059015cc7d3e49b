// Calendar arithmetic shared by the clocks and the time texts: the proleptic Gregorian calendar,
// independent of any time zone.
#pragma once

#include <chrono>
#include <cstdint>

namespace tumbleby {

// An instant on the wall clock (UTC, leap seconds not counted).
using WallTime = std::chrono::system_clock::time_point;

// A calendar date and time of day, without a zone.
struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Days since 1970-01-01 of a date; the date need not be valid (month 13 rolls over).
int64_t days_from_civil(int year, int month, int day);

// 0 = Sunday.
int weekday_from_days(int64_t days);

bool is_leap_year(int year);
int days_in_month(int year, int month);

// True when every field is in range for its calendar (second 0..59, millisecond 0..999).
bool is_valid_civil(const CivilTime& civil);

// The UTC calendar reading of an instant; milliseconds are floored, also before 1970.
CivilTime utc_civil(WallTime instant);

// The instant whose UTC calendar reading is `civil`, to the millisecond.
WallTime from_utc_civil(const CivilTime& civil);

}  // namespace tumbleby
