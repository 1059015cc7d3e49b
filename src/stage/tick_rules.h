// The one-second housekeeping loop's schedule and its environment reading.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"
#include "platform/power.h"

namespace tumbleby::stage {

// What pass k (the first is 1) does besides what runs on every pass.
struct TickPlan {
    bool environment = false;    // every second pass while stages exist
    bool pal_visit = false;      // every second pass
    bool detection = false;      // every third pass: meeting, mirroring, then the display list
    bool flush_analytics = false;  // every 30th
    bool announcements_fetch = false;  // every 10,800th
    bool announcement_bubble = false;  // every 60th, once the session is 120 s old
    bool update_check = false;   // the 20th and every 21,600th
};

TickPlan plan_pass(std::uint64_t k, bool stages_exist, std::chrono::seconds session_age);

// Whole seconds from `since` to `now`; a clock that reads earlier gives 0.
std::int64_t whole_seconds(MonoTime since, MonoTime now);

struct EnvReading {
    std::optional<double> battery;
    std::uint64_t idle_ms = 0;
    bool on_battery = false;
    bool fullscreen_app = false;
    bool operator==(const EnvReading&) const = default;
};

// {"idleMs","battery","onBattery","fullscreenApp"}
std::string env_payload_json(const EnvReading& reading);

// Milliseconds as the payload carries them: truncated, negative and NaN giving 0, saturated.
std::uint64_t to_idle_ms(double milliseconds);

// The power source read at most every 10 s; a failed reading is cached like any other.
class BatteryCache {
public:
    template <typename Read>
    platform::PowerReading get(MonoTime now, Read&& read) {
        if (reading && whole_seconds(*read_at, now) < 10 && now >= *read_at) return *reading;
        reading = read();
        read_at = now;
        return *reading;
    }

private:
    std::optional<platform::PowerReading> reading;
    std::optional<MonoTime> read_at;
};

}  // namespace tumbleby::stage
