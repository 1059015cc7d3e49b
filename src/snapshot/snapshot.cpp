/*
 * Assembles the state snapshot from the caller's views, fills in the derived reminder and hiding
 * fields, and writes the result as JSON. build_state_snapshot copies the account together with its
 * token, so the withhold function that fits the destination has to run on the result before
 * write_state_snapshot turns it into text.
 */
#include "snapshot/snapshot.h"

#include "base/json/json.h"
#include "base/time_format.h"

#include <algorithm>
#include <array>

namespace tumbleby {

namespace {

constexpr std::array<std::string_view, 3> kBreakKinds = {"stretch", "water", "eyes"};
constexpr std::array<std::string_view, 3> kHideReasons = {"meeting", "projecting", "fullscreen"};

bool contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool break_kind_enabled(const BreakBuddy& buddy, std::string_view kind) {
    if (kind == "stretch") return buddy.kinds.stretch;
    if (kind == "water") return buddy.kinds.water;
    if (kind == "eyes") return buddy.kinds.eyes;
    return false;
}

// Picks the enabled kind due soonest, or none when breaks are off or no kind is enabled. The
// strict comparison lets the earlier entry of kBreakKinds win a tie: stretch before water at 12
// minutes each.
std::optional<NextBreak> next_break(const SnapshotSource& source) {
    const BreakBuddy& buddy = source.settings.break_buddy;
    if (!buddy.enabled) return std::nullopt;
    std::optional<NextBreak> best;
    for (std::string_view kind : kBreakKinds) {
        if (!break_kind_enabled(buddy, kind)) continue;
        const std::uint32_t minutes = source.minutes_to_break(kind);
        if (!best || minutes < best->in_min) best = NextBreak{std::string(kind), minutes};
    }
    return best;
}

}  // namespace

StateSnapshot build_state_snapshot(const SnapshotSource& source) {
    StateSnapshot snapshot;
    snapshot.mode = source.mode;
    snapshot.hidden = source.hidden_by_hand;
    snapshot.all_paused = source.all_paused;
    snapshot.overlays = source.overlays;
    snapshot.settings = source.settings;
    snapshot.displays = source.displays;
    snapshot.account = source.account;
    snapshot.account_rev = source.account_rev;
    snapshot.install_id = source.install.install_id;
    snapshot.app_version = source.app_version;
    snapshot.first_run = source.first_run;
    snapshot.shortcut_errors = source.shortcut_errors;
    snapshot.update = source.update;

    RemindersView& view = snapshot.reminders;
    view.reminders = source.reminders.reminders;
    for (CustomReminder& reminder : view.reminders) {
        auto next = source.next_fire_time(reminder);
        // Overwritten even when there is no next firing, so a next_at already held in the stored
        // reminder does not survive into the snapshot.
        reminder.next_at = next ? std::optional(format_rfc3339_utc_seconds(*next)) : std::nullopt;
    }
    const std::string today = format_day(source.now);
    // Stats from another day are replaced by fresh ones for today in the snapshot alone; the
    // source stays as it is.
    view.stats = source.reminders.stats.day == today ? source.reminders.stats : ReminderStats{today};
    view.history = source.reminders.history;
    view.next_break = next_break(source);

    snapshot.announcements = source.active_announcements;
    // The order of kHideReasons is the priority: with meeting overridden and projecting active,
    // projecting is reported.
    for (std::string_view reason : kHideReasons) {
        if (contains(source.active_hide_reasons, reason) && !contains(source.overridden_hide_reasons, reason)) {
            snapshot.auto_hidden = std::string(reason);
            break;
        }
    }
    return snapshot;
}

std::string write_state_snapshot(const StateSnapshot& snapshot) { return json::write_compact(snapshot); }

void withhold_token_for_event(StateSnapshot& snapshot) { snapshot.account.token.reset(); }

void withhold_token_unless_library(StateSnapshot& snapshot, std::string_view caller_label) {
    if (caller_label != "library") snapshot.account.token.reset();
}

}  // namespace tumbleby
