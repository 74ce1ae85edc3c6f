/*
 * Writes an ADO-persisted recordset into one buffer. The constructor emits the header and one
 * schema entry per column, and row() opens a z:row. Each value call then fills the next column in
 * list order, after next() checks its position and type. Misuse throws std::logic_error rather
 * than writing a row that disagrees with the schema. finish() closes the last row and the data
 * section and moves the buffer into the Reply.
 */
#include "replies/Recordset.h"

#include "replies/Formats.h"

#include <stdexcept>

namespace zalt::backend {

namespace {

// Opens the root with the namespace prefixes that the schema and rows use, then the schema and the
// row element type that the constructor fills with one AttributeType per column.
constexpr std::string_view kHead =
    R"(<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882")"
    R"( xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema">)"
    R"(<s:Schema id="RowsetSchema"><s:ElementType name="row" content="eltOnly">)";

// A text column of size 0 declares maxLength 255. A decimal column puts its size in rs:scale, so a
// size of 2 gives rs:scale="2". A date is declared as a string of 10 characters, the length of
// dd/mm/yyyy.
void appendDatatype(std::string& out, const Column& c) {
    switch (c.type) {
    case FieldType::Text:
        out += R"(<s:datatype dt:type="string" dt:maxLength=")";
        out += std::to_string(c.size > 0 ? c.size : 255);
        out += R"("/>)";
        break;
    case FieldType::Integer:
        out += R"(<s:datatype dt:type="int" dt:maxLength="4" rs:precision="10" rs:fixedlength="true"/>)";
        break;
    case FieldType::Decimal:
        out += R"(<s:datatype dt:type="number" rs:dbtype="numeric" dt:maxLength="19" rs:scale=")";
        out += std::to_string(c.size);
        out += R"(" rs:precision="18" rs:fixedlength="true"/>)";
        break;
    case FieldType::Date:
        out += R"(<s:datatype dt:type="string" dt:maxLength="10"/>)";
        break;
    }
}

} // namespace

Recordset::Recordset(std::span<const Column> columns) : columns_(columns) {
    out_.reserve(512 + columns.size() * 160);
    out_ += kHead;
    // rs:number counts the columns from 1 in list order, which is also the order in which the
    // value calls must fill them.
    int number = 1;
    for (const Column& c : columns) {
        out_ += R"(<s:AttributeType name=")";
        appendAttributeValue(out_, c.name);
        out_ += R"(" rs:number=")";
        out_ += std::to_string(number++);
        out_ += R"(" rs:nullable="true">)";
        appendDatatype(out_, c);
        out_ += "</s:AttributeType>";
    }
    out_ += R"(<s:extends type="rs:rowbase"/></s:ElementType></s:Schema><rs:data>)";
}

void Recordset::closeRow() {
    if (!inRow_) return;
    // A row ends only when each column got a value or null(). With two columns and a single text()
    // call, column_ is 1 and this throws.
    if (column_ != columns_.size()) throw std::logic_error("Recordset row with missing columns");
    out_ += "/>";
    inRow_ = false;
}

Recordset& Recordset::row() {
    closeRow();
    out_ += "<z:row";
    inRow_ = true;
    column_ = 0;
    ++rows_;
    return *this;
}

// Writes the attribute name and opening quote, and the caller writes the value and the closing
// quote. It throws when there are more values than columns or the type does not match. It returns
// the column so that decimal() can take the scale from its size.
const Column& Recordset::next(FieldType expected) {
    if (!inRow_ || column_ >= columns_.size()) throw std::logic_error("Recordset value outside a row");
    const Column& c = columns_[column_++];
    if (c.type != expected) throw std::logic_error("Recordset value of the wrong type for its column");
    out_ += ' ';
    out_ += c.name;
    out_ += "=\"";
    return c;
}

Recordset& Recordset::text(std::string_view value) {
    next(FieldType::Text);
    appendAttributeValue(out_, value);
    out_ += '"';
    return *this;
}

Recordset& Recordset::integer(std::int64_t value) {
    next(FieldType::Integer);
    out_ += std::to_string(value);
    out_ += '"';
    return *this;
}

Recordset& Recordset::decimal(std::int64_t scaled) {
    const Column& c = next(FieldType::Decimal);
    // With a column of size 2, 12550 is written as 125.50.
    appendScaled(out_, scaled, c.size);
    out_ += '"';
    return *this;
}

Recordset& Recordset::date(std::string_view iso) {
    next(FieldType::Date);
    // The value 2009-01-07 becomes 07/01/2009, and anything that is not an ISO date leaves the
    // attribute empty.
    out_ += isoToBrDate(iso);
    out_ += '"';
    return *this;
}

// Skips the column without writing it, so the attribute is absent from the row; there is no type
// check, since any column may be null.
Recordset& Recordset::null() {
    if (!inRow_ || column_ >= columns_.size()) throw std::logic_error("Recordset value outside a row");
    ++column_;
    return *this;
}

// The log result is "1 linha" for one row and "0 linhas" or "3 linhas" otherwise. With no rows,
// closeRow returns at once and rs:data stays empty.
Reply Recordset::finish() && {
    closeRow();
    out_ += "</rs:data></xml>";
    std::string result = std::to_string(rows_) + (rows_ == 1 ? " linha" : " linhas");
    return Reply{std::move(out_), std::move(result), {}};
}

} // namespace zalt::backend
