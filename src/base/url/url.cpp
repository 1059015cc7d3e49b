/*
 * Turns a parsed URL record back into text, whole or by component. The stored strings are copied
 * as they are, with no encoding here, so they must already be in serialised form. The full
 * serialisation and the path getter share one path writer, and the origin builds on the host
 * getter, or parses again for blob URLs.
 */
#include "base/url/url.h"

#include <fmt/format.h>

namespace tumbleby::url {
namespace {

// An opaque path must hold its one entry, as front() on an empty vector is undefined. Otherwise
// each segment gets a leading slash: {"a", ""} gives "/a/", and no segments give nothing.
void append_path(std::string& out, const std::vector<std::string>& path, bool opaque) {
    if (opaque) {
        out += path.front();
        return;
    }
    for (const std::string& segment : path) {
        out += '/';
        out += segment;
    }
}

}  // namespace

bool Url::is_special() const { return is_special_scheme(parts.scheme); }

std::optional<std::uint16_t> Url::effective_port() const {
    return parts.port ? parts.port : default_port(parts.scheme);
}

std::string Url::href() const {
    std::string out;
    out.reserve(parts.scheme.size() + parts.username.size() + parts.password.size() + 32);
    out += parts.scheme;
    out += ':';
    if (parts.host) {
        out += "//";
        if (has_credentials()) {
            out += parts.username;
            // A password without a username still needs its colon, giving ":pw@".
            if (!parts.password.empty()) {
                out += ':';
                out += parts.password;
            }
            out += '@';
        }
        out += parts.host->serialize();
        if (parts.port) fmt::format_to(std::back_inserter(out), ":{}", *parts.port);
    } else if (!parts.opaque_path && parts.path.size() > 1 && parts.path.front().empty()) {
        // Without a host, a path that starts with an empty segment would read back as an
        // authority ("//x"); "/." keeps it a path.
        out += "/.";
    }
    append_path(out, parts.path, parts.opaque_path);
    if (parts.query) {
        out += '?';
        out += *parts.query;
    }
    if (parts.fragment) {
        out += '#';
        out += *parts.fragment;
    }
    return out;
}

std::string Url::protocol() const { return parts.scheme + ":"; }

std::string Url::host() const {
    if (!parts.host) return {};
    std::string out = parts.host->serialize();
    if (parts.port) fmt::format_to(std::back_inserter(out), ":{}", *parts.port);
    return out;
}

std::string Url::hostname() const { return parts.host ? parts.host->serialize() : std::string(); }

std::string Url::port() const { return parts.port ? std::to_string(*parts.port) : std::string(); }

std::string Url::pathname() const {
    std::string out;
    append_path(out, parts.path, parts.opaque_path);
    return out;
}

std::string Url::search() const {
    return parts.query && !parts.query->empty() ? "?" + *parts.query : std::string();
}

std::string Url::hash() const {
    return parts.fragment && !parts.fragment->empty() ? "#" + *parts.fragment : std::string();
}

std::string Url::origin() const {
    const std::string& scheme = parts.scheme;
    if (scheme == "blob") {
        // A blob URL's origin is that of the http(s) URL it was made from.
        auto inner = parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
        // host() adds the port only when the record holds one, and leaves credentials out.
        return scheme + "://" + host();
    }
    return "null";
}

}  // namespace tumbleby::url
