#include "server/Gateway.h"
#include "server/Writes.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ReplyBuilders.h"
#include "support/ScriptedTransport.h"

// The server's own reply writers, for the replies that must load.
#include "commands/AllCommands.h"
#include "commands/Registry.h"
#include "commands/Settings.h"
#include "commands/ShellCommands.h"
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"
#include "store/Database.h"

#include <QTemporaryDir>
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

// Anything but a reply of the server's shape that comes with HTTP 200 (a proxy's page, another
// service's XML, a near miss of either shape) fails as an HTTP 502 does: the same box, the
// document emptied.
TEST(Gateway, ADocumentOfNoReplyShapeFailsAsA502Does) {
    const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::vector<std::pair<const char*, QByteArray>> foreign = {
        {"proxy's XHTML sign-in page", test::proxySignInPage()},
        {"another XML root",
         QByteArray(kDeclaration) + "<resposta comando=\"LOGIN\" status=\"OK\"><linha A=\"1\"/></resposta>"},
        {"root xml without the rowset namespaces", "<xml><rs:data><z:row A=\"1\"/></rs:data></xml>"},
        {"recordset without rs:data",
         "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
         "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\"><s:Schema/></xml>"},
        {"PRINCIPAL without the declaration", "<PRINCIPAL COMANDO=\"LOGIN\" STATUS=\"OK\"/>"},
        {"PRINCIPAL whose first attribute is not COMANDO",
         QByteArray(kDeclaration) + "<PRINCIPAL STATUS=\"OK\" COMANDO=\"LOGIN\"/>"},
        {"PRINCIPAL without a status", QByteArray(kDeclaration) + "<PRINCIPAL COMANDO=\"LOGIN\"/>"},
    };
    HttpReply badGateway;
    badGateway.status = 502;
    badGateway.body = test::proxySignInPage();
    ScriptedTransport viaBadGateway;
    viaBadGateway.script(QStringLiteral("LOGIN"), badGateway);
    RecordingMessageBoxes asA502;
    ReplyDocument ignored;
    ASSERT_FALSE(Gateway(viaBadGateway, asA502).CarregaXML(kUrl, ignored, kFailure));
    ASSERT_EQ(asA502.count(), 1);

    for (const auto& [what, body] : foreign) {
        SCOPED_TRACE(what);
        ScriptedTransport transport;
        RecordingMessageBoxes boxes;
        transport.reply(QStringLiteral("LOGIN"), body);
        ReplyDocument doc;
        ASSERT_TRUE(doc.load(test::statusDocument("PRINCIPAL", "OK"))); // left over from an earlier use

        EXPECT_FALSE(Gateway(transport, boxes).CarregaXML(kUrl, doc, kFailure));
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_EQ(doc.status(), QString());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, asA502.last().text);
        EXPECT_EQ(boxes.last().title, asA502.last().title);
        EXPECT_EQ(boxes.last().icon, asA502.last().icon);
        EXPECT_EQ(boxes.last().buttons, asA502.last().buttons);

        RecordingMessageBoxes quiet;
        EXPECT_FALSE(Gateway(transport, quiet).CarregaXML(kUrl, doc, QString()));
        EXPECT_TRUE(quiet.empty());
    }
}

// The server's command table as the server builds it, on a database of its own.
struct TabelaDoServidor {
    QTemporaryDir folder;
    backend::Store store{folder.filePath(QStringLiteral("zalt.db")).toStdString()};
    backend::CommandRegistry registry;
    backend::SessionManager sessions{store};
    const backend::ServerSettings settings{};
};

