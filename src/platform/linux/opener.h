// Opens web and mail links with the desktop's default handler through GIO: the handler is
// started with the URL as one argument, never through a shell.
#pragma once

#include <memory>

#include "platform/opener.h"

namespace tumbleby::platform::linux_desktop {

std::unique_ptr<Opener> make_opener();

}  // namespace tumbleby::platform::linux_desktop
