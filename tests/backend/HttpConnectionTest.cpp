// One connection's conversation with HttpService, on 127.0.0.1, with a handler that answers the
// method and target it was given: pipelined requests answered in order, a handler that throws,
// HTTP/1.0 and "Connection: close" against keep-alive.

#include "RawHttpClient.h"

#include "http/HttpService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

struct Expected {
    int status;
    std::string body; // what the handler answered, or empty
};

std::string get(const std::string& target, const std::string& version = "HTTP/1.1", const std::string& extra = {}) {
    return "GET " + target + " " + version + "\r\nHost: a\r\n" + extra + "\r\n";
}

TEST(BackendHttpConnection, PipelinedRequestsAreAnsweredInOrderAndTheConnectionEndsOnlyWhenAsked) {
    HttpService service(HttpLimits{}, 2, [](HttpExchange& ex) {
        if (ex.target == "/lanca") throw 42; // not even a std::exception
        ex.contentType = "text/plain";
        ex.body = std::string(ex.method) + " " + std::string(ex.target);
    });
    const int port = service.bind("127.0.0.1", 0);
    service.start();

    struct Case {
        const char* what;
        std::string sent; // in one piece
        std::vector<Expected> replies;
        bool keptOpen; // a further request on the connection is answered
    };
    const Case cases[] = {
        {"three pipelined requests, the second one failing",
         get("/a?x=1") + get("/lanca") + get("/c"),
         {{200, "GET /a?x=1"}, {500, ""}, {200, "GET /c"}},
         true},
        {"HTTP/1.0", get("/d", "HTTP/1.0"), {{200, "GET /d"}}, false},
        {"HTTP/1.0 asking for keep-alive", get("/e", "HTTP/1.0", "Connection: keep-alive\r\n"), {{200, "GET /e"}}, true},
        {"Connection: close before a pipelined request", get("/f", "HTTP/1.1", "Connection: close\r\n") + get("/g"),
         {{200, "GET /f"}},
         false},
    };
    for (const Case& c : cases) {
        RawConnection conn(port);
        ASSERT_TRUE(conn.connected()) << c.what;
        ASSERT_TRUE(conn.send(c.sent)) << c.what;
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            const auto r = conn.readReply(10s);
            ASSERT_TRUE(r) << c.what << ", reply " << i;
            EXPECT_EQ(r->status, c.replies[i].status) << c.what << ", reply " << i << "\n" << r->head;
            EXPECT_EQ(r->body, c.replies[i].body) << c.what << ", reply " << i;
        }
        if (c.keptOpen) {
            ASSERT_TRUE(conn.send(get("/depois"))) << c.what;
            const auto r = conn.readReply(10s);
            ASSERT_TRUE(r) << c.what << ": the connection did not stay open";
            EXPECT_EQ(r->body, "GET /depois") << c.what;
        } else {
            EXPECT_TRUE(conn.endsWithin(10s)) << c.what;
            EXPECT_FALSE(conn.readReply(0ms)) << c.what << ": answered after the connection was to end";
        }
    }
    service.stop();
}

} // namespace
} // namespace zalt::backend::test
