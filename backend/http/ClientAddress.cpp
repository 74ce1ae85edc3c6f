#include "http/ClientAddress.h"

#include "session/Request.h"

#include <boost/asio/ip/address.hpp>

namespace zalt::backend {

namespace ip = boost::asio::ip;

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string networkOf(const ip::address& address) {
    if (address.is_v4()) return address.to_string();
    ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + "/64";
}

// The address of an X-Forwarded-For entry, its port dropped: "198.51.100.7:5555" and
// "[2001:db8::7]:443" as some proxies write them; a bare IPv6 address has more than one colon.
std::string_view withoutPort(std::string_view entry) {
    entry = trimmed(entry);
    const auto isPort = [](std::string_view text) {
        return !text.empty() && text.size() <= 5 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (entry.starts_with('[')) {
        const std::size_t close = entry.find(']');
        if (close == std::string_view::npos) return entry;
        const std::string_view rest = entry.substr(close + 1);
        if (!rest.empty() && !(rest.front() == ':' && isPort(rest.substr(1)))) return entry;
        return entry.substr(1, close - 1);
    }
    const std::size_t colon = entry.find(':');
    if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos &&
        isPort(entry.substr(colon + 1)))
        return entry.substr(0, colon);
    return entry;
}

std::string_view lastEntry(std::string_view header) {
    const std::size_t comma = header.rfind(',');
    return comma == std::string_view::npos ? header : header.substr(comma + 1);
}

bool fromTrustedProxy(const ClientAddress& peer, const std::optional<ClientAddress>& trustedProxy) {
    return trustedProxy && peer.text == trustedProxy->text;
}

} // namespace

std::optional<ClientAddress> parseClientAddress(std::string_view text) {
    boost::system::error_code ec;
    ip::address address = ip::make_address(std::string(trimmed(text)), ec);
    if (ec) return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return ClientAddress{address.to_string(), networkOf(address)};
}

ClientAddress clientAddress(std::string_view peer, std::string_view forwardedFor,
                            const std::optional<ClientAddress>& trustedProxy) {
    // An unreadable peer (the connection already gone) is one client: the empty one.
    ClientAddress client = parseClientAddress(peer).value_or(ClientAddress{});
    if (!fromTrustedProxy(client, trustedProxy)) return client;
    return parseClientAddress(withoutPort(lastEntry(forwardedFor))).value_or(std::move(client));
}

bool forwardedOverHttps(std::string_view peer, std::string_view forwardedProto,
                        const std::optional<ClientAddress>& trustedProxy) {
    const auto proxy = parseClientAddress(peer);
    if (!proxy || !fromTrustedProxy(*proxy, trustedProxy)) return false;
    return equalsIgnoringAsciiCase(trimmed(lastEntry(forwardedProto)), "https");
}

} // namespace zalt::backend
