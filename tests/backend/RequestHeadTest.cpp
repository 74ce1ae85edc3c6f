// A request's head taken as its bytes arrive (http/RequestHead), cut every which way: a byte at a time
// and in two pieces at every place. A well-formed head is whole once its last byte is in, with the
// fields of the head read at once; a malformed line is refused with 400 once it has ended, never
// before the line has begun; each line is judged as the parser judges it in a whole head; the limits
// hold however the head is cut.

#include "http/RequestHead.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace zalt::backend {
namespace {

namespace http = boost::beast::http;
using Verdict = RequestHead::Verdict;

constexpr std::size_t kLimit = 8 * 1024;

// The cuts of a head: where each piece ends, a piece per byte, and two pieces at every place.
std::vector<std::vector<std::size_t>> cutsOf(std::size_t size) {
    std::vector<std::vector<std::size_t>> cuts;
    std::vector<std::size_t> byByte;
    for (std::size_t end = 1; end <= size; ++end)
        byByte.push_back(end);
    cuts.push_back(byByte);
    for (std::size_t at = 1; at < size; ++at)
        cuts.push_back({at, size});
    return cuts;
}

// Each piece of a cut given in turn, to a head that stops at the first verdict other than More:
// that verdict, and how many bytes had been given by then.
struct Outcome {
    Verdict verdict = Verdict::More;
    std::size_t given = 0;
};
Outcome feed(RequestHead& head, const std::string& bytes, const std::vector<std::size_t>& cut) {
    head.restart();
    for (const std::size_t end : cut) {
        const Verdict verdict = head.take(std::string_view(bytes).substr(0, end));
        if (verdict != Verdict::More) return {verdict, end};
    }
    return {Verdict::More, bytes.size()};
}

std::string fieldsOf(const RequestHead::Request& request) {
    std::string text = std::string(request.method_string()) + " " + std::string(request.target()) + "\n";
    for (const auto& field : request)
        text += std::string(field.name_string()) + "=" + std::string(field.value()) + "\n";
    return text;
}

TEST(BackendRequestHead, AWellFormedHeadIsWholeOnceItsLastByteIsInHoweverItIsCut) {
    const std::string target = "/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009";
    std::string manyLines;
    for (int i = 0; i < 200; ++i)
        manyLines += "a:b\r\n";
    struct Case {
        const char* what;
        std::string head;
        std::string after; // the next request's first bytes, in the same pieces
    };
    const Case cases[] = {
        {"a workstation's request",
         "GET " + target + " HTTP/1.1\r\nHost: a\r\nCookie: ZALTSESSAO=ab12\r\n\r\n", ""},
        {"no header at all, HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", ""},
        {"200 short lines", "GET " + target + " HTTP/1.1\r\nHost: a\r\n" + manyLines + "\r\n", ""},
        {"a folded value, blanks and obs-text",
         "GET / HTTP/1.1\r\nX-Dobrado: um\r\n \t dois\r\nX-Vazio:\r\n"
         "X-Texto: \tcom\xe7\xe3o  \r\n\r\n",
         ""},
        {"the next request behind it", "GET /a HTTP/1.1\r\nHost: a\r\n\r\n", "GET /b HTTP/1.1\r\nHo"},
    };
    for (const Case& c : cases) {
        RequestHead whole(kLimit);
        whole.restart();
        ASSERT_EQ(whole.take(c.head), Verdict::Whole) << c.what;
        const std::string expected = fieldsOf(whole.request());
        const std::string bytes = c.head + c.after;
        RequestHead head(kLimit);
        for (const auto& cut : cutsOf(bytes.size())) {
            const Outcome outcome = feed(head, bytes, cut);
            ASSERT_EQ(outcome.verdict, Verdict::Whole) << c.what << ", cut in " << cut.size() << " pieces";
            EXPECT_GE(outcome.given, c.head.size()) << c.what << ": whole before its last byte";
            EXPECT_EQ(head.size(), c.head.size()) << c.what;
            EXPECT_EQ(fieldsOf(head.request()), expected) << c.what << ", cut at " << cut.front();
        }
    }
}

// A good start, then the malformed line, then a good line, and no end: the 400 can only come from the
// line's own check, not from the head's end.
TEST(BackendRequestHead, AMalformedLineIsRefusedWith400AsSoonAsItEndsHoweverTheHeadIsCut) {
    const std::string start =
        "GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        const char* what;
        std::string before; // well-formed
        std::string bad;    // ends with its line feed
    };
    const Case cases[] = {
        {"a request line with a bare line feed", "", "GET / HTTP/1.1\n"},
        {"a request line without its version", "", "GET /\r\n"},
        {"HTTP/2.0", "", "GET / HTTP/2.0\r\n"},
        {"two blanks after the method", "", "GET  / HTTP/1.1\r\n"},
        {"a request line of 4,096 letters", "", std::string(4096, 'A') + "\n"},
        {"an empty line before the request line", "", "\r\n"},
        {"a header without a colon", start, "Sem dois pontos\r\n"},
        {"a blank in a header's name", start, "X Nome: valor\r\n"},
        {"a blank before the colon", start, "X-Nome : valor\r\n"},
        {"a header with a bare line feed", start, "X-Nome: valor\n"},
        {"a carriage return inside a value", start, "X-Nome: va\rlor\r\n"},
        {"a control byte in a value", start, "X-Nome: va\x01lor\r\n"},
        {"a delete byte in a value", start, "X-Nome: va\x7flor\r\n"},
        {"obs-text in a header's name", start, "X-N\xe3o: valor\r\n"},
        {"a folded line right after the request line", start.substr(0, start.find("Host")), " dobrada\r\n"},
        {"a bare line feed as the empty line", start, "\n"},
        {"a 5,000-byte header without a colon", start, std::string(5000, 'x') + "\r\n"},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.before + c.bad + "X-Depois: 1\r\n";
        const std::size_t badEnd = c.before.size() + c.bad.size();
        RequestHead head(kLimit);
        for (const auto& cut : cutsOf(bytes.size())) {
            const Outcome outcome = feed(head, bytes, cut);
            ASSERT_EQ(outcome.verdict, Verdict::Refused) << c.what << ", cut at " << cut.front();
            EXPECT_EQ(head.refusal(), http::status::bad_request) << c.what;
            EXPECT_GT(outcome.given, c.before.size()) << c.what << ": refused before the line began";
            // The take that brought the line's end in, or one before it, refused it.
            const std::size_t broughtEnd =
                *std::lower_bound(cut.begin(), cut.end(), badEnd); // the first piece ending at or after it
            EXPECT_LE(outcome.given, broughtEnd) << c.what << ", cut at " << cut.front() << ": not at once";
        }
    }
}

