/*
 * Holds the housekeeping loop's arithmetic as functions of their arguments alone: which jobs a
 * pass runs, and how times and the environment reading are turned into numbers and JSON.
 */
#include "stage/tick_rules.h"

#include <cmath>
#include <limits>

#include "base/json/writer.h"

namespace tumbleby::stage {

// Passes count from 1; a k of 0 would wrap n around. An odd n means an even k, so pass 2 is the
// first with a pal visit.
TickPlan plan_pass(std::uint64_t k, bool stages_exist, std::chrono::seconds session_age) {
    TickPlan plan;
    const std::uint64_t n = k - 1;
    plan.environment = stages_exist && n % 2 == 1;
    plan.pal_visit = n % 2 == 1;
    plan.detection = k % 3 == 0;
    plan.flush_analytics = k % 30 == 0;
    plan.announcements_fetch = k % 10800 == 0;
    plan.announcement_bubble = k % 60 == 0 && session_age.count() >= 120;
    plan.update_check = k == 20 || k % 21600 == 0;
    return plan;
}

std::int64_t whole_seconds(MonoTime since, MonoTime now) {
    if (now < since) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
}

std::uint64_t to_idle_ms(double milliseconds) {
    if (std::isnan(milliseconds) || milliseconds <= 0) return 0;
    // As a double this constant is 2^64, the first value too large for the cast below, whose
    // result would be undefined.
    if (milliseconds >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(milliseconds);
}

std::string env_payload_json(const EnvReading& reading) {
    std::string out;
    json::CompactWriter writer(out);
    writer.begin_object();
    writer.key("idleMs");
    writer.unsigned_integer(reading.idle_ms);
    writer.key("battery");
    if (reading.battery) {
        writer.floating(*reading.battery);
    } else {
        writer.null();
    }
    writer.key("onBattery");
    writer.boolean(reading.on_battery);
    writer.key("fullscreenApp");
    writer.boolean(reading.fullscreen_app);
    writer.end_object();
    return out;
}

}  // namespace tumbleby::stage
