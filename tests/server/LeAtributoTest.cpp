#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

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

// A field found under the very name it is fetched by, beside names with colons: the presence
// rule (local names, ignoring case) still decides.
TEST(LeAtributo, FetchedNameAndPresenceAgreeWithColonsInNames) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load("<PRINCIPAL><ROW Nome='Ana' VL='1.5' a:b:c='abc' rs:QT='3' NUM='2.5' num='9'/></PRINCIPAL>"));
    const pugi::xml_node principal = doc.node(0);
    const QString absent = QStringLiteral("x");
    const std::vector<Case> cases = {
        {"text under its exact name", 0, "Nome", absent, QString("Ana")},
        {"text under another case: present, nothing fetched", 0, "NOME", absent, QString("")},
        {"numeric under the upper-case name", 0, "vl", 0, QString("1,5")},
        {"numeric fetched upper-case beside a lower-case twin", 0, "num", 0, QString("2,5")},
        {"text fetched as written beside an upper-case twin", 0, "num", absent, QString("9")},
        {"a prefixed field is absent though an attribute bears its name", 0, "rs:QT", absent, absent},
        {"a field is absent though a twice-prefixed attribute bears its name", 0, "a:b:c", absent, absent},
        {"a field with a colon present as a local name, nothing fetched", 0, "b:c", absent, QString("")},
    };
    for (const Case& c : cases) {
        const QVariant got = LeAtributo(principal, c.row, c.field, c.defaultValue);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.toString().toStdString();
    }
}

// Rows read by index in every order a caller may use, each answer checked against what the row
// holds. The rows are the children of rs:data: child i carries N="<i><tag>", except one text
// child, which is a row index all the same and has no field. A second parent in the same
// document (GRUPO) holds rows of its own; the root element carries N="<tag>root", so that the
// document node's own children are rows too (0 the declaration, when there is one).
struct Rows {
    int count;
    int textAt;
    QByteArray tag;
    bool declaration = true;

    QByteArray children(const QByteArray& tagOfRows) const {
        QByteArray xml;
        for (int i = 0; i < count; ++i)
            xml += i == textAt ? QByteArray("texto") : "<z:row N='" + QByteArray::number(i) + tagOfRows + "'/>";
        return xml;
    }
    QByteArray reply() const {
        return QByteArray(declaration ? "<?xml version='1.0'?>" : "") + "<xml N='" + tag +
               "root' xmlns:s='s' xmlns:rs='rs' xmlns:z='z'><s:Schema/><rs:data>" + children(tag) +
               "</rs:data><GRUPO>" + children(tag + "g") + "</GRUPO></xml>";
    }
    QString expected(int row, const QByteArray& tagOfRows) const {
        if (row < 0 || row >= count || row == textAt) return QStringLiteral("-");
        return QString::number(row) + QString::fromLatin1(tagOfRows);
    }
    QString expectedOfDocument(int child) const {
        return child == (declaration ? 1 : 0) ? QString::fromLatin1(tag + "root") : QStringLiteral("-");
    }
};

QString readN(const pugi::xml_node& rows, int row) {
    return LeAtributo(rows, row, QStringLiteral("N"), QStringLiteral("-")).toString();
}

void expectReads(const pugi::xml_node& rows, const Rows& r, const QByteArray& tagOfRows,
                 const std::vector<int>& order, const char* what) {
    for (std::size_t k = 0; k < order.size(); ++k)
        ASSERT_EQ(readN(rows, order[k]), r.expected(order[k], tagOfRows))
            << what << ": read " << k << ", row " << order[k];
}

std::vector<int> range(int from, int to) { // from..to inclusive, either way
    std::vector<int> out;
    for (int i = from;; i += from <= to ? 1 : -1) {
        out.push_back(i);
        if (i == to) return out;
    }
}

