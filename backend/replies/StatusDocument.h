#pragma once
// Status document: the XML declaration, then one element whose SECOND attribute is the status
// ("OK" or the server's text); data rows are its child elements, fields their attributes, written
// in the order the code adds them.
//
//   StatusDocument doc("LOGIN", "OK");
//   doc.row("USUARIO").attr("NCOMPANYCODE", 7).attr("SERVERNAME", "ZALTSQL01");
//   return std::move(doc).finish();
//
// gives <?xml version="1.0" encoding="UTF-8"?><PRINCIPAL COMANDO="LOGIN" STATUS="OK"><USUARIO
// NCOMPANYCODE="7" SERVERNAME="ZALTSQL01"/></PRINCIPAL>

#include "replies/Reply.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zalt::backend {

class StatusDocument {
public:
    // The element is PRINCIPAL; its first attribute COMANDO names the command.
    StatusDocument(std::string_view command, std::string_view status);

    // Opens a new child element; the attr() calls that follow go to it.
    StatusDocument& row(std::string_view element);
    StatusDocument& attr(std::string_view name, std::string_view value);
    StatusDocument& attr(std::string_view name, const char* value) {
        return attr(name, std::string_view(value));
    }
    StatusDocument& attr(std::string_view name, std::int64_t value);
    StatusDocument& attr(std::string_view name, int value) { return attr(name, std::int64_t{value}); }
    // A decimal held as a scaled whole number, written with a point: (12550, 2) -> "125.50".
    StatusDocument& decimal(std::string_view name, std::int64_t scaled, int scale);
    // The same in its shortest form: (1800, 2) -> "18", (1500, 3) -> "1.5".
    StatusDocument& decimalShortest(std::string_view name, std::int64_t scaled, int scale);

    Reply finish() &&;

private:
    std::string out_;
    std::string status_;
    bool inRow_ = false;
};

} // namespace zalt::backend
