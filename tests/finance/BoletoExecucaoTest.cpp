// The print run of the bank slips with the fake context: requests and jobs in order, the numbers
// taken, the refusals before anything is sent, a marking refused mid-run, a printer failure after
// a marking, rows of a bank the printout does not serve.
#include "BoletoTeste.h"
#include "finance/ImpressaoBoleto.h"
#include "finance/ImprimeBoleto.h"
#include "server/Writes.h"
#include "shell/ContextoTeste.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;

namespace {

const QByteArray kOk = respostaOk();
const QStringList kMarcacoes = comandosMarcacao();

class BoletoExecucao : public ::testing::Test {
protected:
    void SetUp() override {
        t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
        carteira(QStringLiteral("57"));
        for (const QString& c : kMarcacoes)
            t.transport.reply(c, kOk);
    }
    void carteira(const QString& cnab, const QString& banco = QStringLiteral("1084"),
                  const QString& agencia = QStringLiteral("1234"), const QString& conta = QStringLiteral("567890")) {
        t.transport.reply(QStringLiteral("sel_carteira_cob"), respostaCarteira(QStringLiteral("1001"), banco, cnab, agencia, conta));
    }
    ResultadoBoletos imprime(const QString& numero, bool inclui = false, qint64 idCarteira = 1001) {
        return imprimeBoletos(t.ctx, PedidoBoletos{idCarteira, numero, inclui}, linhas);
    }
    void linha(const Fields& campos, bool marcada = true) {
        linhas.push_back(LinhaBoleto{documentosBoleto({linhaBoleto(campos)})[0], marcada});
    }
    // Rows of both sources: a collection document and two receivables, one not ticked between.
    void linhasDasDuasOrigens() {
        linha({{"NR_DOC", "C100-101"}, {"ID_TIP_DOC", "12"}, {"ID_ETB_ZALT", "100"}});
        linha({{"NR_DOC", "3001/1"}, {"TIPO_DOCTO", "DOCTO_RECEBER"}, {"ID_NR_CTL", "5501"}, {"ID_ETB_ZALT", "5281"},
               {"ID_PES_BAN", "1016"}});
        linha({{"NR_DOC", "3002/1"}}, false);
        linha({{"NR_DOC", "3003/2"}, {"TIPO_DOCTO", "DOCTO_RECEBER"}, {"ID_NR_CTL", "5502"}, {"ID_PES_BAN", "1095"}});
    }
    QStringList marcacoes() const {
        QStringList out;
        for (const QString& u : t.transport.urls())
            if (kMarcacoes.contains(ScriptedTransport::commandOf(u), Qt::CaseInsensitive)) out << u;
        return out;
    }
    static QStringList chaves(const QString& url) { return ScriptedTransport::keysOf(url); }
    static std::string valor(const QString& url, const char* chave) {
        return s(ScriptedTransport::valueOf(url, QLatin1String(chave)));
    }

