// Which redirects the client follows. The client never lets the HTTP library follow one by
// itself: every hop comes back here first.
#pragma once

#include "base/result.h"
#include "base/url/url.h"

#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::net {

inline constexpr std::size_t kMaxRedirects = 4;
inline constexpr std::string_view kTooManyRedirects = "too many redirects";
inline constexpr std::string_view kDisallowedRedirect = "redirect to a disallowed address";

// `chain`: every URL already requested in this exchange, the first one included.
Status redirect_policy(const std::vector<std::string>& chain, const url::Url& target);

// https only; a domain must have a dot and must not be or end in "localhost" (trailing dots
// and letter case ignored); an address literal must not be restricted.
bool is_allowed_redirect_target(const url::Url& target);
bool is_allowed_redirect_target(std::string_view target);

// Scheme, host and port (the scheme's default when none is written) are equal.
bool same_origin(const url::Url& a, const url::Url& b);

}  // namespace tumbleby::net
