// Notifications through libnotify (the desktop's notification daemon on the session bus).
#pragma once

#include <memory>
#include <string>

#include "platform/notifications.h"

namespace tumbleby::platform::linux_desktop {

// `app_name` is what the daemon shows as the sender ("Tumbleby").
std::unique_ptr<Notifier> make_notifier(std::string app_name);

}  // namespace tumbleby::platform::linux_desktop