TEST(LeAtributo, ReadsByIndexInAnyOrderAnswerAsTheRowsHold) {
    const Rows r{60, 17, "a"};
    const int last = r.count - 1;
    std::vector<int> shuffled = range(-2, r.count + 2);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(28));
    std::vector<int> repeated;
    for (int i : range(0, last))
        repeated.insert(repeated.end(), {i, i, i});
    std::vector<int> ends; // first, last, second, last but one ...
    for (int i = 0; i <= last - i; ++i)
        ends.insert(ends.end(), {i, last - i});

    const std::vector<std::pair<const char*, std::vector<int>>> orders = {
        {"forward, then past the end", range(0, r.count + 3)},
        {"backward from past the end to a negative row", range(r.count + 3, -3)},
        {"each row three times", repeated},
        {"from both ends inwards", ends},
        {"past the end, then back to the last row", {5, r.count, r.count + 40, last, r.count, last - 1}},
        {"shuffled", shuffled},
    };
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(r.reply()));
    const pugi::xml_node rows = doc.selectSingleNode("xml/rs:data");
    for (const auto& [what, order] : orders)
        expectReads(rows, r, r.tag, order, what);

    // Two parents of one document, and two documents, read in turn.
    const pugi::xml_node group = doc.selectSingleNode("xml/GRUPO");
    ReplyDocument other;
    const Rows o{25, 3, "o"};
    ASSERT_TRUE(other.load(o.reply()));
    const pugi::xml_node otherRows = other.selectSingleNode("xml/rs:data");
    for (int i : range(last, 0)) {
        ASSERT_EQ(readN(rows, i), r.expected(i, "a")) << "row " << i;
        ASSERT_EQ(readN(group, i), r.expected(i, "ag")) << "group row " << i;
        ASSERT_EQ(readN(otherRows, i), o.expected(i, "o")) << "other document, row " << i;
        ASSERT_EQ(readN(doc.node(0), 0), QStringLiteral("-")) << "the document's own children, row " << i;
    }

    // A document that is no reply document.
    pugi::xml_document plain;
    ASSERT_TRUE(plain.load_string(r.reply().constData()));
    for (const auto& [what, order] : orders)
        expectReads(plain.select_node("xml/rs:data").node(), r, r.tag, order, what);
}

// The document node's own children read by index; `r` null for an empty document.
void expectDocumentReads(const ReplyDocument& doc, const Rows* r, const char* what) {
    for (int i : {1, 2, 1, 0, 1})
        ASSERT_EQ(readN(doc.doc(), i), r ? r->expectedOfDocument(i) : QStringLiteral("-"))
            << what << ": child " << i << " of the document";
}

TEST(LeAtributo, ReadsByIndexAfterTheDocumentIsReloadedEmptiedOrMoved) {
    const Rows first{80, 5, "a"};
    const Rows fewer{30, 29, "b", false};
    const Rows more{120, 0, "c"};
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(first.reply()));
    expectReads(doc.selectSingleNode("xml/rs:data"), first, "a", range(0, 70), "first reply");
    expectDocumentReads(doc, &first, "first reply");

    // Another reply in the same document, its nodes laid out otherwise (no declaration): rows
    // past its end give the default, and each row is the new one.
    ASSERT_TRUE(doc.load(fewer.reply()));
    expectDocumentReads(doc, &fewer, "reloaded");
    expectReads(doc.selectSingleNode("xml/rs:data"), fewer, "b", {70, 40, 30, 29, 28, 27, 0, 1},
                "reloaded with fewer rows");

    doc.clear();
    EXPECT_EQ(readN(doc.selectSingleNode("xml/rs:data"), 28), QStringLiteral("-"));
    expectDocumentReads(doc, nullptr, "emptied");
    ASSERT_TRUE(doc.load(more.reply()));
    expectReads(doc.selectSingleNode("xml/rs:data"), more, "c", range(28, 100), "emptied, then loaded again");
    expectDocumentReads(doc, &more, "emptied, then loaded again");

    // The rows go with the document when it moves; the document moved from is empty.
    ReplyDocument moved(std::move(doc));
    EXPECT_TRUE(doc.isEmpty());
    expectDocumentReads(doc, nullptr, "moved from");
    expectReads(moved.selectSingleNode("xml/rs:data"), more, "c", range(110, 90), "moved");
    expectDocumentReads(moved, &more, "moved");
    ASSERT_TRUE(doc.load(fewer.reply()));
    expectReads(doc.selectSingleNode("xml/rs:data"), fewer, "b", range(25, 10), "moved from, loaded again");
    moved = std::move(doc);
    expectDocumentReads(moved, &fewer, "moved onto a document read before");
    expectReads(moved.selectSingleNode("xml/rs:data"), fewer, "b", range(5, 29), "moved onto a document read before");
}

} // namespace
} // namespace zalt
