/*
 * Writes a status document straight into one buffer. The constructor leaves the PRINCIPAL start
 * tag open, row() closes it or the previous child and opens the next, and attr() appends to
 * whichever element is open. finish() closes what is left, and refusalReply builds a document with
 * no rows.
 */
#include "replies/StatusDocument.h"

#include "replies/Formats.h"

#include <stdexcept>

namespace zalt::backend {

namespace {
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kRoot = "PRINCIPAL";
} // namespace

// The start tag stays open so that row() or finish() can choose between a list of children and an
// empty element.
StatusDocument::StatusDocument(std::string_view command, std::string_view status) : status_(status) {
    out_.reserve(256);
    out_ += kDeclaration;
    out_ += '<';
    out_ += kRoot;
    out_ += " COMANDO=\"";
    appendAttributeValue(out_, command);
    out_ += "\" STATUS=\"";
    appendAttributeValue(out_, status);
    out_ += '"';
}

StatusDocument& StatusDocument::row(std::string_view element) {
    // The first row closes PRINCIPAL's start tag with '>'; each later row first closes the
    // previous child with '/>'.
    out_ += inRow_ ? "/><" : "><";
    out_ += element;
    inRow_ = true;
    return *this;
}

StatusDocument& StatusDocument::attr(std::string_view name, std::string_view value) {
    // Before any row, the attribute would land on PRINCIPAL after STATUS.
    if (!inRow_) throw std::logic_error("StatusDocument::attr before row()");
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendAttributeValue(out_, value);
    out_ += '"';
    return *this;
}

StatusDocument& StatusDocument::attr(std::string_view name, std::int64_t value) {
    return attr(name, std::to_string(value));
}

StatusDocument& StatusDocument::decimal(std::string_view name, std::int64_t scaled, int scale) {
    return attr(name, formatScaled(scaled, scale));
}

StatusDocument& StatusDocument::decimalShortest(std::string_view name, std::int64_t scaled, int scale) {
    return attr(name, formatScaledShortest(scaled, scale));
}

Reply StatusDocument::finish() && {
    if (inRow_) {
        out_ += "/></";
        out_ += kRoot;
        out_ += '>';
    } else {
        // With no rows the root closes itself, as in <PRINCIPAL COMANDO="X" STATUS="OK"/>; either
        // way the status text becomes the log result.
        out_ += "/>";
    }
    return Reply{std::move(out_), std::move(status_), {}};
}

Reply refusalReply(std::string_view command, std::string_view text) {
    return StatusDocument(command, text).finish();
}

} // namespace zalt::backend
