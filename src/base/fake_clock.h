// A clock for tests: it moves only when told, and moving it fires the run time's due timers in
// the calling thread (base/runtime.h), so schedules are tested without real sleeping.
#pragma once

#include "base/clock.h"

#include <mutex>
#include <string>
#include <vector>

namespace tumbleby {

class FakeClock final : public Clock {
public:
    // Starts at `wall` (default 2026-01-01T00:00:00Z) in the zone named `tz_name` (default "UTC").
    explicit FakeClock(WallTime wall = WallTime{std::chrono::seconds{1767225600}},
                       std::string tz_name = "UTC");

    MonoTime monotonic_now() const override;
    WallTime wall_now() const override;
    const TimeZone& time_zone() const override;
    bool is_manual() const override { return true; }
    void add_listener(ClockListener* listener) const override;
    void remove_listener(ClockListener* listener) const override;

    // Both clocks move on by `step`.
    void advance(Duration step);
    // The wall clock moves on by `step`, the monotonic clock stays (a suspended computer).
    void suspend(Duration step);
    // The wall clock jumps (the user set the time); the monotonic clock stays.
    void set_wall(WallTime wall);
    void set_time_zone(std::string tz_name);

private:
    // Stays the same object when the zone changes, so references handed out stay good.
    class CurrentZone final : public TimeZone {
    public:
        explicit CurrentZone(const FakeClock& owner) : owner(owner) {}
        LocalTime to_local(WallTime instant) const override;
        LocalResolution from_local(const CivilTime& civil) const override;

    private:
        const FakeClock& owner;
    };

    void notify() const;

    mutable std::mutex time_mutex;
    MonoTime mono;
    WallTime wall;
    std::unique_ptr<TimeZone> zone;
    CurrentZone current_zone{*this};
    // Held while listeners run, so a listener is never called after remove_listener returns;
    // recursive because a timer may move the clock itself.
    mutable std::recursive_mutex listener_mutex;
    mutable std::vector<ClockListener*> listeners;
};

}  // namespace tumbleby
