// `StateSnapshot`: the whole application state as the library page receives it, in the
// reply of get_state and the "tumbleby://state" event. Written compact, its 17 keys always
// present and in this order.
#pragma once

#include "base/json/record.h"
#include "types/app_settings.h"
#include "types/overlays.h"
#include "types/reminders.h"
#include "types/stored_records.h"
#include "types/update_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tumbleby {

struct WorkArea {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const WorkArea&) const = default;
};

// One display as the snapshot shows it (the full frame is left out).
struct DisplayEntry {
    std::string id;  // "display-<n>"
    std::string name;
    bool primary = false;
    WorkArea work_area;  // points, origin top left
    double scale_factor = 1.0;
    bool operator==(const DisplayEntry&) const = default;
};

struct NextBreak {
    std::string kind;  // "stretch", "water" or "eyes"
    std::uint32_t in_min = 0;
    bool operator==(const NextBreak&) const = default;
};

struct RemindersView {
    std::vector<CustomReminder> reminders;  // "nextAt" computed now
    ReminderStats stats;                    // today's counters
    std::vector<ReminderHistoryEntry> history;
    std::optional<NextBreak> next_break;
    bool operator==(const RemindersView&) const = default;
};

struct StateSnapshot {
    std::string mode;
    bool hidden = false;  // hidden by hand only; see auto_hidden
    bool all_paused = false;
    std::vector<OverlayInstance> overlays;
    AppSettings settings;
    std::vector<DisplayEntry> displays;
    AccountState account;
    std::uint64_t account_rev = 0;
    std::string install_id;
    std::string app_version;
    bool first_run = false;
    std::vector<std::string> shortcut_errors;
    UpdateState update;
    std::string distribution = "direct";
    RemindersView reminders;
    std::vector<Announcement> announcements;
    std::optional<std::string> auto_hidden;  // the first reason that applies, or none
    bool operator==(const StateSnapshot&) const = default;
};

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<WorkArea> = record("WorkArea",
    key("x", &WorkArea::x),
    key("y", &WorkArea::y),
    key("width", &WorkArea::width),
    key("height", &WorkArea::height));

template <>
inline constexpr auto record_of<DisplayEntry> = record("DisplayEntry",
    key("id", &DisplayEntry::id),
    key("name", &DisplayEntry::name),
    key("primary", &DisplayEntry::primary),
    key("workArea", &DisplayEntry::work_area),
    key("scaleFactor", &DisplayEntry::scale_factor));

template <>
inline constexpr auto record_of<NextBreak> = record("NextBreak",
    key("kind", &NextBreak::kind),
    key("inMin", &NextBreak::in_min));

template <>
inline constexpr auto record_of<RemindersView> = record("RemindersView",
    key("reminders", &RemindersView::reminders),
    key("stats", &RemindersView::stats),
    key("history", &RemindersView::history),
    key("nextBreak", &RemindersView::next_break));

template <>
inline constexpr auto record_of<StateSnapshot> = record("StateSnapshot",
    key("mode", &StateSnapshot::mode),
    key("hidden", &StateSnapshot::hidden),
    key("allPaused", &StateSnapshot::all_paused),
    key("overlays", &StateSnapshot::overlays),
    key("settings", &StateSnapshot::settings),
    key("displays", &StateSnapshot::displays),
    key("account", &StateSnapshot::account),
    key("accountRev", &StateSnapshot::account_rev),
    key("installId", &StateSnapshot::install_id),
    key("appVersion", &StateSnapshot::app_version),
    key("firstRun", &StateSnapshot::first_run),
    key("shortcutErrors", &StateSnapshot::shortcut_errors),
    key("update", &StateSnapshot::update),
    key("distribution", &StateSnapshot::distribution),
    key("reminders", &StateSnapshot::reminders),
    key("announcements", &StateSnapshot::announcements),
    key("autoHidden", &StateSnapshot::auto_hidden));

}  // namespace tumbleby::json
