/*
 * Checks a file URL against the hosts that downloads may come from and, more strictly, whether a
 * request for it may carry the account token. The token check builds on the download check and
 * adds an equal origin with the API base. Hosts are compared in the parsed URL's serialized form,
 * not as the caller typed them.
 */
#include "net/remote_file_url.h"

#include "base/url/url.h"
#include "net/redirect.h"
#include "net/service_config.h"

namespace tumbleby::net {
namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    return text;
}

bool is_domain_or_subdomain(std::string_view host, std::string_view domain) {
    // An empty domain would otherwise equal an empty host and match every host that ends in a dot.
    if (domain.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

RemoteFileHosts built_in_remote_file_hosts() {
    return {std::string(built_in_web_domain()), std::string(built_in_gif_domain()),
            std::string(built_in_api_host())};
}

bool is_allowed_remote_host(std::string_view host, const RemoteFileHosts& hosts) {
    // The empty test matters because a URL without a host arrives here as an empty string.
    return is_domain_or_subdomain(host, hosts.web_domain) || is_domain_or_subdomain(host, hosts.gif_domain) ||
           (!hosts.api_host.empty() && host == hosts.api_host);
}

Status check_remote_file_url(std::string_view url_text, const RemoteFileHosts& hosts) {
    const auto url = url::parse(trim(url_text));
    if (!url.ok()) return make_error("Invalid file URL");
    if (url->scheme() != "https") return make_error("Files can only be downloaded over https");
    if (url->has_credentials()) return make_error("Invalid file URL");
    const std::string host = url->host_record() ? url->host_record()->serialize() : std::string();
    if (!is_allowed_remote_host(host, hosts)) return make_error("Files from " + host + " can't be added");
    return {};
}

bool same_origin(std::string_view url_text, std::string_view api_base, const RemoteFileHosts& hosts) {
    const auto first = url::parse(url_text);
    const auto second = url::parse(api_base);
    if (!first.ok() || !second.ok()) return false;
    if (!check_remote_file_url(url_text, hosts).ok()) return false;
    // The arguments are parsed URLs, so this picks the overload that compares origins and does not
    // call itself.
    return same_origin(*first, *second);
}

}  // namespace tumbleby::net
