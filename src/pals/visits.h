// How an incoming pal message reaches the user: a character on screen presents it in a visit,
// or a system notification shows it; and the friend-request notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json/value.h"
#include "core/app.h"

namespace tumbleby::pals {

inline constexpr std::uint64_t kAwayAfterMs = 120000;

// What the desktop says about the user besides the state: read before the state lock is taken
// (the idle time asks the X server) or under it (the tick loop's last reading).
struct Presence {
    bool fullscreen_reported = false;  // the last environment reading found a fullscreen app
    std::uint64_t idle_ms = 0;
};

// Hidden by hand or automatically, another application fullscreen, a meeting or projecting,
// or idle for more than 120 s.
bool user_busy_or_away(const CoreState& state, const Presence& presence);
// The same with the desktop readings of `app`; the caller holds the state lock and passes the
// idle time it read before taking it.
bool user_busy_or_away(App& app, const CoreState& state, std::uint64_t idle_ms);

// True while the meeting or the projecting reason hides the characters: no social
// notification then.
bool social_notifications_held(const CoreState& state);

// Presents queued messages, oldest first, until the queue is empty or the oldest has to wait
// (the user is away, or the presenter's stage window is missing). Messages older than 1800 s
// are dropped; without any presenter a message becomes a notification. Safe to call from the
// inbox loop and the tick loop at once: a message goes out once.
void handle_pal_visit(App& app);

// The notification texts for one message; the title carries the sender's name as plain text.
struct NotificationText {
    std::string title;
    std::string body;
};
NotificationText pal_message_notification(const json::Value& message, bool english);
NotificationText friend_request_notification(bool english);

// Shows the notification for one message, unless a meeting or projecting holds it back.
void notify_pal_message(App& app, const json::Value& message);
void notify_friend_request(App& app);

}  // namespace tumbleby::pals
