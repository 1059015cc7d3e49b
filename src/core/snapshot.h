// The state snapshot: what `get_state` answers and "tumbleby://state" carries. Built as a copy
// while the state lock is held, written as compact JSON after it is released.
#pragma once

#include <string>

#include "core/core.h"

namespace tumbleby {

struct StateSnapshot {
    std::string mode;
    bool hidden = false;
    bool all_paused = false;
    std::vector<OverlayInstance> overlays;
    AppSettings settings;
    std::vector<DisplayInfo> displays;
    AccountState account;
    std::uint64_t account_rev = 0;
    std::string install_id;
    std::string app_version;
    bool first_run = false;
    std::vector<std::string> shortcut_errors;
    UpdateState update;
    RemindersFile reminders;
    std::optional<AutoHideReason> auto_hidden;
};

// The caller holds the state lock.
StateSnapshot build_state_snapshot(const CoreState& state, const std::string& app_version);

std::string write_state_snapshot(const StateSnapshot& snapshot);

}  // namespace tumbleby