    ContextoTeste t;
    std::vector<LinhaBoleto> linhas;
};

TEST_F(BoletoExecucao, LayoutAMarksAndEntersEachSlipBeforeItsJobs) {
    linhasDasDuasOrigens();
    const ResultadoBoletos r = imprime(QStringLiteral("00123"));

    ASSERT_EQ(t.transport.count(), 7) << s(t.transport.urls().join("\n"));
    const QString carteira = t.transport.url(0);
    EXPECT_EQ(chaves(carteira), (QStringList{"comando", "ID_EMP_ZALT", "ID_CRT_COB", "ServerName"}));
    EXPECT_EQ(valor(carteira, "ID_CRT_COB"), "1001");

    const QStringList m = marcacoes();
    ASSERT_EQ(m.size(), 6);
    EXPECT_EQ(s(ScriptedTransport::commandOf(m[0])), "altera_docto_cob");
    EXPECT_EQ(chaves(m[0]), (QStringList{"comando", "ID_ETB", "ID_TIP_DOC", "NR_DOC", "NR_BOL_BANC", "ServerName"}));
    EXPECT_EQ(valor(m[0], "NR_DOC"), "C100-101");
    EXPECT_EQ(valor(m[0], "NR_BOL_BANC"), "00123"); // the first number as typed
    EXPECT_EQ(s(ScriptedTransport::commandOf(m[1])), "insere_car_cob");
    EXPECT_EQ(chaves(m[1]), (QStringList{"comando", "ID_EMP_ZALT", "ID_ETB", "ID_TIP_DOC", "NR_DOC", "ID_CRT_COB",
                                         "NR_BOL_BANC", "ID_PES_USU", "ServerName"}));
    EXPECT_EQ(valor(m[1], "ID_CRT_COB"), "1001");
    EXPECT_EQ(valor(m[1], "NR_BOL_BANC"), "00123");
    EXPECT_EQ(s(ScriptedTransport::commandOf(m[2])), "altera_docto_rec");
    EXPECT_EQ(chaves(m[2]), (QStringList{"comando", "ID_ETB", "ID_NR_CTL", "ServerName", "NR_BOL_BANC"}));
    EXPECT_EQ(valor(m[2], "ID_ETB"), "5281");
    EXPECT_EQ(valor(m[2], "ID_NR_CTL"), "5501");
    EXPECT_EQ(valor(m[2], "NR_BOL_BANC"), "124");
    EXPECT_EQ(s(ScriptedTransport::commandOf(m[3])), "insere_car_rec");
    EXPECT_EQ(chaves(m[3]), (QStringList{"comando", "ID_EMP_ZALT", "ID_ETB", "ID_NR_CTL", "ID_CRT_COB", "NR_BOL_BANC",
                                         "ID_PES_USU", "ServerName"}));
    for (const QString& entrada : {m[1], m[3]}) {
        EXPECT_EQ(valor(entrada, "ID_EMP_ZALT"), "100");
        EXPECT_EQ(valor(entrada, "ID_PES_USU"), "10001");
    }
    EXPECT_EQ(valor(m[5], "NR_BOL_BANC"), "125");
    EXPECT_EQ(valor(m[5], "ID_NR_CTL"), "5502");
    for (const QString& u : m)
        EXPECT_EQ(valor(u, "ServerName"), "ZALTSQL01");

    // Two jobs per slip, equal to the slips rendered alone.
    ASSERT_EQ(t.spooler.jobs().size(), 6u);
    const char* numeros[] = {"123", "124", "125"};
    const int linhasImpressas[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.spooler.jobs()[2 * i].bytes, trabalhoPreparacaoBoleto().bytes);
        const NossoNumeroA nn = *nossoNumeroA(QLatin1String(numeros[i]), QStringLiteral("1234"), QStringLiteral("567890"));
        EXPECT_EQ(t.spooler.jobs()[2 * i + 1].bytes, ImprimeBoletoA(linhas[linhasImpressas[i]].documento, nn).bytes) << i;
    }
    EXPECT_EQ(r.impressas, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(r.quantidade, 3);
    EXPECT_TRUE(r.esvaziaNumero);
    EXPECT_TRUE(t.boxes.empty()) << s(t.boxes.texts().join("|"));
}

TEST_F(BoletoExecucao, LayoutBSendsOnlyTheMarkingWithTheSevenDigitsAndTheirDigit) {
    carteira(QStringLiteral("101"), QStringLiteral("1095"), QStringLiteral("3456"), QStringLiteral("0123456"));
    linhasDasDuasOrigens();
    const ResultadoBoletos r = imprime(QStringLiteral("123"), true); // ticked: still no portfolio request

    const QStringList m = marcacoes();
    ASSERT_EQ(m.size(), 3) << s(t.transport.urls().join("\n"));
    EXPECT_EQ(s(ScriptedTransport::commandOf(m[0])), "altera_docto_cob");
    EXPECT_EQ(valor(m[0], "NR_BOL_BANC"), "00001236");
    EXPECT_EQ(s(ScriptedTransport::commandOf(m[1])), "altera_docto_rec");
    EXPECT_EQ(valor(m[1], "NR_BOL_BANC"), "00001244"); // 0000124: S = 18, r = 7
    EXPECT_EQ(valor(m[2], "NR_BOL_BANC"), "00001252"); // 0000125: S = 20, r = 9
    ASSERT_EQ(t.spooler.jobs().size(), 6u);
    EXPECT_EQ(t.spooler.jobs()[1].bytes, ImprimeBoletoB(linhas[0].documento, *nossoNumeroB(QStringLiteral("123"))).bytes);
    EXPECT_EQ(t.spooler.jobs()[5].bytes, ImprimeBoletoB(linhas[3].documento, *nossoNumeroB(QStringLiteral("125"))).bytes);
    EXPECT_EQ(r.quantidade, 3);
}

TEST_F(BoletoExecucao, AnAgencyAndAccountLongerThanTheBasePrintWithItsFirstTwentyThreeDigits) {
    const struct {
        const char* agencia;
        const char* conta;
        const char* nossoNumero;
    } casos[] = {
        {"1234", "5678901", "NOSSO NUMERO: 0000000000123/9"}, // 24 digits
        {"1234-5", "567890", "NOSSO NUMERO: 0000000000123/6"}, // the agency with its check digit
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.conta);
        ContextoTeste u;
        u.logado(100, 100);
        u.transport.reply(QStringLiteral("sel_carteira_cob"),
                          respostaCarteira(QStringLiteral("1001"), QStringLiteral("1084"), QStringLiteral("57"),
                                           QLatin1String(c.agencia), QLatin1String(c.conta)));
        for (const QString& m : kMarcacoes)
            u.transport.reply(m, kOk);
        std::vector<LinhaBoleto> uma = {LinhaBoleto{documentosBoleto({linhaBoleto()})[0], true}};
        const ResultadoBoletos r = imprimeBoletos(u.ctx, PedidoBoletos{1001, QStringLiteral("123"), false}, uma);
        EXPECT_TRUE(u.boxes.empty()) << s(u.boxes.texts().join("|"));
        ASSERT_EQ(u.spooler.jobs().size(), 2u);
        EXPECT_TRUE(QString::fromLatin1(u.spooler.jobs()[1].bytes).contains(QLatin1String(c.nossoNumero)));
        EXPECT_EQ(r.quantidade, 1);
    }
}

