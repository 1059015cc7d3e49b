// Friends' birthdays: the friends list fetched once a day, a character's prompt when a friend
// has a birthday today (at most one every 90 s, each friend once a day), and the wish sent as
// a pal message when the user accepts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json/value.h"
#include "core/app.h"

namespace tumbleby::pals {

inline constexpr size_t kFriendBirthdaysLimit = 20;
inline constexpr size_t kRemindedLimit = 200;

// One entry of the friends list as a friend whose birthday is `today`, or none: entries
// already wished, without a valid birthday or id, or with another birthday are skipped.
std::optional<FriendBirthday> parse_friend(const json::Value& entry, const CivilTime& today);
// The first 20 friends of the list whose birthday is today, in the list's order.
std::vector<FriendBirthday> parse_friends(const json::Value& friends, const CivilTime& today);

// "It's Zeba's birthday today! Want to celebrate?", and the Turkish form with the possessive
// suffix that follows the name's last vowel ("Bugün Zeba'nın doğum günü! …").
std::string birthday_prompt_text(std::string_view name, bool turkish);

// The tick loop's step: from 60 s after the start and while `palsOnScreen` is on, fetches the
// list when the day or the account changed (900 s apart at least) and prompts the next friend.
void friend_birthdays_step(App& app);

// GET /api/v1/social; on success keeps today's birthdays for `day` and `user_id`. Blocks on the
// request (15 s at most).
void fetch_friend_birthdays(App& app, const std::string& day, const std::optional<std::string>& user_id);

// The friend leaves today's list and is not prompted again today; birthday.json is saved.
void mark_friend_wished(App& app, const std::string& friend_id);

// Sends {"to": friend, "kind": "birthday"}; a failure is logged.
void send_birthday_wish(App& app, const std::string& friend_id);

// The prompt's "Celebrate" answer: marks the friend and sends the wish in a task of its own.
void accept_birthday_prompt(App& app, const std::string& friend_id);

}  // namespace tumbleby::pals
