/*
 * Registers reminders_tick among the host's jobs; host must not be null.
 */
#include "reminders/stage_wiring.h"

#include "reminders/tick.h"

namespace tumbleby {

void connect_reminders(const std::shared_ptr<stage::StageHost>& host) { host->jobs.reminders_tick = reminders_tick; }

}  // namespace tumbleby
