#pragma once
// What a command answers: the reply bytes plus what the access log and the HTTP layer need.
// The body is always written by Recordset or StatusDocument: the client takes no other shape for
// a reply (ReplyDocument::isServerReply), so a new shape must be added there too.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zalt::backend {

struct Reply {
    std::string body;            // the XML document, UTF-8
    std::string logResult;       // status text or row count, for the access log
    std::string newSessionToken; // set by LOGIN: the HTTP layer turns it into the session cookie
};

// A refusal in the server's own words (Portuguese). Thrown by request checks and guards; the
// dispatcher answers it with refusalReply().
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one shape of every refusal, whatever the command's normal reply shape: a status document
// whose status attribute holds the text. A recordset reader finds no "xml/rs:data" in it and so
// no rows; a status reader shows the text.
Reply refusalReply(std::string_view command, std::string_view text);

} // namespace zalt::backend
