#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"

#include <gtest/gtest.h>

namespace zalt {
namespace {

// Rows as the server sends them, pretty-printed: blanks between rows are no rows.
const QByteArray kReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PRINCIPAL A=\"1\" STATUS=\"OK\">\n"
    "  <ROW VL_TOT=\"12.5\" Nome=\"Ana\" NR_GRANDE=\"1.234.5\" minusc=\"1.5\" rs:QT=\"3\"/>\n"
    "  <ROW VL_TOT=\"7\"/>\n"
    "</PRINCIPAL>\n";

struct Case {
    const char* what;
    int row;
    QString field;
    QVariant defaultValue;
    QVariant expected; // compared by type and value
};

TEST(LeAtributo, ReadsFieldsByTheirDefault) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(kReply));
    const pugi::xml_node principal = doc.selectSingleNode("PRINCIPAL");

    const QString zero = QStringLiteral("0");
    const std::vector<Case> cases = {
        {"number 0 marks a numeric field", 0, "VL_TOT", 0, QString("12,5")},
        {"text \"0\" marks a numeric field", 0, "VL_TOT", zero, QString("12,5")},
        {"double 0 marks a numeric field", 0, "VL_TOT", 0.0, QString("12,5")},
        {"every point becomes a comma", 0, "NR_GRANDE", 0, QString("1,234,5")},
        {"text default reads the text unchanged", 0, "VL_TOT", QString(""), QString("12.5")},
        {"no default is a text field", 0, "Nome", QVariant(QString()), QString("Ana")},
        {"another default is a text field", 0, "VL_TOT", 5, QString("12.5")},
        {"numeric name fetched upper-cased", 0, "vl_tot", 0, QString("12,5")},
        {"second row", 1, "VL_TOT", 0, QString("7")},
        {"absent with text \"0\" gives text \"0\"", 0, "NAO_HA", zero, QString("0")},
        {"absent with number 0 gives number 0", 0, "NAO_HA", 0, 0},
        {"absent with double 0 gives double 0", 0, "NAO_HA", 0.0, 0.0},
        {"absent without default gives empty text", 0, "NAO_HA", QVariant(QString()), QString("")},
        {"present text ignores another default", 0, "Nome", QString("x"), QString("Ana")},
        {"absent text with another default", 1, "Nome", QString("x"), QString("x")},
        {"row past the end gives the default", 5, "VL_TOT", 0, 0},
        {"negative row gives the default", -1, "VL_TOT", QString("x"), QString("x")},
        // Presence ignores case, the fetch does not: the name as written must exist.
        {"text under another case is empty", 0, "NOME", QString(""), QString("")},
        {"numeric field sent in lower case is empty", 0, "minusc", 0, QString("")},
        {"presence by local name, prefix ignored", 0, "QT", QString("x"), QString("")},
    };
    for (const Case& c : cases) {
        const QVariant got = LeAtributo(principal, c.row, c.field, c.defaultValue);
        EXPECT_EQ(got.userType(), c.expected.userType()) << c.what;
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.toString().toStdString();
    }
}

TEST(LeAtributo, OmittedDefaultAndConveniences) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(kReply));
    const pugi::xml_node principal = doc.node(1);
    EXPECT_EQ(LeAtributo(principal, 0, QStringLiteral("Nome")), QVariant(QStringLiteral("Ana")));
    EXPECT_EQ(LeAtributo(principal, 1, QStringLiteral("Nome")).userType(), QMetaType::QString);
    EXPECT_EQ(LeAtributo(principal, 1, QStringLiteral("Nome")).toString(), QString());
    EXPECT_EQ(LeNumero(principal, 0, QStringLiteral("VL_TOT")), QStringLiteral("12,5"));
    EXPECT_EQ(LeNumero(principal, 1, QStringLiteral("NAO_HA")), QStringLiteral("0"));
    EXPECT_EQ(LeTexto(principal, 0, QStringLiteral("VL_TOT")), QStringLiteral("12.5"));
    EXPECT_EQ(LeTexto(principal, 1, QStringLiteral("NAO_HA")), QString());
}

} // namespace
} // namespace zalt
