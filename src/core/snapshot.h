// The state snapshot (types/state_snapshot.h): what `get_state` answers and "tumbleby://state"
// carries. Built as a copy while the state lock is held, written after it is released.
#pragma once

#include <string>

#include "core/core.h"
#include "types/state_snapshot.h"

namespace tumbleby {

// The caller holds the state lock. `today` is the local date ("%Y-%m-%d"): stored reminder
// counters of another day show as today's zeros. The reminders' next firings, the next break
// and the announcements to show come with the reminders' and announcements' own code.
StateSnapshot build_state_snapshot(const CoreState& state, const std::string& app_version, const std::string& today);

// The reminders' next firings ("nextAt", UTC) and the next break, as of `now`.
void fill_reminder_schedule(StateSnapshot& snapshot, const CoreState& state, WallTime now, const TimeZone& zone);
// The fetched announcements still to show as of `now`.
void fill_announcements(StateSnapshot& snapshot, const CoreState& state, WallTime now);
std::string write_state_snapshot(const StateSnapshot& snapshot);

}  // namespace tumbleby
