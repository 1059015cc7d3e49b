// Every reading of time goes through a Clock: the monotonic clock for intervals, the wall clock
// for instants, and the local time zone for calendar rules. The program owns one SystemClock;
// tests hand a FakeClock (base/fake_clock.h) to the same code.
#pragma once

#include "base/civil_time.h"

#include <chrono>
#include <memory>
#include <string>

namespace tumbleby {

// Time that only moves forward and stops while the computer is suspended (CLOCK_MONOTONIC).
// It shares steady_clock's epoch, so a MonoTime can be handed to condition waits directly.
using MonoTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::nanoseconds;

// The local reading of an instant.
struct LocalTime : CivilTime {
    int weekday = 4;             // 0 = Sunday
    int utc_offset_seconds = 0;  // local minus UTC, east positive
    bool is_dst = false;
};

// How a local calendar date-time maps to instants around offset changes (DST).
struct LocalResolution {
    enum class Kind {
        unique,    // occurs once: `earlier` == `later`
        repeated,  // occurs twice (clock set back): `earlier` and `later` are both real
        skipped,   // never occurs (clock set forward): both are the instant the gap ends
    };
    Kind kind = Kind::unique;
    WallTime earlier;
    WallTime later;
};

class TimeZone {
public:
    virtual ~TimeZone() = default;
    virtual LocalTime to_local(WallTime instant) const = 0;
    virtual LocalResolution from_local(const CivilTime& civil) const = 0;
};

// The machine's zone as the C library sees it: TZ when set, else /etc/localtime. A change of TZ
// in the environment is seen at the next reading; a change of the zone file behind it (the user
// moved to another zone, tzdata was updated) at the first reading `recheck_every` after the
// last look at the file.
std::unique_ptr<TimeZone> system_time_zone(std::chrono::milliseconds recheck_every = std::chrono::seconds{1});

// A zone by TZ name ("America/New_York", "UTC", or a POSIX rule such as "<+03>-3"), whatever
// the machine's zone is. Meant for tests: each reading briefly sets TZ under a lock that every
// zone of this module shares. An unknown name reads as UTC, as the C library does.
std::unique_ptr<TimeZone> named_time_zone(std::string tz_name);

class ClockListener {
public:
    virtual ~ClockListener() = default;
    // Called in the thread that moved a manual clock, after the move.
    virtual void clock_moved() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual MonoTime monotonic_now() const = 0;
    virtual WallTime wall_now() const = 0;
    virtual const TimeZone& time_zone() const = 0;

    // A manual clock moves only when told (tests); timers then fire in the thread that moves it,
    // through the listeners. A clock that is not manual runs on its own, and its monotonic time
    // is steady_clock's.
    virtual bool is_manual() const { return false; }
    virtual void add_listener(ClockListener*) const {}
    virtual void remove_listener(ClockListener*) const {}

    LocalTime local_now() const { return time_zone().to_local(wall_now()); }
    LocalTime to_local(WallTime instant) const { return time_zone().to_local(instant); }
    LocalResolution from_local(const CivilTime& civil) const { return time_zone().from_local(civil); }
};

// The real clocks: CLOCK_MONOTONIC, the system's UTC time and the machine's zone.
class SystemClock final : public Clock {
public:
    SystemClock();
    MonoTime monotonic_now() const override;
    WallTime wall_now() const override;
    const TimeZone& time_zone() const override { return *zone; }

private:
    std::unique_ptr<TimeZone> zone;
};

}  // namespace tumbleby
