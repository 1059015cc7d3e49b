/*
 * Carries out what the pages ask of reminders: saving, deleting, clearing the history, answering a
 * bubble and test firing. The commands that change the stored reminders check their input and edit
 * the state under its lock, let the lock go, and then call `saved_and_shown` to store the result
 * and send it to the library page. Custom reminders live in the saved list, while break clocks,
 * interval anchors and pending entries live in the runtime part of the same locked state. The form
 * of an id decides its route: "bday:", "pre:", the preview prefix and "break:" are told apart
 * before the list is searched.
 */
#include "reminders/commands.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/time_format.h"
#include "base/uuid.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "reminders/present.h"
#include "reminders/schedule.h"

namespace tumbleby {

namespace {

using std::chrono::duration_cast;

constexpr std::string_view kDefaultEmoji = "\u23F0";

// Tabs and line breaks count as well, so "a\nb" is cleaned to "ab".
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The code point of a valid sequence of `length` bytes at `text[i]`.
char32_t decode(std::string_view text, size_t i, size_t length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 1) return byte(0);
    // The mask strips the length marker from the first byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t c = byte(0) & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (byte(k) & 0x3F);
    return c;
}

// Minutes of a snooze: 1 .. 120 with fractions; `fallback` when not finite.
double snooze_minutes(double minutes, double fallback) {
    // `clamp` would pass a NaN through, and a NaN has no meaningful conversion to whole seconds.
    if (!std::isfinite(minutes)) return fallback;
    return std::clamp(minutes, 1.0, 120.0);
}

Duration minutes_span(double minutes) {
    return duration_cast<Duration>(std::chrono::duration<double, std::ratio<60>>(minutes));
}

bool is_friend_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Works on the runtime inside the locked state, so the caller must hold the lock. Without it a
// queued entry could outlive the reminder or the schedule it was made for.
void forget_runtime(ReminderRuntime& runtime, const std::string& id) {
    runtime.interval_anchors.erase(id);
    std::erase_if(runtime.pending, [&](const PendingReminder& entry) { return entry.id == id; });
}

void saved_and_shown(App& app) {
    core_state(app).request_save(store::StoreKey::reminders);
    push_library_state(app);
}

// Takes the part after the first colon, up to a second one if there is one: "break:x" gives "x".
// An id without a colon gives "custom", so a custom reminder's own id is not sent.
std::string analytics_kind(std::string_view id) {
    const size_t first = id.find(':');
    if (first == std::string_view::npos) return "custom";
    const size_t second = id.find(':', first + 1);
    return std::string(id.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
}

std::string analytics_name(std::string_view action, bool is_break) {
    if (action == "done") return is_break ? "break_reminder_ok" : "reminder_done";
    if (action == "snooze") return is_break ? "break_reminder_snoozed" : "reminder_snoozed";
    if (action == "missed") return "reminder_missed";
    return "reminder_dismissed";
}

}  // namespace

std::string clean_reminder_text(std::string_view text, size_t max_chars) {
    text = trim_white_space(text);
    std::string cleaned;
    // Counts code points, not bytes, and only those kept: removed control characters do not use up
    // the limit.
    size_t count = 0;
    for (size_t i = 0; i < text.size() && count < max_chars;) {
        const size_t length = utf8_sequence_length(text, i);
        const size_t step = length == 0 ? 1 : length;
        // A length of 0 marks a byte that starts no valid sequence. It is copied alone and counts
        // as one character; `decode` must not see it, as it relies on a valid sequence.
        if (length == 0 || !is_control(decode(text, i, length))) {
            cleaned.append(text.substr(i, step));
            ++count;
        }
        i += step;
    }
    return cleaned;
}

void break_snooze(App& app, double minutes) {
    const Duration span = std::isfinite(minutes) ? minutes_span(std::clamp(minutes, 1.0, 120.0))
                                                 : Duration{std::chrono::seconds{60}};
    auto state = core_state(app).lock_state();
    BreakState& clocks = state->reminder_runtime.break_state;
    // The monotonic clock keeps the pause the same length when the system time is changed.
    clocks.snooze_until = app.clock().monotonic_now() + span;
    clocks.last_break.reset();
}

Result<CustomReminder> save_reminder(App& app, const ReminderInput& input) {
    const WallTime now = app.clock().wall_now();
    const TimeZone& zone = app.clock().time_zone();
    CustomReminder answer;
    bool created = false;
    {
        auto state = core_state(app).lock_state();
        auto& list = state->reminders.reminders;
        // `end()` stands for a new reminder. The iterator stays valid because the list is not
        // changed before the final `push_back` or assignment.
        auto target = list.end();
        if (input.id && !input.id->empty()) {
            target = std::ranges::find(list, *input.id, &CustomReminder::id);
            if (target == list.end()) return make_error("reminder not found");
        } else if (list.size() >= kMaxReminders) {
            return make_error("at most 50 reminders");
        }
        created = target == list.end();

        const std::string title = clean_reminder_text(input.title, 80);
        if (title.empty()) return make_error("title is required");
        // Works on a copy, so each early return below leaves the stored reminder as it was.
        ReminderSchedule schedule = input.schedule;
        if (schedule.kind == "interval") {
            schedule.every_min = std::clamp<std::uint32_t>(schedule.every_min, 5, 1440);
        } else if (schedule.kind == "daily") {
            if (!parse_hhmm(schedule.time)) return make_error("invalid time (HH:MM)");
            schedule.days = clean_weekdays(schedule.days);
            if (schedule.days.empty()) return make_error("pick at least one day");
        } else if (schedule.kind == "once") {
            if (!parse_reminder_at(schedule.at, zone)) return make_error("invalid date/time");
        } else {
            return make_error("invalid schedule kind");
        }
        // Eight code points rather than one, because a single visible emoji can be several joined
        // together: a family of four takes seven.
        std::string emoji = clean_reminder_text(input.emoji, 8);
        if (emoji.empty()) emoji = kDefaultEmoji;

        CustomReminder record;
        if (created) {
            record.id = new_uuid_v4();
            record.created_at = format_rfc3339_utc_millis(now);
        } else {
            record = *target;
            // Another schedule starts afresh, without the old last firing or a pending skip. An
            // edit of the title or message alone keeps both.
            if (record.schedule != schedule) {
                record.last_fired_at.reset();
                record.skip_next = false;
            }
        }
        record.title = title;
        record.message = clean_reminder_text(input.message, 200);
        record.emoji = std::move(emoji);
        record.enabled = input.enabled;
        record.schedule = std::move(schedule);
        record.active_hours_only = input.active_hours_only;
        // Interval reminders get no lead time, whatever the input says; the others get at most 120
        // minutes.
        record.lead_min = record.schedule.kind == "interval" ? 0 : std::min<std::uint32_t>(input.lead_min, 120);
        record.important = input.important;
        // Any save ends a running snooze. `next_at` is left empty in the stored record and filled
        // in only in the answer below.
        record.snooze_until.reset();
        record.next_at.reset();

        // Has to come before `next_fire_time`, which reads this runtime and would otherwise be
        // given the old interval anchor.
        forget_runtime(state->reminder_runtime, record.id);
        if (created) {
            list.push_back(record);
        } else {
            *target = record;
        }
        answer = record;
        const auto next = next_fire_time(record, now, zone, state->reminder_runtime);
        if (next) answer.next_at = format_rfc3339_utc_seconds(*next);
    }
    if (created) track_analytics_event(app, "reminder_created", std::nullopt, json::Value{{"schedule", answer.schedule.kind}});
    saved_and_shown(app);
    return answer;
}

Status delete_reminder(App& app, const std::string& id) {
    {
        auto state = core_state(app).lock_state();
        // `erase_if` returns how many entries it removed; 0 means the id was unknown and there is
        // nothing to save.
        if (std::erase_if(state->reminders.reminders, [&](const CustomReminder& r) { return r.id == id; }) == 0) {
            return make_error("reminder not found");
        }
        forget_runtime(state->reminder_runtime, id);
    }
    saved_and_shown(app);
    return {};
}

Status clear_reminder_history(App& app) {
    // The lock is a temporary that ends with this statement, so it is released before the save and
    // the push.
    core_state(app).lock_state()->reminders.history.clear();
    saved_and_shown(app);
    return {};
}

// A bare "bday:" passes here too; `reminder_action` then refuses it, because `is_friend_id`
// rejects an empty id.
bool is_birthday_prompt_id(const std::string& id) { return id.size() > 4 && id.starts_with("bday:"); }

// Handles birthday prompts first, then checks the action, ignores heads-ups and previews, and
// flips the skip flag. What remains is an answer to a break or a custom reminder, which goes into
// the history and to analytics.
Status reminder_action(App& app, const std::string& id, const std::string& action, std::optional<double> minutes) {
    if (is_birthday_prompt_id(id)) {
        const std::string friend_id = id.substr(5);
        if (!is_friend_id(friend_id)) return make_error("unknown reminder");
        // The hook may be unset; the answer then still succeeds. Other actions on a birthday
        // prompt change nothing.
        if (action == "done" && app.neighbours.wish_friend) app.neighbours.wish_friend(app, friend_id);
        return {};
    }
    static constexpr std::array<std::string_view, 5> kActions = {"done", "skip", "dismiss", "snooze", "missed"};
    if (std::ranges::find(kActions, action) == kActions.end()) return make_error("invalid action");
    // A heads-up and a preview are no reminder of their own: nothing to count or reschedule.
    if (id.starts_with("pre:") || id.starts_with(kPreviewPrefix)) return {};

    Core& core = core_state(app);
    const WallTime now = app.clock().wall_now();
    const TimeZone& zone = app.clock().time_zone();
    if (action == "skip") {
        {
            auto state = core.lock_state();
            auto& list = state->reminders.reminders;
            const auto found = std::ranges::find(list, id, &CustomReminder::id);
            if (found == list.end()) return make_error("unknown reminder");
            // A second skip takes back the first. Skips return before the history and analytics
            // steps, so neither records them.
            found->skip_next = !found->skip_next;
        }
        saved_and_shown(app);
        return {};
    }

    const bool is_break = id.starts_with("break:");
    {
        auto state = core.lock_state();
        const bool turkish = state->settings.locale != "en";
        const double fallback_minutes = state->settings.break_buddy.snooze_min;
        // Without `minutes` the break setting applies, to custom reminders as well. Either value
        // is clamped, so 0.5 becomes 1 and 500 becomes 120; one that is not finite becomes 1.
        const double m = snooze_minutes(minutes.value_or(fallback_minutes), 1.0);
        if (is_break) {
            const std::string kind = id.substr(6);
            if (std::ranges::find(kBreakKinds, kind) == kBreakKinds.end()) return make_error("unknown reminder");
            if (action == "snooze") {
                BreakState& clocks = state->reminder_runtime.break_state;
                clocks.snooze_until = app.clock().monotonic_now() + minutes_span(m);
                // Sets the active time to a full interval, in milliseconds: 20 minutes become
                // 1,200,000. Widening to 64 bits before multiplying keeps the product from
                // overflowing.
                clocks.active_ms[kind] = std::uint64_t{break_interval(state->settings.break_buddy.intervals, kind)} * 60'000;
                clocks.last_break.reset();
            }
            record_reminder_event(state->reminders, id, break_title(kind, turkish), break_emoji(kind), action, now, zone);
        } else {
            auto& list = state->reminders.reminders;
            const auto found = std::ranges::find(list, id, &CustomReminder::id);
            if (found == list.end()) return make_error("unknown reminder");
            if (action == "snooze") {
                // Fractions of a second are cut off: 1.51 minutes are 90.6 seconds and become 90.
                const auto span = std::chrono::seconds{static_cast<std::int64_t>(m * 60)};
                // A one-time reminder has no later turn to fall back on, so the snooze moves its
                // date itself, in local time, and enables it again as not yet fired. Repeating
                // ones keep their schedule and get a separate UTC snooze time.
                if (found->schedule.kind == "once") {
                    found->enabled = true;
                    found->last_fired_at.reset();
                    found->schedule.at = format_minute(zone.to_local(now + span));
                    found->snooze_until.reset();
                } else {
                    found->snooze_until = format_rfc3339_utc_seconds(now + span);
                }
            }
            // Uses the title and emoji as they are now, so the lock must still be held while
            // `found` points into the list.
            record_reminder_event(state->reminders, id, found->title, found->emoji, action, now, zone);
        }
    }
    // Reached only after the answer was accepted and recorded; unknown ids and invalid actions
    // have returned before this.
    track_analytics_event(app, analytics_name(action, is_break), std::nullopt, json::Value{{"kind", analytics_kind(id)}});
    saved_and_shown(app);
    return {};
}

Status test_break_reminder(App& app, std::optional<std::string> kind) { return fire_break_reminder(app, std::move(kind), true); }

Status test_reminder(App& app, const std::string& id) { return fire_custom_reminder(app, id, true); }

}  // namespace tumbleby
