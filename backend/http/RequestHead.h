#pragma once
// A request's head as its bytes arrive, however its client cut them (TCP segments, TLS records, a byte
// at a time): the work is linear in its bytes. Each take() gives Beast's parser only the bytes it has
// not consumed, and the parser keeps its place: it parses the lines it can, and once a line is left
// unfinished it looks at new bytes only for the head's end before parsing the rest, once. Meanwhile
// every line is checked as it ends, once, by the rules the parser applies to a line (request line,
// header field, folded continuation): a malformed line is refused with 400 as soon as it ends, not
// when the head ends or its time limit passes. What the parser judges from several lines together (a
// Content-Length given twice) or from a value's meaning (a Content-Length that is not a number) it
// judges when it has the whole head.
//
// Refusals: a malformed head 400, and so is a Transfer-Encoding whose last coding is not chunked (the
// body's end unknown); a head longer than its limit (request line and headers together, however cut)
// 431; a head announcing a body (no request here has one) 413.

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace zalt::backend {

class RequestHead {
public:
    using Request = boost::beast::http::request<boost::beast::http::empty_body>;

    explicit RequestHead(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // A new request: nothing taken yet.
    void restart();

    enum class Verdict {
        More,    // the head goes on
        Whole,   // the head is whole and well-formed (size(), request())
        Refused, // refusal() says how
    };
    // `bytes`: the head so far from its first byte, what earlier calls were given and more after it
    // (and, once whole, what follows it: the next request's).
    Verdict take(std::string_view bytes);

    std::size_t size() const { return consumed_; } // the head's bytes, once whole
    const Request& request() const { return parser_->get(); }
    boost::beast::http::status refusal() const { return refusal_; }

private:
    // What a line must be, by what came before it.
    enum class Line { RequestLine, Field, FieldOrFold };
    // The lines ended since the last look, each checked once; false at the first malformed one.
    bool linesWellFormed(std::string_view bytes);
    Verdict refuse(boost::beast::http::status status);

    const std::size_t maxBytes_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
    std::size_t consumed_ = 0;  // of the bytes, by the parser
    std::size_t lineStart_ = 0; // of the line not ended yet
    std::size_t scanned_ = 0;   // looked at for a line's end
    Line next_ = Line::RequestLine;
    bool linesEnded_ = false; // the empty line that ends the head has been seen
    boost::beast::http::status refusal_ = boost::beast::http::status::unknown;
};

} // namespace zalt::backend
