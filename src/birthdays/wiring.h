// Hands the housekeeping loop its birthday steps and the tray menu its celebrate entry.
#pragma once

#include <memory>

#include "core/app.h"
#include "stage/host.h"

namespace tumbleby::birthdays {

// "tray|birthday" replays the celebration; any other menu id goes on to the handler before.
void install_birthday_menu(App& app);

void connect_birthdays(const std::shared_ptr<stage::StageHost>& host);

}  // namespace tumbleby::birthdays
