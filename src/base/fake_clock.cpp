/*
 * Keeps a hand-moved pair of times and a time zone behind `time_mutex`, and tells the listeners
 * after each change. Every mutator changes its state under that lock, releases it, and then calls
 * `notify`, which runs the listeners under the separate `listener_mutex`. Because `time_mutex` is
 * free by then, a listener may read the clock, or even move it, from inside `clock_moved`.
 */
#include "base/fake_clock.h"

#include <algorithm>

namespace tumbleby {

FakeClock::FakeClock(WallTime wall, std::string tz_name)
    : mono(MonoTime{std::chrono::hours{1000}}), wall(wall), zone(named_time_zone(std::move(tz_name))) {}

MonoTime FakeClock::monotonic_now() const {
    std::lock_guard lock(time_mutex);
    return mono;
}

WallTime FakeClock::wall_now() const {
    std::lock_guard lock(time_mutex);
    return wall;
}

const TimeZone& FakeClock::time_zone() const { return current_zone; }

LocalTime FakeClock::CurrentZone::to_local(WallTime instant) const {
    std::lock_guard lock(owner.time_mutex);
    return owner.zone->to_local(instant);
}

LocalResolution FakeClock::CurrentZone::from_local(const CivilTime& civil) const {
    std::lock_guard lock(owner.time_mutex);
    return owner.zone->from_local(civil);
}

void FakeClock::add_listener(ClockListener* listener) const {
    std::lock_guard lock(listener_mutex);
    listeners.push_back(listener);
}

void FakeClock::remove_listener(ClockListener* listener) const {
    std::lock_guard lock(listener_mutex);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void FakeClock::advance(Duration step) {
    {
        std::lock_guard lock(time_mutex);
        mono += step;
        // The cast cuts off any part of `step` finer than the wall clock's own tick; the monotonic
        // clock gets the step uncast.
        wall += std::chrono::duration_cast<WallTime::duration>(step);
    }
    notify();
}

void FakeClock::suspend(Duration step) {
    {
        std::lock_guard lock(time_mutex);
        wall += std::chrono::duration_cast<WallTime::duration>(step);
    }
    notify();
}

void FakeClock::set_wall(WallTime new_wall) {
    {
        std::lock_guard lock(time_mutex);
        wall = new_wall;
    }
    notify();
}

void FakeClock::set_time_zone(std::string tz_name) {
    // The lookup comes before the lock, so if it throws the old zone stays in place. The old zone
    // is destroyed by the assignment below, under the lock that `CurrentZone` holds for each
    // conversion, so no conversion can be using it.
    auto next = named_time_zone(std::move(tz_name));
    {
        std::lock_guard lock(time_mutex);
        zone = std::move(next);
    }
    notify();
}

void FakeClock::notify() const {
    std::lock_guard lock(listener_mutex);
    // A copy: a listener may add or remove listeners while it runs.
    const std::vector<ClockListener*> current = listeners;
    for (ClockListener* listener : current) listener->clock_moved();
}

}  // namespace tumbleby
