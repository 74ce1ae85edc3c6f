#include "server/ReplyDocument.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace zalt {
namespace {

const QByteArray kStatus = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<PRINCIPAL Z_PRIMEIRO=\"1\" A_STATUS=\"Pedido j\xc3\xa1 faturado\" M=\"x\">\n"
                           "  <ROW NR_NF=\"123\" SERIE=\"1\"/>\n"
                           "  <ITEM N=\"1\"/>\n"
                           "  <PARCELA N=\"1\"/>\n"
                           "  <GRUPO><ITEM N=\"2\"/></GRUPO>\n"
                           "  <ITEM N=\"3\"/>\n"
                           "</PRINCIPAL>\n";

const QByteArray kRecordset = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
                              " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
                              "<s:Schema id='RowsetSchema'/>\n"
                              "<rs:data>\n"
                              "  <z:row ID_ETB_ZALT='1' SG_FIL='MTZ'/>\n"
                              "  <z:row ID_ETB_ZALT='2' SG_FIL='S&#xC3;O'/>\n"
                              "</rs:data>\n"
                              "</xml>\n";

QStringList attributeNames(const pugi::xml_node& node) {
    QStringList names;
    for (const pugi::xml_attribute& a : node.attributes())
        names.append(QString::fromUtf8(a.name()));
    return names;
}

TEST(ReplyDocument, StatusDocumentKeepsDeclarationAndAttributeOrder) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(kStatus));
    EXPECT_EQ(doc.node(0).type(), pugi::node_declaration);
    EXPECT_STREQ(doc.node(0).name(), "xml");
    EXPECT_STREQ(doc.node(1).name(), "PRINCIPAL");
    EXPECT_FALSE(doc.node(2));
    // The status is the second attribute, whatever its name.
    EXPECT_EQ(doc.status(), QStringLiteral("Pedido já faturado"));
    EXPECT_EQ(attributeNames(doc.node(1)), (QStringList{"Z_PRIMEIRO", "A_STATUS", "M"}));
    EXPECT_EQ(doc.selectSingleNode("PRINCIPAL"), doc.node(1));
    // Blanks between rows are no nodes: rows are addressed by position.
    EXPECT_STREQ(doc.node(1).first_child().name(), "ROW");
    EXPECT_EQ(elementChildren(doc.node(1)).size(), 5u);
}

TEST(ReplyDocument, SelectsEveryMatchInDocumentOrder) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(kStatus));
    QStringList items;
    for (const pugi::xml_node& n : doc.selectNodes("//ITEM"))
        items.append(attr(n, "N"));
    EXPECT_EQ(items, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(doc.selectNodes("//PARCELA").size(), 1u);
    EXPECT_TRUE(doc.selectNodes("//NADA").empty());
}

TEST(ReplyDocument, RecordsetRowsAreTheChildrenOfRsData) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(kRecordset));
    const pugi::xml_node data = doc.selectSingleNode("xml/rs:data");
    ASSERT_TRUE(data);
    const auto rows = doc.recordsetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], data.first_child());
    EXPECT_EQ(attr(rows[1], "SG_FIL"), QStringLiteral("SÃO"));
    EXPECT_EQ(attr(rows[1], "SG_fil"), QString()); // look-up by name is exact
    EXPECT_EQ(doc.status(), QString());            // no declaration: node 1 does not exist
}

TEST(ReplyDocument, VersionStatusIsTheFirstAttributeOfTheFirstChild) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load("<?xml version=\"1.0\"?><VERSAO A=\"x\" B=\"y\">"
                         "<V STATUS=\"OK\" DATA=\"07/01/2009\"/><V STATUS=\"NAO\"/></VERSAO>"));
    EXPECT_EQ(doc.versionStatus(), QStringLiteral("OK"));
    EXPECT_EQ(doc.status(), QStringLiteral("y"));
}

TEST(ReplyDocument, LoadFailsAndLeavesTheDocumentEmpty) {
    const std::vector<QByteArray> bad = {
        "",
        "   \n",
        "Erro interno do servidor",
        "<html><body>500</body>",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\"?><PRINCIPAL A=\"1\" STATUS=\"OK\"><ROW></PRINCIPAL>",
    };
    for (const QByteArray& bytes : bad) {
        ReplyDocument doc;
        ASSERT_TRUE(doc.load(kStatus)); // a failed load must not leave the previous reply behind
        EXPECT_FALSE(doc.load(bytes)) << bytes.constData();
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_EQ(doc.xml(), QString());
        EXPECT_EQ(doc.status(), QString());
        EXPECT_FALSE(doc.selectSingleNode("PRINCIPAL"));
    }
}

TEST(ReplyDocument, XmlTextReloadsToTheSameDocument) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(kStatus));
    const QString text = doc.xml();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml"))) << text.toStdString();
    ReplyDocument again;
    ASSERT_TRUE(again.load(text.toUtf8()));
    EXPECT_EQ(again.status(), doc.status());
    EXPECT_EQ(again.selectNodes("//ITEM").size(), 3u);
}

TEST(ReplyDocument, Latin1DeclaredReplyIsDecoded) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><P A=\"1\" S=\"Jo\xe3o\"/>"));
    EXPECT_EQ(doc.status(), QStringLiteral("João"));
}

} // namespace
} // namespace zalt
