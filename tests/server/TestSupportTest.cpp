// The fakes and builders that the window tests rely on.
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ReplyBuilders.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

namespace zalt {
namespace {

using namespace zalt::test;

const QString kBase = QStringLiteral("http://h/Zuvurazev/ZaltEmissao.asp?");

QString urlOf(const QString& key, const QString& command) {
    return RequestUrl(kBase, key, command).add(QStringLiteral("ID"), 1);
}

TEST(TestSupport, ScriptedTransportAnswersByCommandIgnoringCase) {
    ScriptedTransport t;
    t.reply(QStringLiteral("sel_ordem_fatu"), "<a/>");
    t.enqueueReply(QStringLiteral("SP_GERA_NF"), "<primeira/>");
    t.enqueueFailure(QStringLiteral("sp_gera_nf"));
    t.reply(QStringLiteral("Sp_Gera_Nf"), "<sempre/>");

    EXPECT_EQ(getUrl(t, urlOf(QStringLiteral("COMANDO"), QStringLiteral("SEL_ORDEM_FATU"))).body,
              QByteArray("<a/>"));
    EXPECT_EQ(getUrl(t, urlOf(QStringLiteral("comando"), QStringLiteral("SP_GERA_NF"))).body,
              QByteArray("<primeira/>"));
    EXPECT_FALSE(getUrl(t, urlOf(QStringLiteral("Comando"), QStringLiteral("SP_GERA_NF"))).ok);
    EXPECT_EQ(getUrl(t, urlOf(QStringLiteral("comando"), QStringLiteral("SP_GERA_NF"))).body,
              QByteArray("<sempre/>"));
    const HttpReply unscripted = getUrl(t, urlOf(QStringLiteral("comando"), QStringLiteral("LOGIN")));
    EXPECT_FALSE(unscripted.ok);
    EXPECT_EQ(unscripted.status, 0);

    EXPECT_EQ(t.count(), 5);
    EXPECT_EQ(t.commands(),
              (QStringList{"SEL_ORDEM_FATU", "SP_GERA_NF", "SP_GERA_NF", "SP_GERA_NF", "LOGIN"}));
    EXPECT_EQ(t.countOf(QStringLiteral("sp_gera_nf")), 3);
    EXPECT_EQ(t.urlsOf(QStringLiteral("login")), QStringList{t.lastUrl()});
}

TEST(TestSupport, RecordedUrlsDecodeToTheValuesSent) {
    const QString nasty = QStringLiteral("a&b=c #1 100% 1+1 Ação");
    const QString url = RequestUrl(kBase, QStringLiteral("Comando"), QStringLiteral("Sel_Cliente"))
                            .add(QStringLiteral("sNome"), nasty)
                            .add(QStringLiteral("sVazio"), QString())
                            .add(QStringLiteral("nId"), 42)
                            .serverName(QStringLiteral("SRV"));
    const QueryItems expected = {
        {"Comando", "Sel_Cliente"}, {"sNome", nasty}, {"sVazio", ""}, {"nId", "42"}, {"ServerName", "SRV"}};
    EXPECT_EQ(ScriptedTransport::queryItems(url), expected);
    EXPECT_EQ(ScriptedTransport::keysOf(url),
              (QStringList{"Comando", "sNome", "sVazio", "nId", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::commandOf(url), QStringLiteral("Sel_Cliente"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("sNome")), nasty);
    EXPECT_FALSE(ScriptedTransport::valueOf(url, QStringLiteral("sVazio")).isNull());
    EXPECT_TRUE(ScriptedTransport::valueOf(url, QStringLiteral("snome")).isNull()); // keys are exact
}

TEST(TestSupport, RecordingMessageBoxesAnswersFromItsScript) {
    RecordingMessageBoxes boxes;
    QStringList seenByHook;
    boxes.setOnShow([&](const ShownMessage& m) { seenByHook.append(m.text); });
    boxes.enqueueAnswer(MsgAnswer::No);

    EXPECT_EQ(boxes.show(QStringLiteral("info"), QStringLiteral("Aviso"), MsgIcon::Information),
              MsgAnswer::Ok);
    EXPECT_EQ(boxes.show(QStringLiteral("q1"), {}, MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(boxes.show(QStringLiteral("q2"), {}, MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::Yes);
    boxes.setDefaultYesNoAnswer(MsgAnswer::No);
    boxes.setDefaultOkCancelAnswer(MsgAnswer::Cancel);
    EXPECT_EQ(boxes.show(QStringLiteral("q3"), {}, MsgIcon::Question, MsgButtons::YesNoCancel),
              MsgAnswer::No);
    EXPECT_EQ(boxes.show(QStringLiteral("q4"), {}, MsgIcon::None, MsgButtons::OkCancel), MsgAnswer::Cancel);

    EXPECT_EQ(boxes.texts(), (QStringList{"info", "q1", "q2", "q3", "q4"}));
    EXPECT_EQ(seenByHook, boxes.texts());
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Aviso"));
    EXPECT_EQ(boxes.messages()[1].title, QString());
    EXPECT_EQ(boxes.messages()[1].answer, MsgAnswer::No);
    EXPECT_EQ(boxes.pendingAnswers(), 0);
}

TEST(TestSupport, StatusDocumentBuilderGivesTheShapeTheClientReads) {
    const QByteArray bytes =
        statusDocument("PRINCIPAL", "OK",
                       {{"ROW", {{"NR_NF", "123"}, {"SERIE", "1"}}},
                        {"ITEM", {{"DS_PRD", "Parafuso <5\"> & porca"}, {"VL", "2.5"}}}});
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(bytes)) << bytes.constData();
    EXPECT_EQ(doc.node(0).type(), pugi::node_declaration);
    EXPECT_STREQ(doc.node(1).name(), "PRINCIPAL");
    EXPECT_TRUE(doc.isServerReply()); // what the gateway takes for a reply
    EXPECT_EQ(doc.status(), QStringLiteral("OK"));
    EXPECT_STREQ(doc.node(1).first_child().first_attribute().name(), "NR_NF");
    EXPECT_EQ(LeTexto(doc.node(1), 1, QStringLiteral("DS_PRD")), QStringLiteral("Parafuso <5\"> & porca"));
    EXPECT_EQ(LeNumero(doc.node(1), 1, QStringLiteral("VL")), QStringLiteral("2,5"));

    ReplyDocument refused;
    ASSERT_TRUE(refused.load(statusDocument("PRINCIPAL", "Usuário sem direito: EMI001")));
    EXPECT_EQ(refused.status(), QStringLiteral("Usuário sem direito: EMI001"));
}

TEST(TestSupport, RecordsetBuilderGivesRowsUnderRsData) {
    ReplyDocument doc;
    ASSERT_TRUE(doc.load(recordset({{{"ID_ETB_ZALT", "1"}, {"SG_FIL", "MTZ"}}, {{"ID_ETB_ZALT", "2"}}})));
    const auto rows = doc.recordsetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].name(), "z:row");
    EXPECT_EQ(attr(rows[0], "SG_FIL"), QStringLiteral("MTZ"));
    EXPECT_FALSE(rows[1].attribute("SG_FIL")); // a missing field is a missing attribute
    EXPECT_EQ(doc.selectNodes("//s:AttributeType").size(), 2u);

    ReplyDocument empty;
    ASSERT_TRUE(empty.load(recordset({})));
    EXPECT_TRUE(empty.selectSingleNode("xml/rs:data"));
    EXPECT_TRUE(doc.isServerReply());
    EXPECT_TRUE(empty.isServerReply());
    EXPECT_TRUE(empty.recordsetRows().empty());
}

} // namespace
} // namespace zalt