// Every shape the server writes loads, as the server's own writers make it, and reads as before.
TEST(Gateway, EveryShapeOfTheServersRepliesLoads) {
    using namespace backend;
    static constexpr Column kColumns[] = {{"NM_FIL", FieldType::Text, 60},
                                          {"ID_ETB_ZALT", FieldType::Integer}};
    Recordset withRows(kColumns);
    withRows.row().text("Matriz").integer(100).row().null().integer(101);

    // The version reply as its command writes it (a client version older than the server's).
    TabelaDoServidor servidor;
    registerShellCommands(servidor.registry, servidor.sessions, servidor.settings);
    const Reply version =
        servidor.registry.find("VERSAO_ZALT_EMISSAO")
            ->handler(Request(Request::Params{{"comando", "VERSAO_ZALT_EMISSAO"}, {"Versao", "01/01/2000"}}),
                      nullptr, servidor.store);

    struct Case {
        const char* what;
        std::string body;
        QString status;      // ReplyDocument::status()
        QString firstOfRow1; // ReplyDocument::versionStatus()
        int rows;            // of the recordset, or children of PRINCIPAL
    };
    StatusDocument login("LOGIN", "OK");
    login.row("USUARIO").attr("NCOMPANYCODE", 7).attr("SERVERNAME", "ZALTSQL01");
    const Case cases[] = {
        {"recordset with rows", std::move(withRows).finish().body, {}, {}, 2},
        {"recordset without rows", Recordset(kColumns).finish().body, {}, {}, 0},
        {"status document with a row", std::move(login).finish().body, QStringLiteral("OK"),
         QStringLiteral("7"), 1},
        {"status document without rows",
         StatusDocument("verifica_direito_acesso", "OK").finish().body,
         QStringLiteral("OK"),
         {},
         0},
        {"refusal",
         refusalReply("SP_GERA_NF", "A ordem <5001> já foi faturada.").body,
         QStringLiteral("A ordem <5001> já foi faturada."),
         {},
         0},
        {"refusal of a request without a command",
         refusalReply("", "Comando não informado.").body,
         QStringLiteral("Comando não informado."),
         {},
         0},
        {"version reply", version.body, QStringLiteral("OK"),
         QString::fromUtf8(kOutdatedVersionStatus.data(), kOutdatedVersionStatus.size()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTransport transport;
        RecordingMessageBoxes boxes;
        transport.reply(QStringLiteral("LOGIN"), QByteArray::fromStdString(c.body));
        ReplyDocument doc;
        EXPECT_TRUE(Gateway(transport, boxes).CarregaXML(kUrl, doc, kFailure));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(doc.status(), c.status);
        EXPECT_EQ(doc.versionStatus(), c.firstOfRow1);
        const bool recordset = doc.selectSingleNode("xml/rs:data");
        EXPECT_EQ(int(recordset ? doc.recordsetRows().size() : elementChildren(doc.node(1)).size()), c.rows);
    }
}

// The login again, as the gateway sees it: a reply that is the server's refusal of the session
// calls the renewal (plugged in by the context), which loads its LOGIN while the refused request
// waits; once renewed, the request goes once more and the caller gets only the second reply.
struct Renovacao {
    enum class Faz { Renova, Desiste };
    Faz faz = Faz::Renova;
    int chamadas = 0;
    QStringList comandosNoCaminho; // what the transport had been asked when the renewal began

    Gateway::SessionRenewal funcao(ScriptedTransport& transport, Gateway& gateway) {
        return [this, &transport, &gateway](const Gateway::Load& carrega) {
            ++chamadas;
            comandosNoCaminho = transport.commands();
            EXPECT_TRUE(gateway.busy()); // no other request may start meanwhile
            ReplyDocument login;
            EXPECT_TRUE(carrega(QStringLiteral("http://servidor/Zuvurazev/ZaltEmissao.asp?comando=LOGIN"),
                                login, kFailure));
            return faz == Faz::Renova ? Gateway::Renewal::Renewed : Gateway::Renewal::Refused;
        };
    }
};

const QString kPedido =
    QStringLiteral("http://servidor/Zuvurazev/ZaltEmissao.asp?comando=sel_filiais&ServerName=SRV01");

TEST(GatewayLoginNovamente, ARefusedSessionRenewedSendsTheRequestOnceMoreAndGivesOnlyTheSecondReply) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    transport.enqueueReply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", kSessaoRecusada));
    transport.reply(QStringLiteral("sel_filiais"),
                    test::recordset({{{QStringLiteral("ID_ETB_ZALT"), QStringLiteral("100")}}}));
    transport.reply(QStringLiteral("LOGIN"), test::statusDocument("PRINCIPAL", "OK"));
    Gateway gateway(transport, boxes);
    Renovacao renovacao;
    gateway.setSessionRenewal(renovacao.funcao(transport, gateway));

    ReplyDocument doc;
    EXPECT_TRUE(gateway.CarregaXML(kPedido, doc, kFailure));
    EXPECT_EQ(renovacao.chamadas, 1);
    EXPECT_EQ(renovacao.comandosNoCaminho, QStringList{"sel_filiais"});
    EXPECT_EQ(transport.commands(), (QStringList{"sel_filiais", "LOGIN", "sel_filiais"}));
    EXPECT_EQ(transport.url(2), kPedido); // the same request, as it was
    EXPECT_EQ(doc.recordsetRows().size(), 1u);
    EXPECT_EQ(doc.status(), QString());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(gateway.busy());
}

TEST(GatewayLoginNovamente, WithoutANewSessionTheRefusalGoesToTheCallerAndNothingIsSentAgain) {
    struct Caso {
        const char* nome;
        bool renovacaoLigada;
        Renovacao::Faz faz;
        QStringList pedidos;
    };
    const Caso casos[] = {
        {"cancelled or other codes", true, Renovacao::Faz::Desiste, {"sel_filiais", "LOGIN"}},
        {"no renewal plugged in", false, Renovacao::Faz::Renova, {"sel_filiais"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ScriptedTransport transport;
        RecordingMessageBoxes boxes;
        transport.reply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", kSessaoRecusada));
        transport.reply(QStringLiteral("LOGIN"), test::statusDocument("PRINCIPAL", "OK"));
        Gateway gateway(transport, boxes);
        Renovacao renovacao;
        renovacao.faz = caso.faz;
        if (caso.renovacaoLigada) gateway.setSessionRenewal(renovacao.funcao(transport, gateway));

        ReplyDocument doc;
        EXPECT_TRUE(gateway.CarregaXML(kPedido, doc, kFailure));
        EXPECT_EQ(doc.status(), kSessaoRecusada);
        EXPECT_EQ(transport.commands(), caso.pedidos);
        EXPECT_TRUE(boxes.empty());
    }
}

// A renewal that did not ask the clerk (they said no before): the load fails without a box, the
// document empty, and nothing is sent again.
TEST(GatewayLoginNovamente, ARenewalThatDidNotAskFailsTheLoadQuietly) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    transport.reply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", kSessaoRecusada));
    Gateway gateway(transport, boxes);
    int chamadas = 0;
    gateway.setSessionRenewal([&](const Gateway::Load&) {
        ++chamadas;
        return Gateway::Renewal::NotAsked;
    });
    ReplyDocument doc;
    EXPECT_FALSE(gateway.CarregaXML(kPedido, doc, kFailure));
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(transport.commands(), QStringList{"sel_filiais"});
}

// Other replies never call the renewal: another refusal, a failed load, and a second refusal of
// the request sent again (one login again per request, never a loop).
TEST(GatewayLoginNovamente, OnlyTheSessionRefusalCallsTheRenewalAndOnlyOncePerRequest) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    Gateway gateway(transport, boxes);
    Renovacao renovacao;
    gateway.setSessionRenewal(renovacao.funcao(transport, gateway));
    transport.reply(QStringLiteral("LOGIN"), test::statusDocument("PRINCIPAL", "OK"));
    ReplyDocument doc;

    transport.reply(
        QStringLiteral("sel_filiais"),
        test::statusDocument("PRINCIPAL", "Sessão inválida ou expirada.")); // not the server's text
    EXPECT_TRUE(gateway.CarregaXML(kPedido, doc, kFailure));
    transport.fail(QStringLiteral("sel_filiais"));
    EXPECT_FALSE(gateway.CarregaXML(kPedido, doc, kFailure));
    EXPECT_EQ(renovacao.chamadas, 0);

    transport.clearRecord();
    transport.reply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", kSessaoRecusada));
    EXPECT_TRUE(gateway.CarregaXML(kPedido, doc, kFailure));
    EXPECT_EQ(renovacao.chamadas, 1);
    EXPECT_EQ(transport.commands(), (QStringList{"sel_filiais", "LOGIN", "sel_filiais"}));
    EXPECT_EQ(doc.status(), kSessaoRecusada);
}

// A request made while another one is under way (a timer's, a queued call's) is not sent: false,
// no box, the document empty; the one under way goes on.
TEST(GatewayLoginNovamente, ARequestMadeWhileOneIsUnderWayIsNotSent) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    transport.reply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", kSessaoRecusada));
    Gateway gateway(transport, boxes);
    bool aninhado = true;
    ReplyDocument doAninhado;
    gateway.setSessionRenewal([&](const Gateway::Load&) {
        EXPECT_TRUE(doAninhado.load(test::statusDocument("PRINCIPAL", "OK")));
        aninhado = gateway.CarregaXML(kPedido, doAninhado, kFailure);
        return Gateway::Renewal::Refused;
    });
    ReplyDocument doc;
    EXPECT_TRUE(gateway.CarregaXML(kPedido, doc, kFailure));
    EXPECT_FALSE(aninhado);
    EXPECT_TRUE(doAninhado.isEmpty());
    EXPECT_EQ(transport.count(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc.status(), kSessaoRecusada);
}

// --- Writes ----------------------------------------------------------------------------------

const QString kGeracao = QStringLiteral(
    "http://servidor/Zuvurazev/ZaltEmissao.asp?COMANDO=SP_GERA_NF&ID_ORD_FAT=5001&ServerName=SRV01");

HttpReply comStatus(long status) {
    HttpReply r;
    r.status = status;
    r.body = test::statusDocument("PRINCIPAL", "OK");
    r.error = QStringLiteral("HTTP %1").arg(status);
    return r;
}

// A write whose reply did not arrive is sent again, the same request with the same id, until one
// does; the caller gets that one reply. What counts as no reply: none at all (refused, cut, reset)
// and a proxy's word that it could not reach the server. A reply of the server, whatever its
// status, ends it, and a read is never sent twice.
TEST(GatewayEscritas, AWriteIsSentAgainWithItsIdUntilItsReplyArrives) {
    struct Caso {
        const char* nome;
        QString url;
        HttpReply primeira;
        int pedidos;
        bool carregou;
    };
    const QString leitura = QStringLiteral("http://servidor/Zuvurazev/ZaltEmissao.asp?comando=sel_gera_nf");
    const Caso casos[] = {
        {"no reply", kGeracao, ScriptedTransport::failedReply(), 2, true},
        {"bad gateway", kGeracao, comStatus(502), 2, true},
        {"unavailable", kGeracao, comStatus(503), 2, true},
        {"gateway time-out", kGeracao, comStatus(504), 2, true},
        {"the server's HTTP 500", kGeracao, comStatus(500), 1, false},
        {"a read without a reply", leitura, ScriptedTransport::failedReply(), 1, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ScriptedTransport transport;
        RecordingMessageBoxes boxes;
        const QString comando = ScriptedTransport::commandOf(caso.url);
        transport.enqueue(comando, caso.primeira);
        transport.reply(comando,
                        test::statusDocument("PRINCIPAL", "OK", {{"NF", {{"ID_NF_TORVO", "4689"}}}}));
        ReplyDocument doc;
        EXPECT_EQ(Gateway(transport, boxes).CarregaXML(caso.url, doc, kFailure), caso.carregou);
        EXPECT_EQ(transport.count(), caso.pedidos);
        EXPECT_EQ(boxes.count(), caso.carregou ? 0 : 1);
        if (caso.carregou) EXPECT_EQ(doc.status(), QStringLiteral("OK"));
        for (const HttpRequest& r : transport.requests()) {
            EXPECT_EQ(r.url, caso.url);
            EXPECT_EQ(requestId(r), requestId(transport.requests().front()));
        }
        EXPECT_EQ(requestId(transport.requests().front()).isEmpty(), caso.url == leitura);
    }
}

// No reply within the time limit: the caller's failure, after more than one try of the same id.
TEST(GatewayEscritas, AWriteWithoutAReplyForTheWholeTimeLimitFailsWithTheCallersText) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    transport.fail(QStringLiteral("SP_GERA_NF"));
    ReplyDocument doc;
    EXPECT_FALSE(Gateway(transport, boxes, 1000).CarregaXML(kGeracao, doc, kFailure));
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{kFailure});
    EXPECT_GE(transport.count(), 2);
    for (const HttpRequest& r : transport.requests())
        EXPECT_EQ(requestId(r), requestId(transport.requests().front()));
}

