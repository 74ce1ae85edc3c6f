/*
 * Tests two reply builders: StatusDocument, which writes a PRINCIPAL element with COMANDO and
 * STATUS attributes and child rows, and Recordset, which writes the ADO persisted-XML rowset from
 * a fixed column list, plus refusalReply. Each test builds a Reply, checks its logResult, then
 * parses the body with pugixml and walks the tree. Recordset takes values in column order inside
 * row() and throws std::logic_error when that order is broken.
 */
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <stdexcept>

namespace zalt::backend {
namespace {

// parse_declaration keeps the XML declaration as a node so tests can check it. On a parse failure
// the test is marked failed, but the document is still returned.
pugi::xml_document parse(const std::string& body) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(body.c_str(), pugi::parse_default | pugi::parse_declaration)) << body;
    return doc;
}

TEST(BackendReplies, StatusDocumentHasDeclarationStatusSecondAndRowsInOrder) {
    StatusDocument doc("SP_GERA_NF", "OK");
    doc.row("NF").attr("ID_NF_TORVO", 1234);
    // decimal(12550, 2) reads the integer with two decimal places, giving "125.50". TXT checks
    // that quotes, ampersand and angle brackets survive escaping.
    doc.row("SERIE").attr("CD_SER_NF", "1").decimal("VL", 12550, 2).attr("TXT", "a \"b\" & <c>");
    Reply r = std::move(doc).finish();
    EXPECT_EQ(r.logResult, "OK");
    // rfind with position 0 is a starts-with check that pins the exact bytes, including quoting
    // and the absence of whitespace, which parsing cannot see.
    EXPECT_EQ(r.body.rfind(
                  R"(<?xml version="1.0" encoding="UTF-8"?><PRINCIPAL COMANDO="SP_GERA_NF" STATUS="OK">)", 0),
              0u);

    pugi::xml_document x = parse(r.body);
    ASSERT_EQ(x.first_child().type(), pugi::node_declaration);
    // The first child is the declaration, so the root element is its sibling.
    pugi::xml_node e = x.first_child().next_sibling();
    EXPECT_STREQ(e.name(), "PRINCIPAL");
    EXPECT_FALSE(e.next_sibling());
    // The second attribute is STATUS, after COMANDO.
    EXPECT_STREQ(e.first_attribute().next_attribute().value(), "OK");
    pugi::xml_node nf = e.first_child();
    EXPECT_STREQ(nf.name(), "NF");
    EXPECT_STREQ(nf.first_attribute().value(), "1234");
    pugi::xml_node serie = nf.next_sibling();
    std::vector<std::string> names;
    for (auto a : serie.attributes())
        names.emplace_back(a.name());
    EXPECT_EQ(names, (std::vector<std::string>{"CD_SER_NF", "VL", "TXT"}));
    EXPECT_STREQ(serie.attribute("VL").value(), "125.50");
    EXPECT_STREQ(serie.attribute("TXT").value(), "a \"b\" & <c>");
}

TEST(BackendReplies, RefusalIsAStatusDocumentWithTheTextAsStatus) {
    Reply r = refusalReply("sel_dados_empresa", "Sessão inválida & \"expirada\"");
    EXPECT_EQ(r.logResult, "Sessão inválida & \"expirada\"");
    pugi::xml_document x = parse(r.body);
    pugi::xml_node e = x.first_child().next_sibling();
    EXPECT_FALSE(e.first_child());
    EXPECT_STREQ(e.first_attribute().next_attribute().value(), "Sessão inválida & \"expirada\"");
    // The root is PRINCIPAL, so the rowset path finds nothing.
    EXPECT_FALSE(x.select_node("xml/rs:data")); // a recordset reader finds no rows
}

// For the Decimal column the third value is its scale: 123456 becomes "1234.56".
constexpr Column kCols[] = {{"ID", FieldType::Integer},
                            {"NOME", FieldType::Text, 40},
                            {"VL", FieldType::Decimal, 2},
                            {"DT", FieldType::Date}};

TEST(BackendReplies, RecordsetIsTheAdoPersistedShape) {
    Recordset rs(kCols);
    // Dates given as year-month-day come out as day/month/year: "2009-01-07" becomes "07/01/2009".
    rs.row().integer(1).text("Açúcar & Cia").decimal(123456).date("2009-01-07");
    rs.row().integer(2).null().decimal(-5).date("");
    Reply r = std::move(rs).finish();
    // logResult counts the rows.
    EXPECT_EQ(r.logResult, "2 linhas");

    pugi::xml_document x = parse(r.body);
    pugi::xml_node root = x.first_child();
    ASSERT_STREQ(root.name(), "xml");
    EXPECT_STREQ(root.attribute("xmlns:s").value(), "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
    EXPECT_STREQ(root.attribute("xmlns:dt").value(), "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
    EXPECT_STREQ(root.attribute("xmlns:rs").value(), "urn:schemas-microsoft-com:rowset");
    EXPECT_STREQ(root.attribute("xmlns:z").value(), "#RowsetSchema");
    pugi::xml_node schema = root.child("s:Schema");
    ASSERT_TRUE(schema);
    std::vector<std::string> declared;
    for (auto t : schema.child("s:ElementType").children("s:AttributeType"))
        declared.emplace_back(t.attribute("name").value());
    EXPECT_EQ(declared, (std::vector<std::string>{"ID", "NOME", "VL", "DT"}));

    pugi::xml_node data = x.select_node("xml/rs:data").node();
    ASSERT_TRUE(data);
    // Every child of rs:data is a row.
    std::vector<pugi::xml_node> rows(data.children().begin(), data.children().end());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].name(), "z:row");
    EXPECT_STREQ(rows[0].attribute("NOME").value(), "Açúcar & Cia");
    EXPECT_STREQ(rows[0].attribute("VL").value(), "1234.56");
    EXPECT_STREQ(rows[0].attribute("DT").value(), "07/01/2009");
    // A null value leaves the attribute out entirely rather than writing it empty.
    EXPECT_FALSE(rows[1].attribute("NOME")); // null: left out
    // Negative values keep the scale: -5 with two places gives "-0.05".
    EXPECT_STREQ(rows[1].attribute("VL").value(), "-0.05");
}

TEST(BackendReplies, RecordsetWithoutRowsHasAnEmptyData) {
    Reply r = Recordset(kCols).finish();
    EXPECT_EQ(r.logResult, "0 linhas");
    pugi::xml_document x = parse(r.body);
    pugi::xml_node data = x.select_node("xml/rs:data").node();
    ASSERT_TRUE(data);
    // rs:data is still written when there are no rows, just without children.
    EXPECT_FALSE(data.first_child());
}

TEST(BackendReplies, RecordsetRefusesValuesOutOfColumnOrder) {
    EXPECT_THROW(Recordset(kCols).row().text("x"), std::logic_error);        // ID is an integer
    EXPECT_THROW(Recordset(kCols).integer(1), std::logic_error);             // outside a row
    EXPECT_THROW(Recordset(kCols).row().integer(1).row(), std::logic_error); // row left incomplete
    // finish also refuses a row that has fewer values than columns.
    EXPECT_THROW(std::move(Recordset(kCols).row().integer(1)).finish(), std::logic_error); // ditto at the end
    Recordset full(kCols);
    full.row().integer(1).text("a").decimal(1).date("2009-01-01");
    // A fifth value after all four columns are filled, outside a new row, is refused.
    EXPECT_THROW(full.integer(2), std::logic_error); // more values than columns
}

} // namespace
} // namespace zalt::backend