TEST_F(BoletoExecucao, EveryRefusalComesBeforeAnyMarkingOrJob) {
    struct Caso {
        const char* nome;
        qint64 idCarteira;
        const char* numero;
        const char* cnab;
        const char* agencia;
        const char* conta;
        const char* mensagem; // start of the one message
        bool pedeCarteira;
        ResultadoBoletos::Foco foco;
    };
    using F = ResultadoBoletos::Foco;
    const Caso casos[] = {
        {"sem carteira", 0, "123", "57", "1234", "567890", "Carteira Cobrança é um campo obrigatório!     ", false, F::Carteira},
        {"sem número", 1001, "", "57", "1234", "567890", "Nr. Boleto Bancário é um campo obrigatório!     ", false, F::Numero},
        {"vírgula", 1001, "12,3", "57", "1234", "567890", "Nr. Boleto Bancário deve ter de 1 a 13 dígitos", false, F::Numero},
        {"14 dígitos", 1001, "12345678901234", "57", "1234", "567890", "Nr. Boleto Bancário deve ter", false, F::Numero},
        {"colado com letras", 1001, "12a", "57", "1234", "567890", "Nr. Boleto Bancário deve ter", false, F::Numero},
        {"carteira sem agência", 1001, "123", "57", "", "567890", "A carteira de cobrança escolhida não tem", true, F::Nenhum},
        {"carteira sem CNAB", 1001, "123", "", "1234", "567890", "A carteira de cobrança escolhida não tem", true, F::Nenhum},
        {"conta curta", 1001, "123", "57", "1234", "56789", "A agência (1234) e a conta (56789)", true, F::Nenhum},
        {"passa de 13 dígitos", 1001, "9999999999999", "57", "1234", "567890", "O número do boleto passaria de 13", true, F::Nenhum},
        {"passa de 7 dígitos", 1001, "9999999", "101", "1234", "567890", "O número do boleto passaria de 7", true, F::Numero},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoTeste u;
        u.logado(100, 100);
        u.transport.reply(QStringLiteral("sel_carteira_cob"),
                          respostaCarteira(QStringLiteral("1001"), QStringLiteral("1084"), QLatin1String(c.cnab),
                                           QLatin1String(c.agencia), QLatin1String(c.conta)));
        for (const QString& m : kMarcacoes)
            u.transport.reply(m, kOk);
        std::vector<LinhaBoleto> duas = {LinhaBoleto{documentosBoleto({linhaBoleto()})[0], true},
                                         LinhaBoleto{documentosBoleto({linhaBoleto()})[0], true}};
        const ResultadoBoletos r =
            imprimeBoletos(u.ctx, PedidoBoletos{c.idCarteira, QLatin1String(c.numero), false}, duas);
        ASSERT_EQ(u.boxes.count(), 1);
        EXPECT_TRUE(u.boxes.last().text.startsWith(QString::fromUtf8(c.mensagem))) << s(u.boxes.last().text);
        EXPECT_EQ(u.boxes.last().icon, MsgIcon::Information);
        EXPECT_EQ(s(u.boxes.last().title), "ZAlt");
        EXPECT_EQ(u.transport.count(), c.pedeCarteira ? 1 : 0);
        EXPECT_TRUE(u.spooler.jobs().empty());
        EXPECT_TRUE(r.impressas.empty());
        EXPECT_FALSE(r.esvaziaNumero);
        EXPECT_EQ(r.foco, c.foco);
    }
}

