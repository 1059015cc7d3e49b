/*
 * Turns a due or previewed reminder into something the user sees, and keeps the day's tally of it.
 * The two fire functions build a ReminderItem and hand it to show_reminder, which tries a speech
 * bubble first and a desktop notification second. Shared state is touched under the core's state
 * lock, which is released before show_reminder is called and before a bubble or notification goes
 * out. An error from show_reminder ends the firing early, leaving break clocks, day counters and
 * history untouched. The remaining functions choose the presenting overlay and the wording, in
 * Turkish or English.
 */
#include "reminders/present.h"

#include <algorithm>
#include <array>

#include "base/log.h"
#include "base/text.h"
#include "base/time_format.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "reminders/schedule.h"
#include "stage/stage_table.h"
#include "stage/host_queries.h"

namespace tumbleby {

namespace {

using Lines = std::array<std::array<std::string_view, 2>, 6>;  // {English, Turkish}

// The Lines type fixes six rows per table; a table with fewer would still compile, its missing
// rows becoming empty texts. If the row count changes, the literal 6 that fire_break_reminder
// passes to random_index has to change with it, or added rows are not drawn there.
constexpr Lines kStretchLines = {{
    {"Stretch time! Shoulders up… and drop.", "Biraz esneyelim mi? Omuzlar yukarı… ve bırak!"},
    {"Get up and walk around, I'll guard the screen!", "Kalk, bir tur at; ekranı ben beklerim!"},
    {"Stand up for a minute, your back will thank you.", "Bir dakika ayağa kalk, sırtın sana teşekkür edecek."},
    {"Reach for the ceiling. Did you touch it?", "Kollarını tavana uzat. Değdi mi?"},
    {"Slowly roll your neck left and right, no rush.", "Boynunu yavaşça sağa sola çevir, acele yok."},
    {"Mini dance break! Nobody's watching, promise.", "Mini dans molası! Kimse bakmıyor, söz."},
}};
constexpr Lines kWaterLines = {{
    {"Had some water? A glass would be nice.", "Su içtin mi? Bir bardak su iyi gelir."},
    {"Water break! I'm thirsty too.", "Su molası! Ben de susadım."},
    {"Friendly reminder: where's your water bottle?", "Küçük bir hatırlatma: su şişen nerede?"},
    {"Even the plants get watered. Your turn! 🌱", "Bitkiler bile sulanıyor, sıra sende! 🌱"},
    {"Not a sip, a whole glass!", "Bir yudum değil, kocaman bir bardak!"},
    {"Coffee doesn't count as water, you know that, right? 😉", "Kahve su yerine geçmez, biliyorsun değil mi? 😉"},
}};
constexpr Lines kEyesLines = {{
    {"Look 20 feet away for 20 seconds.", "20 saniye uzağa bak, gözlerin dinlensin."},
    {"Give your eyes a break, look out the window.", "Ekrandan biraz uzaklaş, pencereden dışarı bak."},
    {"Close your eyes and take 5 deep breaths.", "Gözlerini kapat ve 5 kez derin nefes al."},
    {"Find the farthest thing in the room and look at it for 20 seconds.", "Odadaki en uzak şeyi bul, 20 saniye ona bak."},
    {"Your eyes are tired of counting pixels. Some sky, please!", "Gözlerin piksel saymaktan yoruldu, biraz gökyüzü!"},
    {"Blink slowly a few times to keep your eyes fresh.", "Birkaç kez yavaşça göz kırp, gözlerin nemlensin."},
}};

// A kind outside the three breaks, such as "custom", falls through to the plain label at the end.
std::string ok_label(std::string_view kind, bool turkish) {
    if (kind == "stretch") return turkish ? "Esnedim! 🙌" : "Done! 🙌";
    if (kind == "water") return turkish ? "İçtim! 💧" : "Drank it! 💧";
    if (kind == "eyes") return turkish ? "Dinlendim 😌" : "Rested 😌";
    return turkish ? "Tamam ✓" : "Done ✓";
}

bool has_reason(const AutoHideState& state, AutoHideReason reason) {
    return std::ranges::find(state.active, reason) != state.active.end();
}

// The reminder presenter: characters that take clicks, scored; with none such, the first one.
const OverlayInstance* choose_reminder_presenter(const std::vector<OverlayInstance>& overlays,
                                                 const std::function<bool(const OverlaySource&)>& is_decor) {
    const OverlayInstance* best = nullptr;
    // Starting below zero lets an overlay that scores 0 still be chosen.
    int best_score = -1;
    for (const auto& overlay : overlays) {
        if (overlay.click_through) continue;
        const bool lines = has_character_lines(overlay);
        // The 8 outweighs all that a decor overlay can collect, 4 + 2 + 1 = 7, so decor presents
        // only when no other overlay takes clicks. Within either group, lines without pet mode (2)
        // beat pet mode without lines (1), and having both gives 7.
        int score = is_decor(overlay.source) ? 0 : 8;
        if (overlay.pet_mode && lines) score += 4;
        if (lines) score += 2;
        if (overlay.pet_mode) score += 1;
        // On equal scores >= moves the choice to the later overlay in the list; > would keep the
        // earlier one.
        if (score >= best_score) {
            best = &overlay;
            best_score = score;
        }
    }
    // Reached with a non-empty list only when every overlay is click-through. The result points
    // into the caller's vector, so it holds only while that vector stays unchanged; show_reminder
    // stays under the lock for as long as it uses the pointer.
    if (best == nullptr && !overlays.empty()) best = &overlays.front();
    return best;
}

}  // namespace

std::string_view channel_name(Channel channel) { return channel == Channel::bubble ? "bubble" : "notification"; }

// Each test guards the next, so a character that is no object, or has no "lines", is turned away
// before the lookup.
bool has_character_lines(const OverlayInstance& overlay) {
    const auto& character = overlay.source.character;
    return character.is_object() && character.contains("lines") && character["lines"].is_object();
}

// Walks lines, then language, then lines_kind, and expects an array of strings at the end. A
// missing or wrongly typed level gives an empty list, which show_reminder takes as the sign to
// keep the item's own text; entries that are not strings are passed over.
std::vector<std::string> character_lines(const OverlayInstance& overlay, std::string_view language,
                                         std::string_view lines_kind) {
    std::vector<std::string> lines;
    if (!has_character_lines(overlay)) return lines;
    const auto& by_language = overlay.source.character["lines"];
    const auto language_entry = by_language.find(std::string(language));
    if (language_entry == by_language.end() || !language_entry->is_object()) return lines;
    const auto kind_entry = language_entry->find(std::string(lines_kind));
    if (kind_entry == language_entry->end() || !kind_entry->is_array()) return lines;
    for (const auto& line : *kind_entry) {
        if (line.is_string()) lines.push_back(line.get<std::string>());
    }
    return lines;
}

// The same clock reading gives the same index. With 123,456,789 ns past the second and n = 6, the
// division gives 15589 and the remainder is 1.
size_t random_index(const Clock& clock, size_t n) {
    if (n == 0) return 0;
    const auto since_epoch = clock.wall_now().time_since_epoch();
    std::int64_t nanos = 0;
    // A clock at or before the epoch leaves nanos at 0 and so picks index 0; a negative value
    // would turn into a huge number in the cast to size_t.
    if (since_epoch.count() > 0) {
        nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1'000'000'000;
    }
    return static_cast<size_t>(nanos / 7919) % n;
}

// Scores like choose_reminder_presenter but with pet mode (2) above lines (1), and without its
// fallback: when every overlay is click-through there is no presenter. The result is a copy, so
// the caller may keep it after releasing the state lock.
std::optional<OverlayInstance> pick_presenting_overlay(const std::vector<OverlayInstance>& overlays,
                                                       const std::function<bool(const OverlaySource&)>& is_decor) {
    const OverlayInstance* best = nullptr;
    int best_score = -1;
    for (const auto& overlay : overlays) {
        if (overlay.click_through) continue;
        const auto& character = overlay.source.character;
        int score = is_decor(overlay.source) ? 0 : 8;
        if (overlay.pet_mode) score += 2;
        if (character.is_object() && character.contains("lines")) score += 1;
        if (score >= best_score) {
            best = &overlay;
            best_score = score;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

// Joins emoji and title when both are there, as in "💧 Water break"; a missing or empty part is
// left out, and the app's name stands in for the title. A failed notification is only logged, so
// callers don't learn of it.
void notify_reminder(App& app, const ReminderItem& item, bool turkish) {
    const bool has_emoji = item.emoji && !item.emoji->empty();
    const bool has_title = item.title && !item.title->empty();
    std::string title;
    if (has_emoji && has_title) {
        title = *item.emoji + " " + *item.title;
    } else if (has_emoji) {
        title = *item.emoji + " Tumbleby";
    } else if (has_title) {
        title = *item.title;
    } else {
        title = "Tumbleby";
    }
    std::string body = item.text;
    // A custom reminder without a message arrives with its title as text; the generic body keeps
    // the notification from saying the same thing twice.
    if (body.empty() || (item.title && body == *item.title)) {
        body = turkish ? "Tumbleby hatırlatıcısı" : "Tumbleby reminder";
    }
    if (app.desktop().notifier == nullptr) return;
    if (auto shown = app.desktop().notifier->notify(title, body); !shown) log("notification failed: {}", shown.error());
}

Result<Channel> show_reminder(App& app, const ReminderItem& item, std::optional<std::string_view> lines_kind) {
    bool turkish = true;
    bool busy = false;
    bool notify_fallback = false;
    bool stage_coming = false;
    std::optional<std::string> label;
    json::Value payload;
    {
        // Everything needed from the state is copied into locals or the payload inside this block,
        // because presenter and settings refer to data guarded by the lock. Delivery and
        // notification follow once it is released.
        Core& core = core_state(app);
        auto state = core.lock_state();
        const BreakBuddy& settings = state->settings.break_buddy;
        // Any locale other than "en" gets the Turkish texts.
        turkish = state->settings.locale != "en";
        // A meeting or projecting does not stop a bubble; it only holds back notifications, both
        // the fallback and the extra one for important reminders.
        busy = has_reason(state->auto_hide, AutoHideReason::meeting) ||
               has_reason(state->auto_hide, AutoHideReason::projecting);
        notify_fallback = settings.notify_fallback;
        const OverlayInstance* presenter = nullptr;
        // While overlays are hidden, by hand or automatically, there is no presenter, hence no
        // label and no stage to wait for; what remains is the notification or an error.
        if (!state->manual_hidden && !state->auto_hidden) {
            presenter = choose_reminder_presenter(state->overlays.overlays, stage::is_decor_slug);
        }
        if (presenter != nullptr) {
            // An empty label means there is no stage to send the bubble to. A missing compositor
            // or failed stage pages rule out the wait, so the notification fallback gets its turn.
            label = stage::presenting_stage(app, presenter->display_id, presenter->always_on_top);
            // The character's stage is still being made (at start-up, or as the displays change):
            // the reminder waits for its bubble rather than going to a notification now.
            stage_coming = !label && stage::makes_stages(app) && !state->compositor_missing && !state->stage_pages_failed;
        }
        if (label) {
            std::string text = item.text;
            // A presenting character's own lines replace the item's text. For "stretch" the
            // character's "break" list is tried second; if that is empty too, item.text stays.
            // Custom reminders pass no lines_kind and keep their text.
            if (lines_kind) {
                const std::string_view language = turkish ? "tr" : "en";
                auto lines = character_lines(*presenter, language, *lines_kind);
                if (lines.empty() && *lines_kind == "stretch") lines = character_lines(*presenter, language, "break");
                if (!lines.empty()) text = lines[random_index(app.clock(), lines.size())];
            }
            std::uint32_t dismiss = settings.dismiss_sec;
            // The id is tested before the kind, so a "pre:" item gets 90 even when its kind is
            // "custom", which alone would give 0. Breaks keep the configured value.
            if (item.id.starts_with("pre:")) {
                dismiss = 90;
            } else if (item.kind == "custom") {
                dismiss = 0;
            }
            payload = json::Value::object();
            payload["id"] = item.id;
            payload["kind"] = item.kind;
            payload["title"] = item.title ? json::Value(*item.title) : json::Value(nullptr);
            payload["text"] = text;
            payload["emoji"] = item.emoji ? json::Value(*item.emoji) : json::Value(nullptr);
            payload["okLabel"] = ok_label(item.kind, turkish);
            payload["snoozeLabel"] = turkish ? "⏳ Ertele" : "⏳ Snooze";
            payload["closeLabel"] = turkish ? "Kapat" : "Close";
            payload["snoozeMin"] = settings.snooze_min;
            payload["dismissSec"] = dismiss;
            payload["sound"] = settings.sound;
            payload["overlayId"] = presenter->id;
        }
    }
    if (label) {
        // A failed delivery is returned as an error at once; the notification fallback below is
        // not tried for it.
        if (auto sent = app.deliver(*label, kBubbleEvent, payload.dump()); !sent) return make_error(sent.error());
        if (item.important && !busy) notify_reminder(app, item, turkish);
        return Channel::bubble;
    }
    // The order decides the outcome: being busy and a stage still on its way both come before the
    // fallback, so neither case ends in a notification even when notify_fallback is on.
    if (busy) return make_error("meeting / projecting: waiting");
    if (stage_coming) return make_error("the character's stage is not up yet: waiting");
    if (notify_fallback) {
        notify_reminder(app, item, turkish);
        return Channel::notification;
    }
    return make_error("no character on screen");
}

// Counts the action and puts it at the front of the history. An action other than the four named
// ones moves no counter but still gets its entry.
void record_reminder_event(RemindersFile& reminders, const std::string& id, const std::string& title,
                           const std::string& emoji, const std::string& action, WallTime now, const TimeZone& zone) {
    const std::string today = format_day(zone.to_local(now));
    ReminderStats& stats = reminders.stats;
    // The day is the local one in zone, while the history entry's time is written in UTC. On a new
    // day the stats are replaced before counting, so the first event lands in the new day's
    // counters.
    if (stats.day != today) stats = ReminderStats{today};
    if (action == "shown") {
        ++stats.shown;
    } else if (action == "done") {
        ++stats.done;
    } else if (action == "snooze") {
        ++stats.snoozed;
    } else if (action == "missed") {
        ++stats.missed;
    }
    reminders.history.insert(reminders.history.begin(),
                             ReminderHistoryEntry{format_rfc3339_utc_millis(now), id,
                                                  std::string(cut_to_chars(title, 80)), emoji, action});
    // Entries are newest first, so cutting the tail drops the oldest.
    if (reminders.history.size() > kMaxReminderHistory) reminders.history.resize(kMaxReminderHistory);
}

// An unknown kind gets the stretch wording, as it also does in break_emoji and break_line, so the
// three stay in step.
std::string break_title(std::string_view kind, bool turkish) {
    if (kind == "water") return turkish ? "Su molası" : "Water break";
    if (kind == "eyes") return turkish ? "Göz molası" : "Eye break";
    return turkish ? "Esneme molası" : "Stretch break";
}

std::string break_emoji(std::string_view kind) {
    if (kind == "water") return "💧";
    if (kind == "eyes") return "👀";
    return "🙆";
}

std::string break_line(std::string_view kind, bool turkish, size_t index) {
    const Lines& lines = kind == "water" ? kWaterLines : kind == "eyes" ? kEyesLines : kStretchLines;
    // The remainder accepts any index: 8 picks row 2 of the six.
    return std::string(lines[index % lines.size()][turkish ? 1 : 0]);
}

Status fire_break_reminder(App& app, std::optional<std::string> kind, bool test) {
    Core& core = core_state(app);
    bool turkish = true;
    {
        auto state = core.lock_state();
        turkish = state->settings.locale != "en";
        // An unknown kind is treated like none given. A known one is shown even if disabled in the
        // settings, and does not use up a turn.
        const bool named = kind && std::ranges::find(kBreakKinds, *kind) != kBreakKinds.end();
        if (!named) {
            std::vector<std::string_view> enabled;
            for (const auto candidate : kBreakKinds) {
                if (break_kind_enabled(state->settings.break_buddy, candidate)) enabled.push_back(candidate);
            }
            if (enabled.empty()) {
                // With no kind enabled, a test draws from all three so that there is still
                // something to preview.
                if (!test) return make_error("no reminder kinds enabled");
                enabled.assign(kBreakKinds.begin(), kBreakKinds.end());
            }
            auto& round_robin = state->reminder_runtime.break_state.round_robin;
            // With stretch and eyes enabled and round_robin at 3, 3 % 2 = 1 picks eyes. The turn
            // advances before the showing is attempted, so a failed attempt uses it up as well.
            kind = std::string(enabled[round_robin % enabled.size()]);
            ++round_robin;
        }
    }
    // The id without the preview prefix is the one for the history; the item sent to the bubble
    // carries the prefix in a test.
    const std::string id = "break:" + *kind;
    ReminderItem item{test ? std::string(kPreviewPrefix) + id : id, *kind,
                      break_line(*kind, turkish, random_index(app.clock(), 6)), break_title(*kind, turkish),
                      break_emoji(*kind), false};
    // The lock from the block above must be gone by now, because show_reminder takes it itself.
    auto shown = show_reminder(app, item, *kind);
    if (!shown) return make_error(shown.error());
    {
        auto state = core.lock_state();
        BreakState& clocks = state->reminder_runtime.break_state;
        // Only the shown kind starts again from 0; the other kinds keep their active time, while
        // last_break and the snooze are shared by all. This happens for a test too.
        clocks.active_ms[*kind] = 0;
        clocks.last_break = app.clock().monotonic_now();
        clocks.snooze_until.reset();
        if (!test) {
            record_reminder_event(state->reminders, id, *item.title, *item.emoji, "shown", app.clock().wall_now(),
                                  app.clock().time_zone());
        }
    }
    const std::string via(channel_name(*shown));
    log("break reminder ({}) shown via {}", *kind, via);
    track_analytics_event(app, "break_reminder_shown", std::nullopt,
                          json::Value{{"kind", *kind}, {"test", test}, {"via", via}});
    core.request_save(store::StoreKey::reminders);
    push_library_state(app);
    return {};
}

Status fire_custom_reminder(App& app, const std::string& id, bool test) {
    Core& core = core_state(app);
    CustomReminder reminder;
    {
        auto state = core.lock_state();
        const auto& list = state->reminders.reminders;
        const auto found = std::ranges::find(list, id, &CustomReminder::id);
        if (found == list.end()) return make_error("reminder not found");
        // Copied under the lock, since found points into a list that may change once the lock is
        // released.
        reminder = *found;
    }
    // With an empty message the title doubles as the text, a case notify_reminder recognises by
    // comparing the two.
    ReminderItem item{test ? std::string(kPreviewPrefix) + reminder.id : reminder.id, "custom",
                      reminder.message.empty() ? reminder.title : reminder.message,
                      reminder.title, reminder.emoji, reminder.important};
    auto shown = show_reminder(app, item, std::nullopt);
    if (!shown) return make_error(shown.error());
    // Only the day's stats and the history are written here; the reminder's last_fired_at and its
    // interval anchor stay as they were.
    if (!test) {
        auto state = core.lock_state();
        record_reminder_event(state->reminders, reminder.id, reminder.title, reminder.emoji, "shown",
                              app.clock().wall_now(), app.clock().time_zone());
    }
    track_analytics_event(app, "reminder_fired", std::nullopt,
                          json::Value{{"schedule", reminder.schedule.kind}, {"test", test},
                                      {"via", std::string(channel_name(*shown))}});
    core.request_save(store::StoreKey::reminders);
    push_library_state(app);
    return {};
}

}  // namespace tumbleby