// A request made beforehand keeps its id however often it is loaded; each CarregaXML of a URL
// makes a new one.
TEST(GatewayEscritas, ARequestMadeBeforehandKeepsItsIdAndAUrlGetsANewOne) {
    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    transport.reply(QStringLiteral("SP_GERA_NF"), test::statusDocument("PRINCIPAL", "OK"));
    Gateway gateway(transport, boxes);
    const HttpRequest pendente = requestFor(kGeracao);
    ReplyDocument doc;
    EXPECT_TRUE(gateway.CarregaXML(pendente, doc, kFailure));
    EXPECT_TRUE(gateway.CarregaXML(pendente, doc, kFailure));
    EXPECT_TRUE(gateway.CarregaXML(kGeracao, doc, kFailure));
    EXPECT_TRUE(gateway.CarregaXML(kGeracao, doc, kFailure));
    const QList<HttpRequest>& r = transport.requests();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(requestId(r[0]), requestId(pendente));
    EXPECT_EQ(requestId(r[1]), requestId(pendente));
    EXPECT_NE(requestId(r[2]), requestId(pendente));
    EXPECT_NE(requestId(r[3]), requestId(r[2]));
}

// The client's list of writes against the server's own command table: every command the client
// sends with a request id is one the server may write with (not a kept reply, not one named as
// writing nothing), and every command of the table that writes is on the list, but the public
// LOGIN; the commands the client reads with are the rest of the table.
TEST(GatewayEscritas, TheClientsWritesAreTheServersWritingCommands) {
    using namespace backend;
    TabelaDoServidor servidor;
    CommandRegistry& registry = servidor.registry;
    registerAllCommands(registry, servidor.sessions, servidor.settings);

    for (const QString& comando : writeCommands()) {
        SCOPED_TRACE(comando.toStdString());
        const CommandDef* def = registry.find(comando.toStdString());
        ASSERT_NE(def, nullptr);
        EXPECT_TRUE(def->writes);
        EXPECT_EQ(def->access, Access::Session);
        EXPECT_TRUE(isWrite(QStringLiteral("http://servidor/?comando=") + comando.toLower()));
    }
    const CommandDef* login = registry.find("LOGIN");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->access, Access::Public);
    EXPECT_FALSE(isWrite(QStringLiteral("http://servidor/?comando=LOGIN")));

    const QStringList leituras = {"VERSAO_ZALT_EMISSAO",
                                  "verifica_direito_acesso",
                                  "sel_dados_empresa",
                                  "sel_ordem_fatu",
                                  "sel_impr_ordem_fatu",
                                  "Seleciona_Obs_Vnd_X_Ord",
                                  "Seleciona_Obs_Ord_X_Est",
                                  "sel_gera_nf",
                                  "SEL_SERIE_NF",
                                  "SEL_MOT_CAN",
                                  "SEL_NF",
                                  "sel_banco_agencia_conta",
                                  "seleciona_um_controle_cheque_emitido",
                                  "sel_filiais",
                                  "Sel_Cliente",
                                  "sel_duplicata",
                                  "sel_carteira",
                                  "sel_carteira_cob",
                                  "sel_boleto",
                                  "sel_filiais_remetente",
                                  "sel_motivos",
                                  "sel_etiquetas",
                                  "sel_dados_remetente",
                                  "sel_filias",
                                  "sel_pais",
                                  "sel_estado",
                                  "sel_cidade",
                                  "sel_dados_etq"};
    for (const QString& comando : leituras) {
        SCOPED_TRACE(comando.toStdString());
        const CommandDef* def = registry.find(comando.toStdString());
        ASSERT_NE(def, nullptr);
        EXPECT_FALSE(def->writes);
        EXPECT_FALSE(isWrite(QStringLiteral("http://servidor/?comando=") + comando));
    }
    // Nothing of the table is left out: each command is a write, a read or LOGIN.
    EXPECT_EQ(registry.size(), std::size_t(writeCommands().size() + leituras.size() + 1));
}

class ThrowingTransport : public Transport {
public:
    HttpReply get(const HttpRequest&, const std::atomic<bool>&) override {
        throw std::runtime_error("Memória insuficiente");
    }
};

class ThrowingUnknownTransport : public Transport {
public:
    HttpReply get(const HttpRequest&, const std::atomic<bool>&) override { throw 42; }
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
