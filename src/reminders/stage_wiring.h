// Gives the housekeeping loop the reminders tick.
#pragma once

#include <memory>

#include "stage/host.h"

namespace tumbleby {

void connect_reminders(const std::shared_ptr<stage::StageHost>& host);

}  // namespace tumbleby
