#include "server/Gateway.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ReplyBuilders.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace zalt {
namespace {

using test::RecordingMessageBoxes;
using test::ScriptedTransport;

const QString kUrl = QStringLiteral("http://servidor/Zuvurazev/ZaltEmissao.asp?comando=LOGIN&sEmpresa=1");
const QString kFailure = falhaInternet(QStringLiteral("0001"));

TEST(Gateway, FailureTextOfTheRequests) {
    EXPECT_EQ(kFailure, QStringLiteral("ERRO Zalt0001 - Não foi possível obter os dados da Internet. "
                                       "Verifique a conexão com a Internet."));
}

TEST(Gateway, ServerMessageInPlaceOfOkIsNoFailure) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    transport.reply(QStringLiteral("login"), test::statusDocument("PRINCIPAL", "Senha inválida"));
    ReplyDocument doc;
    EXPECT_TRUE(Gateway(transport, boxes).CarregaXML(kUrl, doc, kFailure));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc.status(), QStringLiteral("Senha inválida"));
    EXPECT_EQ(transport.urls(), QStringList{kUrl});
}

TEST(Gateway, EveryKindOfFailedLoadShowsTheCallersTextAndEmptiesTheDocument) {
    HttpReply serverError;
    serverError.status = 500;
    serverError.body = test::statusDocument("PRINCIPAL", "OK");
    const std::vector<std::pair<const char*, HttpReply>> failures = {
        {"no reply", ScriptedTransport::failedReply()},
        {"HTTP 500 with XML", serverError},
        {"empty body", ScriptedTransport::okReply({})},
        {"not XML", ScriptedTransport::okReply("<html><body>Erro</body></html")},
        {"no element", ScriptedTransport::okReply("<?xml version=\"1.0\"?>")},
    };
    for (const auto& [what, reply] : failures) {
        ScriptedTransport transport;
        RecordingMessageBoxes boxes;
        transport.script(QStringLiteral("LOGIN"), reply);
        ReplyDocument doc;
        ASSERT_TRUE(doc.load(test::statusDocument("PRINCIPAL", "OK"))); // left over from an earlier use

        EXPECT_FALSE(Gateway(transport, boxes).CarregaXML(kUrl, doc, kFailure)) << what;
        EXPECT_TRUE(doc.isEmpty()) << what;
        ASSERT_EQ(boxes.count(), 1) << what;
        EXPECT_EQ(boxes.last().text, kFailure);
        EXPECT_EQ(boxes.last().title, QStringLiteral("ZaltEMISSAO - ERRO INESPERADO"));
        EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);
        EXPECT_EQ(boxes.last().buttons, MsgButtons::Ok);

        // The same failure with an empty text shows nothing.
        RecordingMessageBoxes quiet;
        EXPECT_FALSE(Gateway(transport, quiet).CarregaXML(kUrl, doc, QString())) << what;
        EXPECT_TRUE(quiet.empty()) << what;
    }
}

class ThrowingTransport : public Transport {
public:
    HttpReply get(const QString&) override { throw std::runtime_error("Memória insuficiente"); }
};

class ThrowingUnknownTransport : public Transport {
public:
    HttpReply get(const QString&) override { throw 42; }
};

TEST(Gateway, RunTimeErrorShowsItsDescriptionUnderAviso) {
    ThrowingTransport transport;
    RecordingMessageBoxes boxes;
    ReplyDocument doc;
    EXPECT_FALSE(Gateway(transport, boxes).CarregaXML(kUrl, doc, kFailure));
    EXPECT_TRUE(doc.isEmpty());
    ASSERT_EQ(boxes.count(), 1); // the failure text is not shown then
    EXPECT_EQ(boxes.last().text, QStringLiteral("Memória insuficiente"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Aviso"));
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);

    ThrowingUnknownTransport unknown;
    RecordingMessageBoxes boxes2;
    EXPECT_FALSE(Gateway(unknown, boxes2).CarregaXML(kUrl, doc, QString()));
    ASSERT_EQ(boxes2.count(), 1);
    EXPECT_FALSE(boxes2.last().text.isEmpty());
    EXPECT_EQ(boxes2.last().title, QStringLiteral("Aviso"));
}

} // namespace
} // namespace zalt
