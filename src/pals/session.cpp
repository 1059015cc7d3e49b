/*
 * Derives from the core state what a social request needs and whose social data is held, and
 * attaches the credentials to a request. The overloads taking `Core` lock the state just long
 * enough to copy the answer out.
 */
#include "pals/session.h"

#include <algorithm>

#include "features/flags.h"
#include "net/endpoints.h"

namespace tumbleby::pals {

std::optional<SocialSession> social_session(const CoreState& state) {
    if (state.account.is_anonymous) return std::nullopt;
    if (!features::flag_on(state.flags, "social_enabled")) return std::nullopt;
    if (!state.account.token) return std::nullopt;
    return SocialSession{state.settings.api_base_url, *state.account.token};
}

// The temporary lock lasts until the end of the full expression, so the strings are copied before
// it is released.
std::optional<SocialSession> social_session(Core& core) { return social_session(*core.lock_state()); }

// Does not depend on `social_enabled`, unlike social_session. Without a user id, a new token
// counts as a new identity.
std::optional<std::string> account_identity(const CoreState& state) {
    const AccountState& account = state.account;
    if (account.is_anonymous || !account.token) return std::nullopt;
    if (account.user_id) return *account.user_id;
    return *account.token;
}

std::optional<std::string> account_identity(Core& core) { return account_identity(*core.lock_state()); }

bool is_valid_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool is_english(const CoreState& state) { return state.settings.locale == "en"; }

net::Request social_request(net::Request request, const SocialSession& session, const std::string& app_version) {
    net::bearer_auth_header(request, session.token);
    request.header(std::string(net::kAppVersionHeader), app_version);
    return request;
}

}  // namespace tumbleby::pals
