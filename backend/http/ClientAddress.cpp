#include "http/ClientAddress.h"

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
    if (!trustedProxy || client.text != trustedProxy->text) return client;
    const std::size_t comma = forwardedFor.rfind(',');
    const std::string_view last =
        comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    return parseClientAddress(last).value_or(std::move(client));
}

} // namespace zalt::backend
