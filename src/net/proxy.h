// The proxy the person's environment names, read the way libcurl reads it for an https URL
// (every request of the client is one): `https_proxy`, then `HTTPS_PROXY`, then `all_proxy`,
// then `ALL_PROXY`; the hosts that go direct from `no_proxy`, then `NO_PROXY`. `http_proxy`
// serves plain-http URLs only, so it never applies here. An empty value counts as unset.
//
// Through a proxy the client cannot see the address the proxy finally connects to, so it
// resolves the target's name itself before every hop and refuses it when any of its addresses
// is restricted (a direct connection skips a restricted address and may use the next one).
// The client decides which hosts bypass the proxy itself and tells libcurl exactly that, so
// the address check always knows which kind of connection opens.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tumbleby::net {

struct ProxySettings {
    std::string url;       // "http://proxy.example:3128"; empty: connect directly
    std::string no_proxy;  // "example.org,.internal,10.1.2.3"
    bool operator==(const ProxySettings&) const = default;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

ProxySettings proxy_from_environment(const EnvironmentLookup& lookup);
ProxySettings proxy_from_environment();  // the process's own environment

// libcurl's no_proxy matching: "*" alone bypasses for every host; otherwise entries separated
// by commas or spaces, a leading "." ignored, letter case ignored; a host matches an entry
// equal to it or one it ends in after a ".". An address literal matches only the same literal
// ("[::1]" and "::1" alike); address ranges ("10.0.0.0/8") are not read and match nothing.
bool bypasses_proxy(std::string_view host, std::string_view no_proxy);

}  // namespace tumbleby::net
