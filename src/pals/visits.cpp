/*
 * Delivers queued pal messages, either as a visit by a character on a stage window or as a desktop
 * notification, and composes the notification texts. handle_pal_visit works from the front of the
 * queue in the shared pals state: it copies a message, decides under the state lock what can be
 * done with it, and removes it only once that is settled. While the user is busy the queue is left
 * alone, so a later call must resume it. Notifications have a narrower rule of their own, checked
 * just before they are shown.
 */
#include "pals/visits.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/log.h"
#include "base/text.h"
#include "pals/status.h"
#include "reminders/present.h"
#include "stage/stage_table.h"
#include "stage/host_queries.h"

namespace tumbleby::pals {

namespace {

// Measured on the monotonic clock, so changing the wall clock does not age a message. At exactly
// 1800 s it is still delivered.
constexpr auto kVisitMaxAge = std::chrono::seconds{1800};
constexpr size_t kTitleChars = 80;
constexpr size_t kBodyChars = 200;

bool has_reason(const AutoHideState& state, AutoHideReason reason) {
    return std::ranges::find(state.active, reason) != state.active.end();
}

struct Phrase {
    std::string_view key;
    std::string_view emoji;
    std::string_view english;
    std::string_view turkish;
};

// Searched from the front by key, so the order of rows is free but keys must be unique. The size
// must match the rows: with too few, the rest would have empty keys, which an empty `phrase` would
// match.
constexpr std::array<Phrase, 21> kPhrases = {{
    {"meeting", "📅", "Meeting time — join us!", "Toplantı var, gel!"},
    {"meeting_started", "⏰", "The meeting’s started — where are you?", "Toplantı başladı, neredesin?"},
    {"busy", "🎧", "Busy right now, talk later.", "Şu an meşgulüm, sonra konuşalım."},
    {"brb", "⏳", "Back in five.", "Beş dakikaya dönüyorum."},
    {"call_me", "📞", "Call me when you’re free?", "Müsait olunca arar mısın?"},
    {"on_my_way", "🏃", "On my way!", "Geliyorum!"},
    {"done", "✅", "All done — sorted!", "Tamamdır, hallettim!"},
    {"need_help", "🙋", "Got a sec? I could use a hand.", "Bir bakabilir misin? Yardımın lazım."},
    {"coffee", "☕", "Coffee break?", "Kahveye çıkalım mı?"},
    {"tea", "🍵", "Tea break? The pot’s ready.", "Çay molası? Demlik hazır."},
    {"lunch", "🍽️", "Lunch?", "Öğle yemeğine çıkalım mı?"},
    {"walk_break", "🚶", "Fancy a quick walk outside?", "Biraz yürüyüp hava alalım mı?"},
    {"home_time", "🏠", "Work’s done — home time!", "Mesai bitti, eve!"},
    {"thanks", "🙏", "Thanks so much!", "Çok teşekkürler!"},
    {"well_done", "👏", "Great work — well done!", "Eline sağlık, harika olmuş!"},
    {"good_luck", "🍀", "Hope it goes smoothly!", "Kolay gelsin!"},
    {"congrats", "🎉", "Congrats — so happy for you!", "Tebrikler, çok sevindim!"},
    {"get_well", "🌷", "Get well soon!", "Geçmiş olsun!"},
    {"good_morning", "☀️", "Good morning!", "Günaydın!"},
    {"good_night", "🌙", "Good night — see you tomorrow!", "İyi geceler, yarın görüşürüz!"},
    {"miss_you", "💛", "Miss you!", "Seni özledim!"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kEmotes = {{
    {"wave", "👋"},
    {"heart", "❤️"},
    {"laugh", "😂"},
    {"coffee", "☕"},
    {"party", "🎉"},
    {"hug", "🤗"},
    {"thumbs", "👍"},
    {"wow", "😮"},
}};

std::optional<std::string> text_member(const json::Value& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(std::string(key));
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A display name made only of white space is passed over, but an accepted one is returned
// untrimmed. With {"displayName":"  ","username":"ada"} the result is "ada".
std::string sender_name(const json::Value& message) {
    const json::Value from = message.is_object() && message.contains("from") ? message["from"] : json::Value();
    if (auto name = text_member(from, "displayName"); name && !trim_white_space(*name).empty()) return *name;
    if (auto name = text_member(from, "username")) return *name;
    return "Tumbleby";
}

// Has a text for whatever arrives: unknown emotes and phrases get a general one, and a missing or
// unknown kind reads as a nudge. The phrase "tea" in English becomes "🍵 Tea break? The pot’s
// ready."
std::string message_body(const json::Value& message, bool english) {
    const std::string kind = text_member(message, "kind").value_or("");
    if (kind == "birthday") return english ? "Wishes you a happy birthday! 🎂" : "Doğum gününü kutluyor! 🎂";
    if (kind == "emote") {
        const std::string emote = text_member(message, "emote").value_or("");
        for (const auto& [key, glyph] : kEmotes) {
            if (key == emote) return std::string(glyph);
        }
        return "✨";
    }
    if (kind == "phrase") {
        const auto phrase = text_member(message, "phrase");
        for (const auto& row : kPhrases) {
            if (phrase && row.key == *phrase) {
                return std::string(row.emoji) + " " + std::string(english ? row.english : row.turkish);
            }
        }
        return english ? "💬 Sent you a quick message." : "💬 Sana hazır bir mesaj gönderdi.";
    }
    return english ? "Nudged you! 📳" : "Seni titretti! 📳";
}

// Without a notifier nothing happens, and a failure is only logged; callers are not told of
// either.
void show_notification(App& app, const NotificationText& text) {
    if (app.desktop().notifier == nullptr) return;
    if (auto shown = app.desktop().notifier->notify(text.title, text.body); !shown) {
        log("notification failed: {}", shown.error());
    }
}

// Takes the message with this sequence number out of the queue; false when another caller
// took it first.
bool take_queued(Core& core, std::uint64_t seq) {
    auto pals = core.lock_pals_state();
    const auto found = std::ranges::find(pals->queue, seq, &QueuedPalMessage::seq);
    if (found == pals->queue.end()) return false;
    pals->queue.erase(found);
    return true;
}

}  // namespace

// Any one condition is enough. Being idle for exactly `kAwayAfterMs` does not yet count as away.
bool user_busy_or_away(const CoreState& state, const Presence& presence) {
    return state.manual_hidden || state.auto_hidden || presence.fullscreen_reported ||
           social_notifications_held(state) || presence.idle_ms > kAwayAfterMs;
}

bool user_busy_or_away(App& app, const CoreState& state, std::uint64_t idle_ms) {
    Presence presence{.idle_ms = idle_ms};
    presence.fullscreen_reported = stage::fullscreen_app_reported(app, state);
    return user_busy_or_away(state, presence);
}

// Narrower than user_busy_or_away: a hidden character or an idle user does not hold notifications
// back, only these two reasons do.
bool social_notifications_held(const CoreState& state) {
    return has_reason(state.auto_hide, AutoHideReason::meeting) || has_reason(state.auto_hide, AutoHideReason::projecting);
}

// Each round ends by returning, by dropping or delivering one message, or by finding that another
// caller took it. The pals lock is released before the state lock is taken.
void handle_pal_visit(App& app) {
    Core& core = core_state(app);
    for (;;) {
        std::optional<QueuedPalMessage> oldest;
        {
            auto pals = core.lock_pals_state();
            if (pals->queue.empty()) return;
            oldest = pals->queue.front();
        }
        // Checked before the busy test, so expired messages leave the queue even while the user is
        // away.
        if (app.clock().monotonic_now() - oldest->received > kVisitMaxAge) {
            take_queued(core, oldest->seq);
            continue;
        }
        const std::uint64_t idle = stage::idle_millis(app);
        std::optional<OverlayInstance> presenter;
        std::optional<std::string> label;
        bool sound = false;
        {
            auto state = core.lock_state();
            // Returns with the message still queued, so it keeps its place and its age counts on.
            if (user_busy_or_away(app, *state, idle)) return;
            presenter = pick_presenting_overlay(state->overlays.overlays, stage::is_decor_slug);
            if (presenter) {
                label = stage::presenting_stage(app, presenter->display_id, presenter->always_on_top);
                // A character exists but has no stage to appear on at the moment; the message
                // waits instead of becoming a notification.
                if (!label) return;
                sound = state->settings.pals_sound;
            }
        }
        // The queue was unlocked while deciding, so another caller may have taken this message.
        // Whoever removes its sequence number delivers it; the loser moves on to the next one,
        // which prevents a double visit.
        if (!take_queued(core, oldest->seq)) continue;
        if (!presenter) {
            notify_pal_message(app, oldest->message);
            continue;
        }
        const json::Value payload{{"message", oldest->message}, {"overlayId", presenter->id}, {"sound", sound}};
        app.emit(*label, kVisitEvent, payload.dump());
    }
}

// The cut comes after the "💬 " is added, so the prefix counts towards the title's 80 characters.
NotificationText pal_message_notification(const json::Value& message, bool english) {
    const std::string title = "💬 " + sender_name(message);
    const std::string body = message_body(message, english);
    return {std::string(cut_to_chars(title, kTitleChars)), std::string(cut_to_chars(body, kBodyChars))};
}

NotificationText friend_request_notification(bool english) {
    if (english) return {"🤝 New friend request", "Accept it in Tumbleby → Pals."};
    return {"🤝 Yeni arkadaşlık isteği", "Tumbleby → Arkadaşlar bölümünden kabul edebilirsin."};
}

// A held notification is dropped, not kept for later. The block ends the state lock before the
// notifier is called.
void notify_pal_message(App& app, const json::Value& message) {
    bool english = false;
    {
        auto state = core_state(app).lock_state();
        if (social_notifications_held(*state)) return;
        english = state->settings.locale == "en";
    }
    show_notification(app, pal_message_notification(message, english));
}

void notify_friend_request(App& app) {
    bool english = false;
    {
        auto state = core_state(app).lock_state();
        if (social_notifications_held(*state)) return;
        english = state->settings.locale == "en";
    }
    show_notification(app, friend_request_notification(english));
}

}  // namespace tumbleby::pals
