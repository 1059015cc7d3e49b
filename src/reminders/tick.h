// The reminders' share of the once-a-second tick: the break half (active time, gates, the due
// kind) and then the custom half (anchors, heads-ups, due reminders, the missed sweep).
#pragma once

#include "core/app.h"

namespace tumbleby {

// Called by the tick loop on its own thread, with no lock of Core held. Never fails.
void reminders_tick(App& app);

void break_half(App& app);
void custom_half(App& app);

}  // namespace tumbleby