// A slip whose amount is beyond the range of the arithmetic is refused while the slips are
// rendered, before anything is marked on the server or sent to the printer, on both layouts.
TEST_F(BoletoExecucao, AnAmountOutOfRangeStopsTheRunBeforeAnyMarkingOrJob) {
    for (const char* cnab : {"57", "101"}) {
        SCOPED_TRACE(cnab);
        ContextoTeste u;
        u.logado(100, 100);
        u.transport.reply(QStringLiteral("sel_carteira_cob"),
                          respostaCarteira(QStringLiteral("1001"), QStringLiteral("1084"), QLatin1String(cnab),
                                           QStringLiteral("1234"), QStringLiteral("567890")));
        for (const QString& m : kMarcacoes)
            u.transport.reply(m, kOk);
        std::vector<LinhaBoleto> duas = {
            LinhaBoleto{documentosBoleto({linhaBoleto()})[0], true},
            LinhaBoleto{documentosBoleto({linhaBoleto({{"NR_DOC", "4690/1"},
                                                       {"VL_PRN_DOC", "1234567890123456789012345678.90"}})})[0],
                        true}};
        const ResultadoBoletos r = imprimeBoletos(u.ctx, PedidoBoletos{1001, QStringLiteral("123"), false}, duas);
        EXPECT_EQ(u.boxes.texts(), QStringList{QStringLiteral(
                                       "O documento Nº 4690/1 (SP MATRIZ) - Comercial Ribeiro Rodrigues Ltda. tem um "
                                       "valor fora da faixa que o sistema consegue calcular. Nenhum boleto foi "
                                       "impresso.     ")});
        EXPECT_EQ(u.transport.count(), 1) << "the portfolio only";
        EXPECT_EQ(u.spooler.offered(), 0);
        EXPECT_TRUE(r.impressas.empty());
    }
}

TEST_F(BoletoExecucao, AFailedPortfolioRequestStopsWithTheGatewayMessageOnly) {
    linhasDasDuasOrigens();
    t.transport.fail(QStringLiteral("sel_carteira_cob"));
    const ResultadoBoletos r = imprime(QStringLiteral("1"));
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_TRUE(t.boxes.last().text.startsWith(QStringLiteral("ERRO Zalt0009"))) << s(t.boxes.last().text);
    EXPECT_TRUE(marcacoes().isEmpty());
    EXPECT_TRUE(t.spooler.jobs().empty());
    EXPECT_FALSE(r.esvaziaNumero);
}

