// The state snapshot (types/state_snapshot.h): what `get_state` answers and "tumbleby://state"
// carries. Built as a copy while the state lock is held, written after it is released.
#pragma once

#include <string>

#include "core/core.h"
#include "types/state_snapshot.h"

namespace tumbleby {

// Whether the placed characters carry their definitions. A stage page reads of the snapshot
// only where each character stands (its display and layer) and has the definitions of its own
// characters from its stage payload; with 50 characters the definitions are nine tenths of
// the text, and the page's transport pays for every byte.
enum class CharacterDefinitions { included, left_out };

// The caller holds the state lock. `today` is the local date ("%Y-%m-%d"): stored reminder
// counters of another day show as today's zeros. The reminders' next firings, the next break
// and the announcements to show come with the reminders' and announcements' own code. Left
// out, a definition is written as null, as for a character without one.
StateSnapshot build_state_snapshot(const CoreState& state, const std::string& app_version, const std::string& today,
                                   CharacterDefinitions definitions = CharacterDefinitions::included);

// The reminders' next firings ("nextAt", UTC) and the next break, as of `now`.
void fill_reminder_schedule(StateSnapshot& snapshot, const CoreState& state, WallTime now, const TimeZone& zone);
// The fetched announcements still to show as of `now`.
void fill_announcements(StateSnapshot& snapshot, const CoreState& state, WallTime now);
std::string write_state_snapshot(const StateSnapshot& snapshot);

}  // namespace tumbleby
