#include "http/RequestHead.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include <cstring>

namespace zalt::backend {

namespace {

// A line as the parser reads it: its bytes up to its line feed, which it includes. A line ends with
// CR LF; a CR elsewhere, or a line feed alone, is malformed.

// tchar (RFC 9110): a method, a field's name.
bool isTokenChar(unsigned char c) {
    static constexpr std::string_view kSeparators = "\"(),/:;<=>?@[\\]{}";
    return c > 0x20 && c < 0x7f && kSeparators.find(static_cast<char>(c)) == std::string_view::npos;
}
// The request target: any visible byte, obs-text included.
bool isTargetChar(unsigned char c) {
    return c > 0x20 && c != 0x7f;
}
// A field's value: visible bytes, blanks and tabs, obs-text; no other control.
bool isValueChar(unsigned char c) {
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

// How many of the line's bytes from `at` on are of the kind.
template <class Kind> std::size_t run(std::string_view line, std::size_t at, Kind kind) {
    std::size_t n = 0;
    while (at + n < line.size() && kind(static_cast<unsigned char>(line[at + n])))
        ++n;
    return n;
}

// The rest of the line from `at` is a value, then CR LF.
bool valueToLineEnd(std::string_view line, std::size_t at) {
    return at + run(line, at, isValueChar) + 2 == line.size() && line.ends_with("\r\n");
}

// method SP target SP HTTP/1.0 or HTTP/1.1 CR LF
bool goodRequestLine(std::string_view line) {
    const std::size_t method = run(line, 0, isTokenChar);
    if (method == 0 || method >= line.size() || line[method] != ' ') return false;
    const std::size_t target = run(line, method + 1, isTargetChar);
    const std::size_t version = method + 1 + target + 1;
    if (target == 0 || version > line.size() || line[version - 1] != ' ') return false;
    const std::string_view rest = line.substr(version);
    return rest == "HTTP/1.1\r\n" || rest == "HTTP/1.0\r\n";
}

// name ":" value CR LF
bool goodFieldLine(std::string_view line) {
    const std::size_t name = run(line, 0, isTokenChar);
    return name > 0 && name < line.size() && line[name] == ':' && valueToLineEnd(line, name + 1);
}

bool startsFolded(std::string_view line) {
    return line[0] == ' ' || line[0] == '\t';
}

} // namespace

void RequestHead::restart() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(maxBytes_));
    parser_->body_limit(0); // no request has a body (refused from its head)
    consumed_ = lineStart_ = scanned_ = 0;
    next_ = Line::RequestLine;
    linesEnded_ = false;
    refusal_ = boost::beast::http::status::unknown;
}

RequestHead::Verdict RequestHead::take(std::string_view bytes) {
    namespace http = boost::beast::http;
    boost::system::error_code ec;
    consumed_ += parser_->put(boost::asio::buffer(bytes.data() + consumed_, bytes.size() - consumed_), ec);
    if (ec == http::error::need_more) ec = {};
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
        return refuse(http::status::request_header_fields_too_large);
    if (ec == http::error::body_limit) return refuse(http::status::payload_too_large);
    if (ec) return refuse(http::status::bad_request);
    if (parser_->is_header_done()) {
        if (consumed_ > maxBytes_) return refuse(http::status::request_header_fields_too_large);
        // A transfer coding that does not end in chunked leaves the body's end unknown: the bytes after
        // the head could be read as the next request (RFC 9112 6.3), so the connection cannot go on.
        if (parser_->get().count(http::field::transfer_encoding) > 0 && !parser_->chunked())
            return refuse(http::status::bad_request);
        const auto length = parser_->content_length();
        if (parser_->chunked() || (length && *length > 0)) return refuse(http::status::payload_too_large);
        return Verdict::Whole;
    }
    if (!linesWellFormed(bytes)) return refuse(http::status::bad_request);
    if (bytes.size() > maxBytes_) return refuse(http::status::request_header_fields_too_large);
    return Verdict::More;
}

bool RequestHead::linesWellFormed(std::string_view bytes) {
    while (!linesEnded_) {
        const void* feed = std::memchr(bytes.data() + scanned_, '\n', bytes.size() - scanned_);
        if (!feed) {
            scanned_ = bytes.size();
            return true;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data()) + 1;
        const std::string_view line = bytes.substr(lineStart_, end - lineStart_);
        lineStart_ = scanned_ = end;
        if (next_ == Line::RequestLine) {
            if (!goodRequestLine(line)) return false;
            next_ = Line::Field;
        } else if (line == "\r\n") {
            linesEnded_ = true; // the parser takes it from here
        } else if (startsFolded(line)) {
            // The value of the field above goes on (obsolete folding); nothing to fold into after the
            // request line.
            if (next_ != Line::FieldOrFold || !valueToLineEnd(line, 0)) return false;
        } else {
            if (!goodFieldLine(line)) return false;
            next_ = Line::FieldOrFold;
        }
    }
    return true;
}

RequestHead::Verdict RequestHead::refuse(boost::beast::http::status status) {
    refusal_ = status;
    return Verdict::Refused;
}

} // namespace zalt::backend
