#pragma once
// Recordset in the XML form in which ADO persists a recordset: root `xml` with the s, dt, rs and z
// namespaces, an s:Schema describing the columns, and rs:data with one z:row per row whose
// attributes are the columns, always in the order of the column list. A null value is left out,
// as ADO does.
//
//   static constexpr Column kCols[] = {{"NM_FIL", FieldType::Text, 60}, {"VL", FieldType::Decimal, 2}};
//   Recordset rs(kCols);
//   rs.row().text("Matriz").decimal(12550);
//   return std::move(rs).finish();

#include "replies/Reply.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zalt::backend {

enum class FieldType {
    Text,    // size = maximum length in the schema
    Integer, // whole number
    Decimal, // size = scale; values are scaled whole numbers written with a point
    Date,    // stored ISO yyyy-mm-dd, written dd/mm/yyyy
};

struct Column {
    std::string_view name;
    FieldType type;
    int size = 0;
};

class Recordset {
public:
    // The columns must outlive the recordset (a static table in the command).
    explicit Recordset(std::span<const Column> columns);

    Recordset& row();
    Recordset& text(std::string_view value);
    Recordset& integer(std::int64_t value);
    Recordset& decimal(std::int64_t scaled);
    Recordset& date(std::string_view iso); // not an ISO date: written empty
    Recordset& null();

    std::size_t rowCount() const { return rows_; }
    Reply finish() &&;

private:
    const Column& next(FieldType expected);
    void closeRow();

    std::span<const Column> columns_;
    std::string out_;
    std::size_t rows_ = 0;
    std::size_t column_ = 0;
    bool inRow_ = false;
};

} // namespace zalt::backend