// A marking whose reply was lost once (the server restarted meanwhile): the same request goes
// again with the same id, and the run goes on as if nothing had happened: every slip marked once
// and printed.
TEST_F(BoletoExecucao, AMarkingWhoseReplyWasLostIsSentAgainWithItsId) {
    linhasDasDuasOrigens();
    t.transport.enqueueFailure(QStringLiteral("altera_docto_rec"));
    const ResultadoBoletos r = imprime(QStringLiteral("123"));
    EXPECT_EQ(r.impressas, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(t.spooler.jobs().size(), 6u);
    EXPECT_TRUE(t.boxes.empty()) << s(t.boxes.texts().join("|"));

    QList<HttpRequest> m;
    for (const HttpRequest& p : t.transport.requests())
        if (kMarcacoes.contains(ScriptedTransport::commandOf(p.url), Qt::CaseInsensitive)) m << p;
    ASSERT_EQ(m.size(), 7);
    EXPECT_EQ(m[3].url, m[2].url); // the receivable's marking, sent again
    EXPECT_EQ(requestId(m[3]), requestId(m[2]));
    QSet<QByteArray> ids;
    for (const HttpRequest& p : m) {
        EXPECT_FALSE(requestId(p).isEmpty());
        ids.insert(requestId(p));
    }
    EXPECT_EQ(ids.size(), 6); // one per marking
}

TEST_F(BoletoExecucao, AMarkingRefusedOrLostMidRunStopsBeforeThatSlip) {
    struct Caso {
        const char* nome;
        const char* comando;
        bool falhaCarga;
        const char* texto;
        const char* seguimento; // what the message leads the user to
    };
    // A number the server refused is never proposed again: the user is asked for another one.
    // A server out of reach refused nothing: the same number is the next one.
    const char* const outroNumero =
        "que não foi impresso. Boletos impressos: 1. Informe outro número de boleto";
    const Caso casos[] = {
        {"marcação recusada", "altera_docto_rec", false,
         "O boleto nº 124 já pertence ao documento X desta carteira", outroNumero},
        {"entrada recusada", "insere_car_rec", false, "Carteira de cobrança não encontrada.", outroNumero},
        {"servidor fora", "altera_docto_rec", true,
         "ERRO Zalt0009 - Não foi possível obter os dados da Internet.",
         "Boletos impressos: 1. Próximo número: 124."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        t.spooler.clear();
        t.transport.clearRecord();
        t.boxes.clear();
        linhas.clear();
        linhasDasDuasOrigens();
        if (c.falhaCarga)
            t.transport.fail(QLatin1String(c.comando)); // for the whole time limit
        else
            t.transport.enqueueReply(QLatin1String(c.comando),
                                     statusDocument(QStringLiteral("PRINCIPAL"), QString::fromUtf8(c.texto)));
        const ResultadoBoletos r = imprime(QStringLiteral("123"));

        EXPECT_EQ(t.spooler.jobs().size(), 2u); // the first slip only
        EXPECT_EQ(r.impressas, std::vector<int>{0});
        EXPECT_TRUE(r.esvaziaNumero);
        ASSERT_EQ(t.boxes.count(), 1);
        const QString msg = t.boxes.last().text;
        EXPECT_TRUE(msg.startsWith(QString::fromUtf8(c.texto))) << s(msg);
        EXPECT_TRUE(msg.contains(QStringLiteral("Nº 3001/1"))) << s(msg);
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.seguimento))) << s(msg);
        if (!c.falhaCarga) {
            EXPECT_TRUE(
                msg.contains(QStringLiteral("O servidor não aceitou o boleto nº 124 do documento Nº 3001/1")))
                << s(msg);
            EXPECT_FALSE(msg.contains(QStringLiteral("Próximo número"))) << s(msg);
            EXPECT_EQ(r.foco, ResultadoBoletos::Foco::Numero);
        }
        EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
        // Nothing is asked for the rows after it.
        for (const QString& u : marcacoes())
            EXPECT_NE(valor(u, "ID_NR_CTL"), "5502");
    }
}

