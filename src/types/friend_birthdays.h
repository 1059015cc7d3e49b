// Friends whose birthday is today, as the last friends-list fetch found them; in memory only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"

namespace tumbleby {

struct FriendBirthday {
    std::string id;
    std::string name;  // may be empty
    bool operator==(const FriendBirthday&) const = default;
};

struct FriendBirthdayState {
    std::vector<FriendBirthday> friends;  // at most 20, in the service's order
    std::string friends_day;              // "%Y-%m-%d" of the fetch; empty until one succeeded
    std::optional<std::string> friends_user;
    std::optional<MonoTime> last_fetch;
    std::optional<MonoTime> last_prompt;
    bool fetching = false;
};

}  // namespace tumbleby
