/*
 * Turns environment variables into proxy settings and decides, host by host, whether a request
 * goes around the proxy. Host and list entries pass through the same bracket stripping and lower
 * casing before they are compared, so both sides have one form. Nothing is remembered between
 * calls: the environment is read anew each time, through a lookup that the caller can replace.
 */
#include "net/proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "net/ip_address.h"

namespace tumbleby::net {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string without_brackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return lower(host);
}

std::optional<std::string> first_set(const EnvironmentLookup& lookup, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto value = lookup(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

ProxySettings proxy_from_environment(const EnvironmentLookup& lookup) {
    ProxySettings settings;
    settings.url = first_set(lookup, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}).value_or("");
    settings.no_proxy = first_set(lookup, {"no_proxy", "NO_PROXY"}).value_or("");
    return settings;
}

ProxySettings proxy_from_environment() {
    return proxy_from_environment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

bool bypasses_proxy(std::string_view host, std::string_view no_proxy) {
    std::string name = without_brackets(host);
    while (!name.empty() && name.back() == '.') name.pop_back();
    // A host made only of dots ends up empty here and does not bypass, not even for "*".
    if (name.empty()) return false;
    std::string_view all = no_proxy;
    while (!all.empty() && all.front() == ' ') all.remove_prefix(1);
    while (!all.empty() && all.back() == ' ') all.remove_suffix(1);
    if (all == "*") return true;
    const bool address = parse_ip_address(name).has_value();
    std::size_t start = 0;
    while (start < no_proxy.size()) {
        // Without a further separator find_first_of gives npos, which min turns into the end of
        // the list. In "a.org, b.org" the comma and the space each end an entry, and the empty one
        // between them is skipped below.
        const std::size_t end = std::min(no_proxy.find_first_of(", ", start), no_proxy.size());
        std::string entry = without_brackets(no_proxy.substr(start, end - start));
        start = end + 1;
        while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == '.') entry.pop_back();
        if (entry.empty()) continue;
        if (name == entry) return true;
        // Suffixes mean nothing in an address: without this the entry "2.3" would match 10.1.2.3.
        if (address) continue;
        if (name.size() > entry.size() && name.ends_with(entry) && name[name.size() - entry.size() - 1] == '.') return true;
    }
    return false;
}

}  // namespace tumbleby::net
