/*
 * Decides whether the next hop of a redirect chain may be requested. The length of the chain is
 * checked first, then the target's scheme and host. A domain is judged by its name alone, since
 * nothing is resolved here.
 */
#include "net/redirect.h"

#include "net/ip_address.h"

namespace tumbleby::net {

Status redirect_policy(const std::vector<std::string>& chain, const url::Url& target) {
    // The chain includes the first URL, so a length of 4 means three redirects were followed and a
    // fourth may be. At 5 the limit is used up and the next one is refused.
    if (chain.size() > kMaxRedirects) return make_error(std::string(kTooManyRedirects));
    if (!is_allowed_redirect_target(target)) return make_error(std::string(kDisallowedRedirect));
    return {};
}

bool is_allowed_redirect_target(const url::Url& target) {
    if (target.scheme() != "https") return false;
    const auto& host = target.host_record();
    if (!host) return false;
    switch (host->kind) {
        case url::HostKind::domain: {
            std::string_view name = host->name;  // already lower case
            while (!name.empty() && name.back() == '.') name.remove_suffix(1);
            if (name == "localhost" || name.ends_with(".localhost")) return false;
            // A single label such as "printer" usually names a machine on the local network.
            return name.find('.') != std::string_view::npos;
        }
        case url::HostKind::ipv4:
            return !is_restricted_ipv4(host->ipv4);
        case url::HostKind::ipv6:
            return !is_restricted_ipv6(host->ipv6);
        case url::HostKind::opaque:
        case url::HostKind::empty:
            return false;
    }
    return false;
}

bool is_allowed_redirect_target(std::string_view target) {
    const auto parsed = url::parse(target);
    return parsed.ok() && is_allowed_redirect_target(*parsed);
}

bool same_origin(const url::Url& a, const url::Url& b) {
    return a.scheme() == b.scheme() && a.host_record() == b.host_record() &&
           a.effective_port() == b.effective_port();
}

}  // namespace tumbleby::net
