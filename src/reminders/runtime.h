// What the reminders keep in memory only: pending custom reminders, the break clocks, the
// interval anchors and the heads-ups already given. Empty at every start, never stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"

namespace tumbleby {

struct PendingReminder {
    std::string id;
    MonoTime due_at;
};

// Break clocks run on the monotonic clock, so time asleep counts for nothing.
struct BreakState {
    std::optional<MonoTime> snooze_until;
    std::optional<MonoTime> last_break;
    std::map<std::string, std::uint64_t> active_ms;  // by kind; absent counts as 0
    std::uint64_t round_robin = 0;
};

struct ReminderRuntime {
    std::vector<PendingReminder> pending;
    BreakState break_state;
    std::map<std::string, std::optional<WallTime>> interval_anchors;  // next interval occurrence
    std::map<std::string, std::int64_t> heads_up_shown;               // occurrence in Unix seconds
};

}  // namespace tumbleby