// Beast's verdict on a whole head, against the line's check given the head up to the line's end: the
// same for lines made of the bytes that matter to a line's form.
TEST(BackendRequestHead, EachLineIsJudgedAsTheParserJudgesItInAWholeHead) {
    const std::string alphabet =
        std::string("aZ09-!~:/ \t\r\n\x7f\x80\xff(\"@", 20) + std::string(1, '\0') + "\x01";
    std::mt19937 random(20261216);
    const auto randomChars = [&](std::size_t maxSize) {
        std::string chars;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, maxSize)(random);
        for (std::size_t i = 0; i < size; ++i) {
            const char c =
                alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
            if (c != '\n') chars += c;
        }
        return chars;
    };
    // Most lines begin as a field or a folded line would, so that both verdicts come up often.
    const auto randomLine = [&] {
        const char* starts[] = {"", " ", "\t", "X-Nome:", "a:", "a:b"};
        return starts[random() % 6] + randomChars(12) + (random() % 4 ? "\r\n" : "\n");
    };
    const auto parserRefuses = [](const std::string& whole) {
        http::request_parser<http::empty_body> parser;
        boost::system::error_code ec;
        parser.put(boost::asio::buffer(whole), ec);
        return ec && ec != http::error::need_more;
    };
    const auto lineRefused = [](const std::string& upToLineEnd) {
        RequestHead head(kLimit);
        head.restart();
        return head.take(upToLineEnd) == Verdict::Refused;
    };
    const std::string requestLine = "GET / HTTP/1.1\r\n";
    const std::string field = "X-Antes: 1\r\n";
    int refused[2] = {}, accepted[2] = {}; // header lines, request lines
    for (int i = 0; i < 20000; ++i) {
        // A header line after a field (where a folded line is allowed), and a request line built of
        // the pieces that make one.
        const std::string line = randomLine();
        const std::string before = requestLine + field;
        const bool parser = parserRefuses(before + line + "\r\n");
        ASSERT_EQ(lineRefused(before + line), parser) << "header line \"" << line << "\"";
        (parser ? refused : accepted)[0]++;
        const char* methods[] = {"GET", "G T", "", "GET:"};
        const char* versions[] = {"HTTP/1.1", "HTTP/1.0", "HTTP/1.2", "HTTP/11", "http/1.1"};
        const std::string request = std::string(methods[random() % 4]) + (random() % 8 ? " " : "  ") +
                                    (random() % 2 ? "/" : "") + randomChars(3) + " " +
                                    versions[random() % 5] + (random() % 8 ? "\r\n" : "\n");
        const bool requestRefused = parserRefuses(request + "\r\n");
        ASSERT_EQ(lineRefused(request), requestRefused) << "request line \"" << request << "\"";
        (requestRefused ? refused : accepted)[1]++;
    }
    // Both verdicts came up often: the comparison was not one-sided.
    for (int kind : {0, 1}) {
        EXPECT_GT(refused[kind], 500) << (kind ? "request lines" : "header lines");
        EXPECT_GT(accepted[kind], 500) << (kind ? "request lines" : "header lines");
    }
}

