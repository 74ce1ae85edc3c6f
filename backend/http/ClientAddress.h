#pragma once
// The address a request comes from, parsed: an IPv4 address mapped into IPv6 is its IPv4 address, and
// an IPv6 address has one spelling ("::FFFF:10.0.0.1" and "10.0.0.1" are one client, "2001:DB8:0::1"
// and "2001:db8::1" another). Behind a reverse proxy every connection comes from the proxy: from the
// proxy the operator names (--trusted-proxy), and from nobody else, the client is the last address of
// the X-Forwarded-For header, the one that proxy appended, with its port or without
// ("198.51.100.7:5555", "[2001:db8::7]:443" as some proxies send them), and the request came over
// HTTPS when its X-Forwarded-Proto header says so. A client may write anything in those headers, so
// they are believed of nobody but the named proxy.

#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

struct ClientAddress {
    std::string text; // "203.0.113.7", "2001:db8::1"
    // What the login limits count by: the IPv4 address, or the /64 network of an IPv6 one
    // ("2001:db8:0:1::/64"), the block one customer gets and an attacker has addresses to spare in.
    std::string network;
};

// The address `text` holds, blanks around it ignored; none when it holds no address.
std::optional<ClientAddress> parseClientAddress(std::string_view text);

// The client of a connection from `peer` with the X-Forwarded-For header `forwardedFor` (the last
// one sent, or empty). trustedProxy: the proxy whose header is believed, or none. A header of the
// trusted proxy whose last entry is not an address leaves the proxy's own address.
ClientAddress clientAddress(std::string_view peer, std::string_view forwardedFor,
                            const std::optional<ClientAddress>& trustedProxy);

// Whether the trusted proxy says that the request reached it over HTTPS: the last entry of its
// X-Forwarded-Proto header (`forwardedProto`, the last one sent) is "https".
bool forwardedOverHttps(std::string_view peer, std::string_view forwardedProto,
                        const std::optional<ClientAddress>& trustedProxy);

} // namespace zalt::backend
