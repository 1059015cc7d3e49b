// Binary IP addresses and the ranges the client never connects to. Every redirect target
// written as an address literal and every address a connection is about to be opened to
// passes through `is_restricted_ip`, so a public name that resolves to a private address is
// refused as firmly as the private literal itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace tumbleby::net {

using Ipv6Bytes = std::array<std::uint8_t, 16>;  // network byte order

struct IpAddress {
    enum class Family { ipv4, ipv6 };
    Family family = Family::ipv4;
    std::uint32_t ipv4 = 0;  // host byte order: 10.0.0.1 is 0x0A000001
    Ipv6Bytes ipv6{};

    static IpAddress v4(std::uint32_t address) { return {Family::ipv4, address, {}}; }
    static IpAddress v6(const Ipv6Bytes& address) { return {Family::ipv6, 0, address}; }
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// This network, private, shared (carrier-grade NAT), loopback, link-local, the documentation
// ranges, multicast and the broadcast address.
bool is_restricted_ipv4(std::uint32_t address);

// ::, ::1, multicast, unique local and link-local; an IPv4 address carried inside an IPv6
// one (mapped ::ffff:a.b.c.d, compatible ::a.b.c.d, NAT64 64:ff9b::a.b.c.d, 6to4
// 2002:aabb:ccdd::) is judged by the IPv4 list, since a connection to it can reach that host.
bool is_restricted_ipv6(const Ipv6Bytes& address);

bool is_restricted_ip(const IpAddress& address);

// The IPv4 address an IPv6 address carries in one of the forms above, if any.
std::optional<std::uint32_t> embedded_ipv4(const Ipv6Bytes& address);

// "10.0.0.1", "fd00::1" or "[fd00::1]" (dotted-quad IPv4 only: no "0x7f.1" shorthands).
std::optional<IpAddress> parse_ip_address(std::string_view text);

// The address of an AF_INET or AF_INET6 socket address; nothing for other families.
std::optional<IpAddress> from_sockaddr(const sockaddr* address);

// "10.0.0.1", "fd00::1".
std::string to_string(const IpAddress& address);

}  // namespace tumbleby::net
