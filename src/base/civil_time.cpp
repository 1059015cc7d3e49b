/*
 * Turns calendar dates into day and millisecond counts from 1970-01-01 and back, using integer
 * arithmetic and no shared mutable state. Both directions count in eras of 400 years, or 146097
 * days, and in years that start on 1 March, which puts the leap day last. They share the offset
 * 719468, so a change to one must be matched in the other.
 */
#include "base/civil_time.h"

namespace tumbleby {

namespace {

constexpr int64_t kMillisPerDay = 86'400'000;

// Plain division rounds toward zero; this rounds down, so -1 ms falls in day -1, not day 0.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

// Howard Hinnant's days_from_civil / civil_from_days, valid over the whole int range of years.
int64_t days_from_civil(int year, int month, int day) {
    // Month 13 of 2023 becomes January 2024, and month 0 becomes December of the year before.
    int64_t y = year + floor_div(month - 1, 12);
    const int64_t m = month - 1 - floor_div(month - 1, 12) * 12 + 1;
    y -= m <= 2 ? 1 : 0;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    // Counted from 1 March as day 0: 1 April gives (153 * 1 + 2) / 5 = 31.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int weekday_from_days(int64_t days) {
    // Day 0 was a Thursday, 4. Below -4 the remainder runs from -6 to 0, so 6 is added: day -5
    // gives 6, Saturday.
    return static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_valid_civil(const CivilTime& c) {
    return c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= days_in_month(c.year, c.month) &&
           c.hour >= 0 && c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 &&
           c.second <= 59 && c.millisecond >= 0 && c.millisecond <= 999;
}

CivilTime utc_civil(WallTime instant) {
    const int64_t millis =
        std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    const int64_t days = floor_div(millis, kMillisPerDay);
    int64_t rest = millis - days * kMillisPerDay;

    const int64_t z = days + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing; the last term keeps day 146096, the era's last, in
    // year 399 instead of 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);

    CivilTime c;
    c.year = static_cast<int>(y);
    c.month = static_cast<int>(m);
    c.day = static_cast<int>(d);
    c.hour = static_cast<int>(rest / 3'600'000);
    rest %= 3'600'000;
    c.minute = static_cast<int>(rest / 60'000);
    rest %= 60'000;
    c.second = static_cast<int>(rest / 1000);
    c.millisecond = static_cast<int>(rest % 1000);
    return c;
}

WallTime from_utc_civil(const CivilTime& c) {
    // Fields are not range-checked: hour 24 becomes midnight of the next day.
    const int64_t millis = days_from_civil(c.year, c.month, c.day) * kMillisPerDay +
                           int64_t{c.hour} * 3'600'000 + int64_t{c.minute} * 60'000 +
                           int64_t{c.second} * 1000 + c.millisecond;
    return WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::milliseconds{millis})};
}

}  // namespace tumbleby
