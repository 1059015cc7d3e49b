// One instance per user. On the session bus: a GApplication named by the app id, which
// forwards a second launch's command line to the first. Without a bus: a lock file and a
// Unix socket in a private folder ($XDG_RUNTIME_DIR/<app id>, mode 0700).
// Either way the handler runs on the GLib main context, so the main loop must be running.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/single_instance.h"

namespace tumbleby::platform::linux_desktop {

// The session bus when one can be reached, the socket otherwise. `runtime_dir` is
// $XDG_RUNTIME_DIR (an empty path: the environment's, or a folder under /tmp named by the uid).
std::unique_ptr<SingleInstance> make_single_instance(std::string app_id, std::filesystem::path runtime_dir = {});

// The socket variant alone (tests, and machines without a session bus).
std::unique_ptr<SingleInstance> make_socket_single_instance(std::string app_id, std::filesystem::path runtime_dir);

// The message a second launch writes to the socket, and its reading; nullopt when the
// bytes are not one whole message.
std::string encode_second_launch(const SecondLaunch& launch);
std::optional<SecondLaunch> decode_second_launch(std::string_view bytes);

}  // namespace tumbleby::platform::linux_desktop
