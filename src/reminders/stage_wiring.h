// Hands the reminders what the stage windows know (idle time, the last environment reading,
// which stage windows exist) and gives the housekeeping loop the reminders tick.
#pragma once

#include <memory>

#include "core/app.h"
#include "platform/idle.h"
#include "stage/host.h"

namespace tumbleby {

void connect_reminders(App& app, const std::shared_ptr<stage::StageHost>& host, platform::IdleTime* idle);

}  // namespace tumbleby
