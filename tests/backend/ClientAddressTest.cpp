// The client's address: parsed, the X-Forwarded-For header believed only of the trusted proxy, its
// last entry taken (with a port or without), X-Forwarded-Proto believed of that proxy alone, and the
// network the login limits count an IPv6 client by.

#include "http/ClientAddress.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

TEST(ClientAddress, TheHeaderCountsOnlyFromTheTrustedProxyAndOnlyItsLastEntry) {
    struct Case {
        const char* proxy; // empty: none
        const char* peer;
        const char* forwardedFor;
        const char* client;
    } cases[] = {
        {"127.0.0.1", "127.0.0.2", "198.51.100.7", "127.0.0.2"}, // not the proxy: the header is ignored
        {"", "127.0.0.1", "198.51.100.7", "127.0.0.1"},          // no proxy named
        {"127.0.0.1", "127.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", "127.0.0.1", "203.0.113.5, 198.51.100.7",
         "198.51.100.7"}, // what the client wrote first
        {"127.0.0.1", "127.0.0.1", " 198.51.100.7 ,\t203.0.113.5 ", "203.0.113.5"},
        {"127.0.0.1", "::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7"}, // the proxy through IPv6
        {"::ffff:127.0.0.1", "127.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", "127.0.0.1", "::ffff:198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", "127.0.0.1", "2001:DB8:0:1:0:0:0:5", "2001:db8:0:1::5"},
        {"::1", "0:0:0:0:0:0:0:1", "198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", "127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "unknown", "127.0.0.1"},
        // An entry with its port, as some proxies write it; what is not a port leaves the proxy.
        {"127.0.0.1", "127.0.0.1", "198.51.100.7, 198.51.100.8:4711", "198.51.100.8"},
        {"127.0.0.1", "127.0.0.1", "198.51.100.7:80", "198.51.100.7"},
        {"127.0.0.1", "127.0.0.1", " [2001:db8::1]:443 ", "2001:db8::1"},
        {"127.0.0.1", "127.0.0.1", "[2001:db8::1]", "2001:db8::1"},
        {"127.0.0.1", "127.0.0.1", "[::ffff:198.51.100.7]:5555", "198.51.100.7"},
        {"127.0.0.1", "127.0.0.1", "2001:db8::1:443", "2001:db8::1:443"}, // a bare IPv6 address
        {"127.0.0.1", "127.0.0.1", "198.51.100.7:", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "198.51.100.7:123456", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "198.51.100.7:http", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "[2001:db8::1]443", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "[2001:db8::1", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", "[198.51.100.7:80]", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.2", "198.51.100.7:80", "127.0.0.2"},
        {"127.0.0.1", "127.0.0.10", "198.51.100.7", "127.0.0.10"},
    };
    for (const Case& c : cases) {
        const auto proxy = *c.proxy ? parseClientAddress(c.proxy) : std::nullopt;
        ASSERT_EQ(proxy.has_value(), *c.proxy != '\0') << c.proxy;
        EXPECT_EQ(clientAddress(c.peer, c.forwardedFor, proxy).text, c.client)
            << c.proxy << " | " << c.peer << " | " << c.forwardedFor;
    }
}

TEST(ClientAddress, ForwardedProtoSaysHttpsOnlyFromTheTrustedProxy) {
    struct Case {
        const char* proxy; // empty: none
        const char* peer;
        const char* forwardedProto;
        bool https;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", "https", true},
        {"127.0.0.1", "::ffff:127.0.0.1", "HTTPS", true},
        {"127.0.0.1", "127.0.0.1", "http, https", true}, // the last entry, the proxy's
        {"127.0.0.1", "127.0.0.1", "https, http", false},
        {"127.0.0.1", "127.0.0.1", "http", false},
        {"127.0.0.1", "127.0.0.1", "", false},
        {"127.0.0.1", "127.0.0.1", "httpsx", false},
        {"127.0.0.1", "127.0.0.2", "https", false}, // not the proxy
        {"", "127.0.0.1", "https", false},          // no proxy named
    };
    for (const Case& c : cases) {
        const auto proxy = *c.proxy ? parseClientAddress(c.proxy) : std::nullopt;
        EXPECT_EQ(forwardedOverHttps(c.peer, c.forwardedProto, proxy), c.https)
            << c.proxy << " | " << c.peer << " | " << c.forwardedProto;
    }
}

TEST(ClientAddress, AnIpv6ClientCountsByItsSlash64AnIpv4OneByItself) {
    struct Case {
        const char* text;
        const char* network;
    } cases[] = {
        {"198.51.100.7", "198.51.100.7"},         {"::ffff:198.51.100.7", "198.51.100.7"},
        {"2001:db8:0:1::5", "2001:db8:0:1::/64"}, {"2001:db8:0:1:ffff:ffff:ffff:ffff", "2001:db8:0:1::/64"},
        {"2001:db8:0:2::5", "2001:db8:0:2::/64"}, {"::1", "::/64"},
    };
    for (const Case& c : cases) {
        const auto address = parseClientAddress(c.text);
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->network, c.network) << c.text;
    }
    for (const char* text : {"", "nada", "198.51.100", "198.51.100.256", "2001:db8::1::2"})
        EXPECT_FALSE(parseClientAddress(text)) << text;
}

} // namespace
} // namespace zalt::backend
