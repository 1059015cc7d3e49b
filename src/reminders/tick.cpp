/*
 * Runs one reminder tick: it counts active time towards breaks, works out which custom reminders
 * are due, and hands both to the presentation functions. Each half reads and changes CoreState
 * under the state lock, copies out what must be shown, and releases the lock before showing it.
 * Custom reminders pass through runtime.pending, which holds a due one until it is shown, reported
 * as not found, or swept as missed. Both halves take the lock themselves, so neither may be called
 * with it held.
 */
#include "reminders/tick.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/time_format.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "reminders/present.h"
#include "reminders/schedule.h"
#include "stage/host_queries.h"

namespace tumbleby {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr std::uint64_t kActiveIdleLimitMs = 59'999;
constexpr std::uint64_t kBusyIdleMs = 60'001;
constexpr std::uint64_t kResetIdleMs = 300'000;
constexpr auto kBreakGap = seconds{180};
constexpr auto kRetryAfterFailure = seconds{60};
constexpr auto kDailyGrace = seconds{3600};
constexpr auto kOnceGrace = seconds{43'200};
constexpr auto kPendingLimit = seconds{1800};

bool has_reason(const AutoHideState& state, AutoHideReason reason) {
    return std::ranges::find(state.active, reason) != state.active.end();
}

// A fullscreen application, or a meeting or projecting reason whose hide setting is on.
bool busy_on_screen(App& app, const CoreState& state) {
    return stage::fullscreen_app_reported(app, state) || has_reason(state.auto_hide, AutoHideReason::meeting) ||
           has_reason(state.auto_hide, AutoHideReason::projecting);
}

struct HeadsUp {
    std::string id;
    std::int64_t minutes = 0;
};

std::int64_t unix_seconds(WallTime instant) {
    return std::chrono::floor<seconds>(instant.time_since_epoch()).count();
}

}  // namespace

void reminders_tick(App& app) {
    break_half(app);
    custom_half(app);
}

// Adds a second of active time to the enabled kinds, then tests the gates in order: snooze, gap
// since the last break, time window, busy screen. The clocks grow before the gates are tested, so
// active time during a snooze or gap still counts.
void break_half(App& app) {
    std::optional<std::string> due;
    {
        auto state = core_state(app).lock_state();
        const BreakBuddy settings = state->settings.break_buddy;
        if (!settings.enabled) return;
        const std::uint64_t idle = stage::idle_millis(app);
        BreakState& clocks = state->reminder_runtime.break_state;
        if (idle > kResetIdleMs) {
            clocks.active_ms.clear();
            return;
        }
        if (idle <= kActiveIdleLimitMs) {
            for (const auto kind : kBreakKinds) {
                // Relies on one call a second: 1200 calls while active give 1,200,000 ms, or 20
                // minutes.
                if (break_kind_enabled(settings, kind)) clocks.active_ms[std::string(kind)] += 1000;
            }
        }
        const MonoTime now = app.clock().monotonic_now();
        if (clocks.snooze_until && now < *clocks.snooze_until) return;
        if (clocks.last_break && std::chrono::floor<seconds>(now - *clocks.last_break) < kBreakGap) return;
        if (!reminder_window_open(settings, app.clock().local_now())) return;
        due = most_overdue_break(settings, clocks.active_ms);
        const bool busy = busy_on_screen(app, *state) || idle >= kBusyIdleMs;
        // Only this tick's choice is dropped; the clocks keep their values, so the break can come
        // up again on the next tick.
        if (busy && settings.quiet_when_busy) due.reset();
    }
    if (!due) return;
    if (auto fired = fire_break_reminder(app, due, false); !fired) {
        // Back-dates last_break to 120 seconds ago, which leaves 60 seconds of the 180-second gap:
        // the gate above opens again one minute from now.
        core_state(app).lock_state()->reminder_runtime.break_state.last_break =
            app.clock().monotonic_now() - kBreakGap + kRetryAfterFailure;
        log("break reminder deferred: {}", fired.error());
    }
}

// Works in three passes: under one lock it collects heads-ups, moves due reminders to pending and
// sweeps old entries; then it shows the heads-ups; last it fires the pending ones. Whatever sets
// changed leads to a single save and push at the end.
void custom_half(App& app) {
    Core& core = core_state(app);
    const WallTime now = app.clock().wall_now();
    const TimeZone& zone = app.clock().time_zone();
    std::vector<HeadsUp> heads_ups;
    std::vector<std::string> to_show;
    bool changed = false;
    {
        auto state = core.lock_state();
        ReminderRuntime& runtime = state->reminder_runtime;
        auto& list = state->reminders.reminders;
        if (list.empty() && runtime.pending.empty()) return;
        const BreakBuddy settings = state->settings.break_buddy;
        std::vector<std::string> ids;
        for (const auto& reminder : list) ids.push_back(reminder.id);
        const MonoTime mono_now = app.clock().monotonic_now();

        for (const auto& id : ids) {
            const auto stored = std::ranges::find(list, id, &CustomReminder::id);
            if (stored == list.end()) continue;
            // Decisions read this copy while the writes go to stored, so the later skip_next test
            // still sees the value from before it was cleared.
            const CustomReminder copy = *stored;
            if (!copy.enabled) continue;
            const std::string& kind = copy.schedule.kind;
            if (kind == "interval" && !runtime.interval_anchors.contains(id)) {
                runtime.interval_anchors[id] = interval_anchor(copy, now);
            }
            if (copy.lead_min > 0 && !copy.snooze_until && !copy.skip_next) {
                if (const auto next = next_fire_time(copy, now, zone, runtime)) {
                    // The window runs from lead_min before the firing up to but excluding it: for
                    // 10:00 and a lead of 10, from 09:50 on.
                    if (*next - minutes{copy.lead_min} <= now && now < *next) {
                        const std::int64_t key = unix_seconds(*next);
                        const auto shown = runtime.heads_up_shown.find(id);
                        // Keyed by the firing's second, so one firing gets one heads-up and a
                        // firing at another time gets its own. The mark is made before showing, so
                        // a heads-up that fails is not tried again.
                        if (shown == runtime.heads_up_shown.end() || shown->second != key) {
                            runtime.heads_up_shown[id] = key;
                            const std::int64_t whole = std::chrono::floor<seconds>(*next - now).count();
                            // Rounds up: 601 seconds give 660 / 60 = 11 minutes, 600 give 10.
                            heads_ups.push_back({id, (whole + 59) / 60});
                        }
                    }
                }
            }
            if (kind == "once" && !copy.last_fired_at && !copy.snooze_until) {
                // A one-off that has neither fired nor been snoozed is switched off, without being
                // shown or recorded, once it is 12 hours late; up to then the due test below still
                // accepts it.
                if (const auto at = parse_reminder_at(copy.schedule.at, zone); at && now - *at >= kOnceGrace) {
                    stored->enabled = false;
                    changed = true;
                    continue;
                }
            }
            bool is_due = false;
            // A snooze time that parses replaces the schedule altogether: until it passes, the
            // reminder is not due, even if its planned time has come.
            if (const auto snoozed = parse_local_datetime(copy.snooze_until)) {
                is_due = now >= *snoozed;
            } else if (const auto next = next_fire_time(copy, now, zone, runtime); next && now >= *next) {
                if (kind == "daily") {
                    is_due = now < *next + kDailyGrace;
                } else if (kind == "interval") {
                    is_due = !copy.active_hours_only || reminder_window_open(settings, zone.to_local(now));
                } else {
                    is_due = now - *next < kOnceGrace;
                }
            }
            if (!is_due) continue;
            // Keeps pending to one entry per id. The test comes before the writes, so a reminder
            // still waiting keeps its fields as they are.
            if (std::ranges::find(runtime.pending, id, &PendingReminder::id) != runtime.pending.end()) continue;
            stored->last_fired_at = format_rfc3339_utc_seconds(now);
            stored->snooze_until.reset();
            if (kind == "once") stored->enabled = false;
            stored->skip_next = false;
            if (kind == "interval") runtime.interval_anchors[id] = now + minutes{interval_step_min(copy)};
            // The writes above have already used up this firing; it is recorded as skipped and
            // does not reach pending.
            if (copy.skip_next) {
                record_reminder_event(state->reminders, id, copy.title, copy.emoji, "skipped", now, zone);
                changed = true;
                continue;
            }
            runtime.pending.push_back({id, mono_now});
            changed = true;
        }

        std::vector<std::string> missed;
        for (const auto& entry : runtime.pending) {
            // Age is measured on the monotonic clock, so a change of wall time cannot expire an
            // entry. At exactly 1800 seconds it still waits.
            if (mono_now - entry.due_at > kPendingLimit) missed.push_back(entry.id);
        }
        for (const auto& id : missed) {
            const auto reminder = std::ranges::find(list, id, &CustomReminder::id);
            if (reminder != list.end()) {
                record_reminder_event(state->reminders, id, reminder->title, reminder->emoji, "missed", now, zone);
            }
        }
        if (!missed.empty()) {
            std::erase_if(runtime.pending, [&](const PendingReminder& entry) {
                return std::ranges::find(missed, entry.id) != missed.end();
            });
            changed = true;
        }
        if (!(settings.quiet_when_busy && busy_on_screen(app, *state))) {
            for (const auto& entry : runtime.pending) to_show.push_back(entry.id);
        }
    }

    for (const auto& heads_up : heads_ups) {
        std::optional<CustomReminder> reminder;
        bool english = false;
        {
            auto state = core.lock_state();
            const auto& list = state->reminders.reminders;
            if (const auto found = std::ranges::find(list, heads_up.id, &CustomReminder::id); found != list.end()) {
                reminder = *found;
            }
            english = state->settings.locale == "en";
        }
        if (!reminder) {
            log("reminder heads-up skipped: reminder not found");
            continue;
        }
        const std::int64_t n = std::max<std::int64_t>(heads_up.minutes, 1);
        const std::string title =
            english ? fmt::format("In {} min: {}", n, reminder->title) : fmt::format("{} dk sonra: {}", n, reminder->title);
        const ReminderItem item{"pre:" + reminder->id, "custom", reminder->message, title, reminder->emoji,
                                reminder->important};
        if (auto shown = show_reminder(app, item, std::nullopt); !shown) {
            log("reminder heads-up skipped: {}", shown.error());
        } else {
            track_analytics_event(app, "reminder_heads_up", std::nullopt, json::Value{{"minutes", n}});
        }
    }

    for (const auto& id : to_show) {
        auto fired = fire_custom_reminder(app, id, false);
        // Any other error leaves the entry pending for another try on a later tick. The error text
        // is compared literally, so it must stay the same as the one fire_custom_reminder returns.
        if (fired || fired.error() == "reminder not found") {
            std::erase_if(core.lock_state()->reminder_runtime.pending,
                          [&](const PendingReminder& entry) { return entry.id == id; });
            if (fired) changed = true;
        }
    }

    if (changed) {
        core.request_save(store::StoreKey::reminders);
        push_library_state(app);
    }
}

}  // namespace tumbleby
