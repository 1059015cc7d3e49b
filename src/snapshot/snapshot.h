// Building the state snapshot from the program's state, and the one rule about the token:
// the "tumbleby://state" event never carries it, and get_state gives it only to the window
// labelled "library".
#pragma once

#include "base/clock.h"
#include "types/state_snapshot.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby {

// What the snapshot is made of. The caller holds the state lock while the snapshot is built
// and passes views of its state; the snapshot owns copies of everything.
struct SnapshotSource {
    const std::string& mode;
    bool hidden_by_hand;
    bool all_paused;
    const std::vector<OverlayInstance>& overlays;
    const AppSettings& settings;
    const std::vector<DisplayEntry>& displays;
    const AccountState& account;
    std::uint64_t account_rev;
    const InstallFile& install;
    const std::string& app_version;
    bool first_run;
    const std::vector<std::string>& shortcut_errors;
    const UpdateState& update;
    const RemindersFile& reminders;
    const std::vector<Announcement>& active_announcements;
    // Automatic-hiding reasons by name ("meeting", "projecting", "fullscreen").
    const std::vector<std::string>& active_hide_reasons;
    const std::vector<std::string>& overridden_hide_reasons;
    // The next planned firing of a custom reminder, if any.
    std::function<std::optional<WallTime>(const CustomReminder&)> next_fire_time;
    // Whole minutes until the break of a kind is due.
    std::function<std::uint32_t(std::string_view kind)> minutes_to_break;
    LocalTime now;
};

StateSnapshot build_state_snapshot(const SnapshotSource& source);

// The compact JSON text.
std::string write_state_snapshot(const StateSnapshot& snapshot);

// For the "tumbleby://state" event: the token is always withheld.
void withhold_token_for_event(StateSnapshot& snapshot);
// For the reply of get_state: the token only for the window labelled exactly "library".
void withhold_token_unless_library(StateSnapshot& snapshot, std::string_view caller_label);

}  // namespace tumbleby
