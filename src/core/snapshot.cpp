/*
 * Copies the parts of the core state that pages need into one snapshot and writes it as compact
 * JSON. The builder fills everything that can be copied directly; the two fill functions then add
 * what depends on the current time, working on that same snapshot. All three read the live state,
 * while the writer needs the snapshot alone, so the text can be produced without the state lock.
 */
#include "core/snapshot.h"

#include <algorithm>

#include "announcements/rules.h"
#include "base/json/json.h"
#include "base/time_format.h"
#include "reminders/schedule.h"

namespace tumbleby {

namespace {

const char* reason_text(AutoHideReason reason) {
    switch (reason) {
        case AutoHideReason::meeting: return "meeting";
        case AutoHideReason::projecting: return "projecting";
        case AutoHideReason::fullscreen: return "fullscreen";
    }
    // Reached only by a value outside the enumeration; the cases above return for each named
    // reason.
    return "fullscreen";
}

// The order of this list is the priority, whatever order the state holds them in. An overridden
// reason is passed over: with meeting and fullscreen active and meeting overridden, the answer is
// "fullscreen". Nothing is returned when no active reason is left.
std::optional<std::string> first_reason(const AutoHideState& state) {
    for (const auto reason : {AutoHideReason::meeting, AutoHideReason::projecting, AutoHideReason::fullscreen}) {
        const bool active = std::ranges::find(state.active, reason) != state.active.end();
        const bool overridden = std::ranges::find(state.overridden, reason) != state.overridden.end();
        if (active && !overridden) return reason_text(reason);
    }
    return std::nullopt;
}

// A placed character without its definition, copied member by member: a copy of the whole
// would copy the definition's tree first, which is most of what copying a character costs.
OverlayInstance without_definition(const OverlayInstance& o) {
    const OverlaySource& s = o.source;
    return OverlayInstance{
        .id = o.id,
        .source = OverlaySource{.asset_id = s.asset_id, .slug = s.slug, .name = s.name, .asset_type = s.asset_type,
                                .origin = s.origin, .character = nullptr, .motion_preset = s.motion_preset,
                                .thumbnail_url = s.thumbnail_url, .width = s.width, .height = s.height},
        .display_id = o.display_id,
        .x = o.x,
        .y = o.y,
        .size = o.size,
        .opacity = o.opacity,
        .speed = o.speed,
        .mirror = o.mirror,
        .paused = o.paused,
        .click_through = o.click_through,
        .locked = o.locked,
        .always_on_top = o.always_on_top,
        .pet_mode = o.pet_mode,
        .accessories = o.accessories,
        .countdown = o.countdown,
        .created_at = o.created_at,
    };
}

}  // namespace

StateSnapshot build_state_snapshot(const CoreState& state, const std::string& app_version, const std::string& today,
                                   CharacterDefinitions definitions) {
    StateSnapshot snapshot;
    snapshot.mode = state.overlays.mode;
    snapshot.hidden = state.manual_hidden;
    snapshot.all_paused = state.overlays.all_paused;
    // The full copy takes each character with its definition; the other branch builds slim copies
    // one by one, in the same order, and never touches the definition.
    if (definitions == CharacterDefinitions::included) {
        snapshot.overlays = state.overlays.overlays;
    } else {
        snapshot.overlays.reserve(state.overlays.overlays.size());
        for (const auto& overlay : state.overlays.overlays) snapshot.overlays.push_back(without_definition(overlay));
    }
    snapshot.settings = state.settings;
    for (const auto& display : state.displays) {
        snapshot.displays.push_back({display.id, display.name, display.primary,
                                     {display.work_x, display.work_y, display.work_width, display.work_height},
                                     display.scale_factor});
    }
    snapshot.account = state.account;
    snapshot.account_rev = state.account_rev;
    snapshot.install_id = state.install.install_id;
    snapshot.app_version = app_version;
    snapshot.first_run = state.first_run;
    snapshot.shortcut_errors = state.shortcut_errors;
    snapshot.update = state.update;
    snapshot.reminders.reminders = state.reminders.reminders;
    // The stored counters are left alone here; the snapshot alone shows a fresh day. In the other
    // branch just the day is set, so the counters keep the defaults of a new snapshot.
    if (state.reminders.stats.day == today) {
        snapshot.reminders.stats = state.reminders.stats;
    } else {
        snapshot.reminders.stats.day = today;
    }
    snapshot.reminders.history = state.reminders.history;
    // Holds a single reason, the first in priority that is not overridden, even when several are
    // active.
    snapshot.auto_hidden = first_reason(state.auto_hide);
    return snapshot;
}

// Has to follow the builder, because it walks the reminders already copied into the snapshot; on
// an empty snapshot it would set the next break alone.
void fill_reminder_schedule(StateSnapshot& snapshot, const CoreState& state, WallTime now, const TimeZone& zone) {
    for (auto& reminder : snapshot.reminders.reminders) {
        const auto next = next_fire_time(reminder, now, zone, state.reminder_runtime);
        // Assigned in both cases, so a reminder with no coming firing loses any time that was
        // copied along with it.
        reminder.next_at = next ? std::optional(format_rfc3339_utc_seconds(*next)) : std::nullopt;
    }
    snapshot.reminders.next_break = next_break(state.settings.break_buddy, state.reminder_runtime);
}

void fill_announcements(StateSnapshot& snapshot, const CoreState& state, WallTime now) {
    // The user's announcements setting is passed along with the fetched list and the stored
    // record, so the rules decide on all three together.
    snapshot.announcements =
        announcements::active_announcements(state.announcement_list, state.announcements, state.settings.announcements, now);
}

std::string write_state_snapshot(const StateSnapshot& snapshot) { return json::write_compact(snapshot); }

}  // namespace tumbleby
