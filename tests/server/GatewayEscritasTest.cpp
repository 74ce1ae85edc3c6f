// Writes sent exactly once, as in the program: the real transport, the transfer off the UI thread
// under the wait notice, against a server that runs a write once per request id and keeps its
// reply. Its reply cut, or the server restarted between the write and the reply: the same request
// goes again with the same id, and the caller gets the one reply. A server that never answers: no
// Cancel, the failure at the time limit.
#include "platform/CurlTransport.h"
#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/Writes.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedServerDialogs.h"
#include "support/ServidorDeEscritas.h"
#include "support/ServidorMudo.h"

#include <gtest/gtest.h>

// Readable QStrings in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zalt {
namespace {

using namespace std::chrono_literals;
using test::RecordingMessageBoxes;
using test::ScriptedWaitNotice;
using test::ServidorDeEscritas;

const QString kFalha = falhaInternet(QStringLiteral("0004"));

// The NF number of a generation's reply.
QString numeroDaNota(const ReplyDocument& doc) {
    return LeTexto(doc.selectSingleNode("PRINCIPAL"), 0, QStringLiteral("ID_NF_TORVO"));
}

struct Cliente {
    explicit Cliente(int limiteMs = 30000) : gateway(transport, boxes, limiteMs) {
        gateway.setWaitNotice(&aviso);
    }
    CurlTransport transport;
    RecordingMessageBoxes boxes;
    ScriptedWaitNotice aviso;
    Gateway gateway;
};

TEST(GatewayEscritas, AWriteWhoseReplyIsLostRunsOnceAndTheCallerGetsItsOneReply) {
    enum class Falha { CortaAResposta, ReiniciaEntreAEscritaEAResposta };
    for (const Falha falha : {Falha::CortaAResposta, Falha::ReiniciaEntreAEscritaEAResposta}) {
        SCOPED_TRACE(falha == Falha::CortaAResposta ? "reply cut" : "server restarted");
        ServidorDeEscritas servidor;
        ASSERT_FALSE(servidor.baseUrl().isEmpty());
        if (falha == Falha::CortaAResposta)
            servidor.cortaAProximaResposta();
        else
            servidor.reiniciaAntesDaProximaResposta(600ms); // two resends refused meanwhile
        Cliente c;

        ReplyDocument doc;
        EXPECT_TRUE(c.gateway.CarregaXML(
            servidor.baseUrl() + QStringLiteral("COMANDO=SP_GERA_NF&ID_ORD_FAT=5001"), doc, kFalha));
        EXPECT_EQ(numeroDaNota(doc), QStringLiteral("1"));
        EXPECT_EQ(doc.status(), QStringLiteral("OK"));
        EXPECT_TRUE(c.boxes.empty());
        EXPECT_EQ(servidor.execucoes(), 1);
        EXPECT_EQ(servidor.reinicios(), falha == Falha::CortaAResposta ? 0 : 1);
        // Sent again, each time the same request with the same id; the last got the kept reply.
        const auto pedidos = servidor.pedidos();
        ASSERT_GE(pedidos.size(), 2u);
        for (const auto& p : pedidos) {
            EXPECT_EQ(p.comando, "SP_GERA_NF");
            EXPECT_EQ(p.id, pedidos.front().id);
        }
        EXPECT_FALSE(pedidos.front().id.empty());
        EXPECT_EQ(c.aviso.startedCount(), 1);
        EXPECT_EQ(c.aviso.finishedCount(), 1);
        EXPECT_FALSE(c.gateway.busy());
    }
}

// Two writes are two ids, run twice; a read carries none.
TEST(GatewayEscritas, EachWriteHasAnIdOfItsOwnAndAReadNone) {
    ServidorDeEscritas servidor;
    ASSERT_FALSE(servidor.baseUrl().isEmpty());
    Cliente c;
    ReplyDocument doc;
    const QString geracao = servidor.baseUrl() + QStringLiteral("COMANDO=SP_GERA_NF&ID_ORD_FAT=5001");
    ASSERT_TRUE(c.gateway.CarregaXML(geracao, doc, kFalha));
    EXPECT_EQ(numeroDaNota(doc), QStringLiteral("1"));
    ASSERT_TRUE(c.gateway.CarregaXML(geracao, doc, kFalha));
    EXPECT_EQ(numeroDaNota(doc), QStringLiteral("2"));
    ASSERT_TRUE(
        c.gateway.CarregaXML(servidor.baseUrl() + QStringLiteral("comando=sel_gera_nf"), doc, kFalha));

    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_FALSE(pedidos[0].id.empty());
    EXPECT_FALSE(pedidos[1].id.empty());
    EXPECT_NE(pedidos[0].id, pedidos[1].id);
    EXPECT_EQ(pedidos[2].id, "");
    EXPECT_EQ(servidor.execucoes(), 2);
}

// A server that takes the write and never answers: the notice offers no Cancel (pressing it does
// nothing), the request is not sent twice, and the caller's failure comes at the time limit. A
// read to the same server is cancelled from its notice at once.
TEST(GatewayEscritas, AWriteNeverAnsweredHasNoCancelAndFailsAtTheTimeLimit) {
    constexpr int kLimiteMs = 2000; // the notice shows at 1 s
    struct Caso {
        const char* comando;
        bool cancelavel;
    };
    for (const Caso caso : {Caso{"SP_GERA_NF", false}, Caso{"sel_gera_nf", true}}) {
        SCOPED_TRACE(caso.comando);
        test::ServidorMudo mudo;
        ASSERT_FALSE(mudo.baseUrl().isEmpty());
        Cliente c(kLimiteMs);
        c.aviso.cancelAfterMs(0);

        ReplyDocument doc;
        EXPECT_FALSE(c.gateway.CarregaXML(
            mudo.baseUrl() + QStringLiteral("COMANDO=") + QLatin1String(caso.comando), doc, kFalha));
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_EQ(c.boxes.texts(), QStringList{kFalha});
        EXPECT_EQ(c.aviso.shownCount(), 1);
        EXPECT_EQ(c.aviso.cancelOffered(), caso.cancelavel);
        EXPECT_EQ(mudo.pedidos(), 1);
        if (caso.cancelavel) {
            EXPECT_LT(c.aviso.waitedMs(), kLimiteMs);
        } else {
            // It waited out the whole limit, and was stopped by it: the transport's own is 30 s.
            EXPECT_GE(c.aviso.waitedMs(), kLimiteMs);
            EXPECT_LT(c.aviso.waitedMs(), 20000);
        }
    }
}

} // namespace
} // namespace zalt
