// Whether and how the social requests may be made, whose the social state is, and the small
// shared rules of the social features (ids, language, request headers).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "net/message.h"

namespace tumbleby::pals {

// The API base and the account token, copied under the state lock.
struct SocialSession {
    std::string api_base;
    std::string token;
    bool operator==(const SocialSession&) const = default;
};

// None for an anonymous account, an account without a token, or the flag `social_enabled`
// set to false.
std::optional<SocialSession> social_session(const CoreState& state);
std::optional<SocialSession> social_session(Core& core);

// The account's user id, else its token; none for an anonymous account or one without a token.
std::optional<std::string> account_identity(const CoreState& state);
std::optional<std::string> account_identity(Core& core);

// 1 to 64 bytes, each an ASCII letter, digit, "_" or "-".
bool is_valid_id(std::string_view id);

// English only when the locale is exactly "en".
bool is_english(const CoreState& state);

// A request to the social endpoints: the bearer token and the application version.
net::Request social_request(net::Request request, const SocialSession& session, const std::string& app_version);

}  // namespace tumbleby::pals
