// WHATWG URLs: parsing absolute URLs and references against a base, the URL record, and its
// serialisation. Every link, setting, deep link, redirect target and origin the program checks
// goes through this one parser, so they all agree with what a browser would make of the text.
//
//   auto url = url::parse("  HTTPS://Example.COM \n");       // Result<Url>
//   url->href();                                              // "https://example.com/"
//   url::parse("../b?q", *url)->href();                       // "https://example.com/b?q"
//   url->host_record()->kind == url::HostKind::domain;
//
// Input is UTF-8; a byte sequence that is not valid UTF-8 is read as U+FFFD, as a browser
// does when it decodes the text. Failure is a value: the Result carries a short reason.
#pragma once

#include "base/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::url {

enum class HostKind {
    domain,  // an ASCII domain after IDNA processing, lower case (special schemes only)
    ipv4,    // `ipv4` holds the address
    ipv6,    // `ipv6` holds the address
    opaque,  // a non-special scheme's host, percent-encoded, case kept
    empty,   // "file:///x" and "sc:///x": a host that is the empty string
};

struct Host {
    HostKind kind = HostKind::empty;
    std::string name;                      // domain or opaque host; empty otherwise
    std::uint32_t ipv4 = 0;                // host byte order: 127.0.0.1 is 0x7F000001
    std::array<std::uint8_t, 16> ipv6{};   // network byte order

    // "example.com", "127.0.0.1", "[::1]", "" for the empty host.
    std::string serialize() const;

    friend bool operator==(const Host&, const Host&) = default;
};

class Url {
public:
    // The serialisation and the getters of the URL API, with the API's spelling: "" for an
    // absent part, and search and hash with their "?" and "#" (empty when the part is empty).
    std::string href() const;
    std::string protocol() const;          // "https:"
    const std::string& username() const { return parts.username; }
    const std::string& password() const { return parts.password; }
    std::string host() const;              // hostname and ":port" when there is a port
    std::string hostname() const;
    std::string port() const;              // "" when absent or the scheme's default
    std::string pathname() const;
    std::string search() const;
    std::string hash() const;
    std::string origin() const;            // "https://example.com:8443" or "null"

    // The record itself, for checks that must not go through text.
    const std::string& scheme() const { return parts.scheme; }  // lower case, without ":"
    bool is_special() const;
    const std::optional<Host>& host_record() const { return parts.host; }
    std::optional<std::uint16_t> port_number() const { return parts.port; }
    // The port, or the scheme's default when none is written (443 for https).
    std::optional<std::uint16_t> effective_port() const;
    bool has_credentials() const { return !parts.username.empty() || !parts.password.empty(); }
    bool has_opaque_path() const { return parts.opaque_path; }
    const std::vector<std::string>& path_segments() const { return parts.path; }
    const std::optional<std::string>& query() const { return parts.query; }
    const std::optional<std::string>& fragment() const { return parts.fragment; }

    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

private:
    friend class Parser;

    struct Parts {
        std::string scheme;
        std::string username;
        std::string password;
        std::optional<Host> host;
        std::optional<std::uint16_t> port;
        bool opaque_path = false;          // then `path` holds exactly one entry
        std::vector<std::string> path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    Parts parts;
};

// Parses `input` as an absolute URL ("example.com" fails: it has no scheme).
Result<Url> parse(std::string_view input);

// Parses `input` as a reference against `base` ("../x", "?q", "//host/p" or an absolute URL).
Result<Url> parse(std::string_view input, const Url& base);

// The host parser on its own: `opaque` for hosts of non-special schemes. Used for host texts
// that arrive without a URL around them.
Result<Host> parse_host(std::string_view input, bool opaque = false);

// "http", "https", "ws", "wss", "ftp" and "file".
bool is_special_scheme(std::string_view scheme);

// 80, 443, 80, 443, 21; nothing for "file" and for every other scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace tumbleby::url