TEST_F(BoletoExecucao, APrinterFailureAfterTheMarkingNamesTheMarkedDocument) {
    linhasDasDuasOrigens();
    t.spooler.failJobNumber(4); // the slip job of the second slip
    const ResultadoBoletos r = imprime(QStringLiteral("123"));
    EXPECT_EQ(r.impressas, std::vector<int>{0});
    EXPECT_EQ(marcacoes().size(), 4); // both slips marked and entered
    ASSERT_EQ(t.boxes.count(), 1);
    const QString msg = t.boxes.last().text;
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Não foi possível imprimir o boleto nº 124 do documento Nº 3001/1")))
        << s(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("marcado com o número 124"))) << s(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("Boletos impressos: 1. Próximo número: 125."))) << s(msg);
}

TEST_F(BoletoExecucao, RowsOfAnUnservedBankOrUnknownTypeKeepTheirTicksAndAreNamed) {
    linha({{"NR_DOC", "A-1"}});
    linha({{"NR_DOC", "B-2"}, {"ID_PES_BAN", "999"}});
    linha({{"NR_DOC", "C-3"}, {"TIPO_DOCTO", "OUTRO"}});
    linha({{"NR_DOC", "D-4"}, {"ID_PES_BAN", ""}});
    linha({{"NR_DOC", "E-5"}});
    const ResultadoBoletos r = imprime(QStringLiteral("7"));

    EXPECT_EQ(r.impressas, (std::vector<int>{0, 4}));
    EXPECT_EQ(t.spooler.jobs().size(), 4u); // no job at all for the rows left out
    const QStringList m = marcacoes();
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(valor(m[0], "NR_DOC"), "A-1");
    EXPECT_EQ(valor(m[2], "NR_DOC"), "E-5");
    EXPECT_EQ(valor(m[2], "NR_BOL_BANC"), "8"); // a row left out takes no number
    ASSERT_EQ(t.boxes.count(), 1);
    const QString msg = t.boxes.last().text;
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Boletos impressos: 2."))) << s(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("Nº B-2 (SP MATRIZ) - Comercial Ribeiro Rodrigues Ltda.: banco 999 não atendido")))
        << s(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("Nº C-3 (SP MATRIZ) - Comercial Ribeiro Rodrigues Ltda.: tipo de documento \"OUTRO\"")))
        << s(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("Nº D-4 (SP MATRIZ) - Comercial Ribeiro Rodrigues Ltda.: banco não informado")))
        << s(msg);
    EXPECT_FALSE(msg.contains(QStringLiteral("A-1")));
}

TEST_F(BoletoExecucao, WithIncludeTickedEveryRowTakesThePortfolioBank) {
    linha({{"NR_DOC", "A-1"}, {"ID_PES_BAN", "999"}});
    linha({{"NR_DOC", "B-2"}, {"ID_PES_BAN", "1084"}});
    EXPECT_EQ(imprime(QStringLiteral("7"), true).impressas, (std::vector<int>{0, 1}));

    t.spooler.clear();
    carteira(QStringLiteral("57"), QStringLiteral("999"));
    const ResultadoBoletos r = imprime(QStringLiteral("9"), true);
    EXPECT_TRUE(r.impressas.empty());
    EXPECT_TRUE(t.spooler.jobs().empty());
    EXPECT_TRUE(t.boxes.last().text.contains(QStringLiteral("Nº B-2 (SP MATRIZ) - Comercial Ribeiro Rodrigues Ltda.: banco 999")));
}

TEST_F(BoletoExecucao, NothingTickedAsksForARowAndEmptiesTheBoxOnlyWhenTheGridHasRows) {
    linha({}, false);
    ResultadoBoletos r = imprime(QStringLiteral("5"));
    EXPECT_EQ(s(t.boxes.last().text), "Selecione um item na Lista!     ");
    EXPECT_TRUE(r.esvaziaNumero);
    EXPECT_TRUE(t.spooler.jobs().empty());

    linhas.clear();
    r = imprime(QStringLiteral("5"));
    EXPECT_EQ(s(t.boxes.last().text), "Selecione um item na Lista!     ");
    EXPECT_FALSE(r.esvaziaNumero);
    EXPECT_EQ(t.boxes.count(), 2);
}

} // namespace