TEST(BackendRequestHead, TheLimitsHoldHoweverTheHeadIsCut) {
    const std::string start = "GET / HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        http::status refusal;
    };
    std::string manyLines;
    while (manyLines.size() <= kLimit)
        manyLines += "a:b\r\n";
    const Case cases[] = {
        {"8 KiB of short lines, then its end", start + manyLines + "\r\n",
         http::status::request_header_fields_too_large},
        {"8 KiB of short lines, no end", start + manyLines, http::status::request_header_fields_too_large},
        {"a line of 9,000 bytes without its end", start + "X-Longo: " + std::string(9000, 'b'),
         http::status::request_header_fields_too_large},
        {"a body announced", start + "Content-Length: 5\r\n\r\n", http::status::payload_too_large},
        {"a chunked body", start + "Transfer-Encoding: chunked\r\n\r\n", http::status::payload_too_large},
        {"a transfer coding after chunked", start + "Transfer-Encoding: chunked, gzip\r\n\r\n",
         http::status::bad_request},
        {"a transfer coding without chunked", start + "Transfer-Encoding: identity\r\n\r\n",
         http::status::bad_request},
    };
    for (const Case& c : cases) {
        RequestHead head(kLimit);
        // A byte at a time, all at once, and in halves: the parser takes the first half's lines and
        // holds less than the limit of what follows, so only the count of the whole head sees it.
        const std::size_t size = c.bytes.size();
        for (const auto& cut :
             {cutsOf(size).front(), std::vector<std::size_t>{size}, std::vector{size / 2, size}}) {
            const Outcome outcome = feed(head, c.bytes, cut);
            ASSERT_EQ(outcome.verdict, Verdict::Refused) << c.what << ", in " << cut.size() << " pieces";
            EXPECT_EQ(head.refusal(), c.refusal) << c.what << ", in " << cut.size() << " pieces";
        }
    }
}

} // namespace
} // namespace zalt::backend
