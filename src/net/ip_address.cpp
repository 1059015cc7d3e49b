/*
 * Turns text and socket addresses into IpAddress values, back into text, and decides which of them
 * are restricted. parse_ip_address and from_sockaddr convert IPv4 to host byte order, which the
 * range table relies on, while IPv6 stays as 16 network-order bytes. is_restricted_ip picks the
 * check by family, and an IPv6 address that carries an IPv4 one ends up in the IPv4 check. Nothing
 * here keeps state.
 */
#include "net/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace tumbleby::net {
namespace {

struct Range4 {
    std::uint32_t network;
    int prefix;
};

// Each part is widened before the shift, since 224 << 24 does not fit a signed int.
constexpr std::uint32_t ipv4(int a, int b, int c, int d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
}

// Each network must have its host bits zero, or in_range can never match it.
constexpr Range4 kRestrictedIpv4[] = {
    {ipv4(0, 0, 0, 0), 8},        {ipv4(10, 0, 0, 0), 8},      {ipv4(100, 64, 0, 0), 10},
    {ipv4(127, 0, 0, 0), 8},      {ipv4(169, 254, 0, 0), 16},  {ipv4(172, 16, 0, 0), 12},
    {ipv4(192, 0, 2, 0), 24},     {ipv4(192, 168, 0, 0), 16},  {ipv4(198, 18, 0, 0), 15},
    {ipv4(198, 51, 100, 0), 24},  {ipv4(203, 0, 113, 0), 24},  {ipv4(224, 0, 0, 0), 4},
    {ipv4(240, 0, 0, 0), 4},  // reserved, with the broadcast address
};

bool in_range(std::uint32_t address, const Range4& range) {
    const std::uint32_t mask = range.prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - range.prefix);
    return (address & mask) == range.network;
}

// The prefix may hold at most 16 bytes, as its length alone bounds the read.
bool has_prefix(const Ipv6Bytes& address, std::initializer_list<std::uint8_t> prefix) {
    return std::equal(prefix.begin(), prefix.end(), address.begin());
}

std::uint32_t read_ipv4(const Ipv6Bytes& address, std::size_t offset) {
    return (std::uint32_t(address[offset]) << 24) | (std::uint32_t(address[offset + 1]) << 16) |
           (std::uint32_t(address[offset + 2]) << 8) | std::uint32_t(address[offset + 3]);
}

}  // namespace

bool is_restricted_ipv4(std::uint32_t address) {
    for (const auto& range : kRestrictedIpv4) {
        if (in_range(address, range)) return true;
    }
    return false;
}

std::optional<std::uint32_t> embedded_ipv4(const Ipv6Bytes& address) {
    // ::ffff:a.b.c.d and ::a.b.c.d
    if (has_prefix(address, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}) ||
        has_prefix(address, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) {
        return read_ipv4(address, 12);
    }
    // 64:ff9b::a.b.c.d
    if (has_prefix(address, {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0})) return read_ipv4(address, 12);
    // 2002:aabb:ccdd::/48
    if (has_prefix(address, {0x20, 0x02})) return read_ipv4(address, 2);
    return std::nullopt;
}

bool is_restricted_ipv6(const Ipv6Bytes& address) {
    if (const auto inner = embedded_ipv4(address)) return is_restricted_ipv4(*inner);
    if (address[0] == 0xff) return true;                          // ff00::/8
    if ((address[0] & 0xfe) == 0xfc) return true;                 // fc00::/7
    if (address[0] == 0xfe && (address[1] & 0xc0) == 0x80) return true;  // fe80::/10
    if (address[0] == 0xfe && (address[1] & 0xc0) == 0xc0) return true;  // fec0::/10, site-local
    return false;
}

bool is_restricted_ip(const IpAddress& address) {
    return address.family == IpAddress::Family::ipv4 ? is_restricted_ipv4(address.ipv4)
                                                     : is_restricted_ipv6(address.ipv6);
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
        if (text.find(':') == std::string_view::npos) return std::nullopt;
    }
    // INET6_ADDRSTRLEN counts the terminating null, so text of that length cannot be an address.
    if (text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a null-terminated string, which a string_view does not promise.
    const std::string copy(text);
    in_addr v4{};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) return IpAddress::v4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        Ipv6Bytes bytes;
        std::memcpy(bytes.data(), &v6, bytes.size());
        return IpAddress::v6(bytes);
    }
    return std::nullopt;
}

// The caller must supply a full structure for the family it names, since that many bytes are
// copied; port and scope are dropped.
std::optional<IpAddress> from_sockaddr(const sockaddr* address) {
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        return IpAddress::v4(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        Ipv6Bytes bytes;
        std::memcpy(bytes.data(), &v6.sin6_addr, bytes.size());
        return IpAddress::v6(bytes);
    }
    return std::nullopt;
}

std::string to_string(const IpAddress& address) {
    // Sized for the longest IPv6 text, so IPv4 fits as well.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.family == IpAddress::Family::ipv4) {
        const in_addr v4{htonl(address.ipv4)};
        inet_ntop(AF_INET, &v4, text, sizeof text);
    } else {
        in6_addr v6{};
        std::memcpy(&v6, address.ipv6.data(), address.ipv6.size());
        inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

}  // namespace tumbleby::net
