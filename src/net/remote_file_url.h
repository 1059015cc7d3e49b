// Where remote files may come from, and when a download may carry the account token. Shared by
// the remote file cache, the wallpaper download and the client's callers.
#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace tumbleby::net {

// Hosts are lower case. A host matches a domain when it is the domain or ends with "." and it.
struct RemoteFileHosts {
    std::string web_domain;  // the product's web site, and its subdomains
    std::string gif_domain;  // the GIF service, and its subdomains
    std::string api_host;    // the built-in API base's host, exactly
};

// The hosts of the program's build settings (service_config.h).
RemoteFileHosts built_in_remote_file_hosts();

bool is_allowed_remote_host(std::string_view lower_case_host, const RemoteFileHosts& hosts);

// Nothing when `url_text` is an https URL without user information on an allowed host; else
// "Invalid file URL", "Files can only be downloaded over https" or
// "Files from <host> can't be added".
Status check_remote_file_url(std::string_view url_text, const RemoteFileHosts& hosts);

// Whether a request for `url_text` may carry the token that belongs to `api_base`: the URL is
// an allowed remote file URL and has the base's scheme, host and port.
bool same_origin(std::string_view url_text, std::string_view api_base, const RemoteFileHosts& hosts);

}  // namespace tumbleby::net
