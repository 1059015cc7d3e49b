// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<app id>.desktop,
// whose Exec line starts the program with "--autostart".
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/autostart.h"

namespace tumbleby::platform::linux_desktop {

struct AutostartEntry {
    std::filesystem::path config_home;  // $XDG_CONFIG_HOME, or ~/.config
    std::string app_id;                 // "app.tumbleby.desktop"
    std::string name;                   // "Tumbleby"
    std::filesystem::path program;      // the absolute path of the executable
};

// The entry for this process: the configuration folder of the environment and the
// executable's own path.
AutostartEntry autostart_entry_for_this_program(std::string app_id, std::string name);

// The file's contents for the entry.
std::string autostart_file_contents(const AutostartEntry& entry);

std::unique_ptr<Autostart> make_autostart(AutostartEntry entry);

}  // namespace tumbleby::platform::linux_desktop
