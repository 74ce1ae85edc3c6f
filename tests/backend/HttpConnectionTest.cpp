// One connection's conversation with HttpService, on 127.0.0.1, with a handler that answers the
// method and target it was given: pipelined requests answered in order, a handler that throws,
// HTTP/1.0 and "Connection: close" against keep-alive. Then the endpoint's reply headers, and the
// methods and paths it does not serve.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"

#include "http/HttpService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

struct Expected {
    int status;
    std::string body; // what the handler answered, or empty
};

std::string getRequest(const std::string& target, const std::string& version = "HTTP/1.1",
                       const std::string& extra = {}) {
    return "GET " + target + " " + version + "\r\nHost: a\r\n" + extra + "\r\n";
}

TEST(BackendHttpConnection, PipelinedRequestsAreAnsweredInOrderAndTheConnectionEndsOnlyWhenAsked) {
    HttpService service(HttpLimits{}, {2, 2}, [](HttpExchange& ex) {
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
         getRequest("/a?x=1") + getRequest("/lanca") + getRequest("/c"),
         {{200, "GET /a?x=1"}, {500, ""}, {200, "GET /c"}},
         true},
        {"HTTP/1.0", getRequest("/d", "HTTP/1.0"), {{200, "GET /d"}}, false},
        {"HTTP/1.0 asking for keep-alive",
         getRequest("/e", "HTTP/1.0", "Connection: keep-alive\r\n"),
         {{200, "GET /e"}},
         true},
        {"Connection: close before a pipelined request",
         getRequest("/f", "HTTP/1.1", "Connection: close\r\n") + getRequest("/g"),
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
            ASSERT_TRUE(conn.send(getRequest("/depois"))) << c.what;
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

class BackendEndpoint : public BackendServerTest {};

// A command's reply is XML with its exact length and is never cached; any method but GET, or any
// other path, gets 404 without running a command, and the connection goes on.
TEST_F(BackendEndpoint, RepliesCarryTheirTypeAndLengthAndOnlyGetOfTheEndpointRunsACommand) {
    RawConnection conn(server().boundPort());
    ASSERT_TRUE(conn.connected());
    const std::string query = "?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009";
    struct Case {
        std::string request;
        int status;
    };
    const Case cases[] = {
        {getRequest(std::string(kEndpointPath) + query), 200},
        {"HEAD " + std::string(kEndpointPath) + query + " HTTP/1.1\r\nHost: a\r\n\r\n", 404},
        {"POST " + std::string(kEndpointPath) + query + " HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n",
         404},
        {getRequest("/Zuvurazev/Outro.asp" + query), 404},
        {getRequest(std::string(kEndpointPath) + "/" + query), 404},
        {getRequest(std::string(kEndpointPath)), 200}, // no query: the missing command is refused in XML
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(conn.send(c.request)) << c.request;
        const auto r = conn.readReply(10s);
        ASSERT_TRUE(r) << c.request;
        EXPECT_EQ(r->status, c.status) << c.request;
        if (c.status == 200) {
            EXPECT_NE(r->head.find("\r\nContent-Type: text/xml; charset=utf-8\r\n"), std::string::npos)
                << r->head;
            EXPECT_NE(r->head.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << r->head;
            ASSERT_FALSE(r->body.empty()) << c.request;
            EXPECT_EQ(r->body.rfind("<?xml ", 0), 0u) << r->body;
            EXPECT_EQ(r->body.back(), '>') << r->body; // the whole document, as long as announced
        } else {
            EXPECT_TRUE(r->body.empty()) << c.request;
        }
    }
    const auto log = logLines();
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& l) { return l.find("VERSAO_ZALT_EMISSAO") != std::string::npos; }),
              1)
        << "only the GET of the endpoint ran the command";
}

} // namespace
} // namespace zalt::backend::test
