// The program's time texts: RFC 3339 instants, calendar days and the log clock.
#pragma once

#include "base/civil_time.h"
#include "base/clock.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace tumbleby {

// "2026-12-18T09:05:03.007Z": UTC, milliseconds (floored), zone "Z".
std::string format_rfc3339_utc_millis(WallTime instant);

// "2026-12-18T09:05:03Z": UTC, whole seconds (a fraction is dropped), zone "Z".
std::string format_rfc3339_utc_seconds(WallTime instant);

// "2026-12-18T12:05:03.007+03:00": a local reading with milliseconds and its UTC offset
// ("+00:00" for UTC, never "Z").
std::string format_rfc3339_local_millis(const LocalTime& local);

// Any RFC 3339 date-time: "T", "t" or " " between date and time, an optional fraction of any
// length (kept to the nanosecond), "Z", "z" or a "+HH:MM"/"-HH:MM" offset. Anything else, a
// date that does not exist or a field out of range is an error naming the text.
Result<WallTime> parse_rfc3339(std::string_view text);

// "2026-12-18" ("%Y-%m-%d").
std::string format_day(const CivilTime& civil);

// "2026-12-18T09:05" ("%Y-%m-%dT%H:%M").
std::string format_minute(const CivilTime& civil);

// "09:05:03.007" ("%H:%M:%S%.3f"), the clock of the log line.
std::string format_log_clock(const CivilTime& civil);

}  // namespace tumbleby
