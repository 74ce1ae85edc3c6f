// End to end: from a billing order to a printed nota fiscal, through the real main window,
// login window and NF windows (as the client plugs them in), over libcurl, against the real
// zalt-server with its demo data (a subprocess on 127.0.0.1, its date fixed so that the NF
// printed is always the same). The raw jobs go to a memory spooler and are compared with the
// golden transcript tests/fixtures/e2e/<kNomeGolden>; ZALT_UPDATE_GOLDEN=1 writes it instead.
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/JanelasE2E.h"
#include "e2e/ServidorDemo.h"
#include "emission/FrmOFT.h"
#include "emission/FrmReImprimeNF.h"
#include "emission/OFTTeste.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/Transcricao.h"
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"
#include "shell/FrmLogon.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include "support/TestCertificates.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// The demo data of company 100, establishment 100 on the server date below: the open order
// whose sale carries observations, and the NF its generation takes (the next number of series 1).
const QString kDataServidor = QStringLiteral("07/01/2009");
const QString kOrdemComObservacao = QStringLiteral("30");
const QString kClienteDaOrdem = QStringLiteral("Comercial Ribeiro Rodrigues Ltda.");
const QString kObservacaoDaVenda = QStringLiteral("Não aceitar devolução sem autorização do vendedor.\n"
                                                  "Cliente não recebe mercadoria aos sábados.\n"
                                                  "Entregar somente em horário comercial, das 8h às 17h.");
const QString kNotaGerada = QStringLiteral("4689");
const QString kSerie = QStringLiteral("1");
// The golden file, named from the NF printing helper's golden folder (tests/nf_layouts/golden).
const QString kNomeGolden = QStringLiteral("fixtures/e2e/nf-padrao-serie1-4689.txt");

using test::clica;
using test::escolhe;
using test::janelaAberta;

int linhaDaOrdem(const FrmOFT& frm, const QString& ordem) {
    for (int linha = 0; linha < frm.sprDados()->rowCount(); ++linha)
        if (frm.sprDados()->item(linha, 0)->text() == ordem) return linha;
    return -1;
}

// Selects the order's row with the mouse, as a user does.
void selecionaComOMouse(FrmOFT& frm, const QString& ordem) {
    const int linha = linhaDaOrdem(frm, ordem);
    ASSERT_GE(linha, 0) << "a ordem " << s(ordem) << " não está na lista";
    QTableWidget* grade = frm.sprDados();
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                      grade->visualItemRect(grade->item(linha, 1)).center());
    ASSERT_EQ(s(frm.ordemAtiva()), s(ordem));
}

// Chooses the series by its code (the entry's data) as a user picks it, and types the number.
void informaNota(FrmReImprimeNF& frm, const QString& serie, const QString& numero) {
    const int indice = frm.cboSerie()->findData(serie);
    ASSERT_GE(indice, 0) << "série " << s(serie) << " não listada";
    frm.cboSerie()->setCurrentIndex(indice);
    emit frm.cboSerie()->activated(indice);
    frm.txtNF()->setFocus();
    frm.txtNF()->clear();
    test::digita(frm.txtNF(), numero);
}

QString comparaComGoldenDaNota(const MemorySpooler& spooler) {
    return testing::comparaComArquivoGolden(kNomeGolden, testing::transcreve(spooler.jobs()));
}

class E2EEmissao : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidor = new test::ServidorDemo(kDataServidor); }
    static void TearDownTestSuite() {
        delete servidor; // the subprocess ends here
        servidor = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(servidor->baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor->saida());
    }

    static test::ServidorDemo* servidor;
};
test::ServidorDemo* E2EEmissao::servidor = nullptr;

TEST_F(E2EEmissao, GeneratesTheNFOfAnOrderWithSalesObservationsThenReprintsAndCancelsIt) {
    test::ClienteReal c(servidor->baseUrl());
    MDIMenu menu(c.ctx);
    registraJanelas(menu);

    // Log in as the administrator of company 100.
    ASSERT_NO_FATAL_FAILURE(test::entra(menu, c, "100", "admin", "zalt-admin"));
    ASSERT_EQ(c.ctx.sessao.gCodEmpresa, 100);
    ASSERT_EQ(c.ctx.sessao.gIdEstabelecimento, 100);
    EXPECT_EQ(s(c.ctx.sessao.gDataServidor), s(kDataServidor));

    // "Nota Fiscal" > "Impressão de NF": the open orders of the establishment.
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mOFT"));
    FrmOFT* oft = janelaAberta<FrmOFT>(menu);
    ASSERT_NE(oft, nullptr);
    ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    const int ordensAntes = oft->sprDados()->rowCount();
    const int linha = linhaDaOrdem(*oft, kOrdemComObservacao);
    ASSERT_GE(linha, 0) << "a ordem " << s(kOrdemComObservacao) << " não está na lista";
    EXPECT_EQ(s(oft->sprDados()->item(linha, 1)->text()), s(kClienteDaOrdem));

    // Select it with the mouse and generate; the sales observations are confirmed.
    ASSERT_NO_FATAL_FAILURE(selecionaComOMouse(*oft, kOrdemComObservacao));
    {
        test::RespondeAlertas alertas(QStringLiteral("S"));
        ASSERT_NO_FATAL_FAILURE(clica(oft->cmdSelecionar()));
        ASSERT_EQ(alertas.vistos().size(), 1u);
        EXPECT_EQ(s(alertas.vistos()[0].legenda), s(frmMensagemAlerta::kLegendaConfirmacao));
        EXPECT_EQ(s(alertas.vistos()[0].mensagem), s(kObservacaoDaVenda));
        EXPECT_EQ(s(alertas.vistos()[0].botoes), "OC");
    }
    // Printed without a word; the jobs are the NF on the default layout.
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    ASSERT_FALSE(c.spooler.jobs().empty());
    EXPECT_EQ(s(comparaComGoldenDaNota(c.spooler)), "");
    const std::vector<PrintJob> impressos = c.spooler.jobs();
    // The order has left the list, and no row is current; the timer runs again.
    EXPECT_EQ(linhaDaOrdem(*oft, kOrdemComObservacao), -1);
    EXPECT_EQ(oft->sprDados()->rowCount(), ordensAntes - 1);
    EXPECT_TRUE(oft->ordemAtiva().isNull());
    EXPECT_TRUE(oft->Timer()->isActive());

    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    ASSERT_TRUE(test::esperaAte([&] { return janelaAberta<FrmOFT>(menu) == nullptr; }));

    // "Nota Fiscal" > "ReImpressão de NF": found by series and number, printed again the same.
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mRINF"));
    FrmReImprimeNF* reimpressao = janelaAberta<FrmReImprimeNF>(menu);
    ASSERT_NE(reimpressao, nullptr);
    ASSERT_EQ(reimpressao->modo(), FrmReImprimeNF::Modo::Reimpressao);
    ASSERT_NO_FATAL_FAILURE(informaNota(*reimpressao, kSerie, kNotaGerada));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdPesquisar()));
    ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(reimpressao->LBLCliente()->text()), s(kClienteDaOrdem));
    EXPECT_EQ(s(reimpressao->LblTipoNf()->text()), "VENDA");
    EXPECT_EQ(s(reimpressao->LblDtEm()->text()), s(kDataServidor));
    c.spooler.clear();
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdSelecionar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(comparaComGoldenDaNota(c.spooler)), "");
    EXPECT_EQ(s(testing::transcreve(c.spooler.jobs())), s(testing::transcreve(impressos)));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->CmdFechar()));
    ASSERT_TRUE(test::esperaAte([&] { return janelaAberta<FrmReImprimeNF>(menu) == nullptr; }));

    // "Nota Fiscal" > "Cancelamento de NF": cancelled with the option of billing the order again.
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mCNF"));
    FrmReImprimeNF* cancelamento = janelaAberta<FrmReImprimeNF>(menu);
    ASSERT_NE(cancelamento, nullptr);
    ASSERT_EQ(cancelamento->modo(), FrmReImprimeNF::Modo::Cancelamento);
    ASSERT_NO_FATAL_FAILURE(informaNota(*cancelamento, kSerie, kNotaGerada));
    ASSERT_NO_FATAL_FAILURE(clica(cancelamento->cmdPesquisar()));
    ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(cancelamento->LBLCliente()->text()), s(kClienteDaOrdem));
    ASSERT_NO_FATAL_FAILURE(clica(cancelamento->OptionReimp(0)));
    ASSERT_GT(cancelamento->CboMot_Can()->count(), 0);
    cancelamento->CboMot_Can()->setCurrentIndex(0);
    const qint64 motivo = cancelamento->CboMot_Can()->currentData().toLongLong();
    c.spooler.clear();
    ASSERT_NO_FATAL_FAILURE(clica(cancelamento->cmdSelecionar()));
    ASSERT_EQ(c.boxes.count(), 1) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(c.boxes.last().text), "Nota fiscal cancelada com sucesso");
    EXPECT_TRUE(c.spooler.jobs().empty());

    // SEL_NF no longer finds it: the window says so and keeps nothing selected.
    c.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(informaNota(*cancelamento, kSerie, kNotaGerada));
    ASSERT_NO_FATAL_FAILURE(clica(cancelamento->cmdPesquisar()));
    ASSERT_EQ(c.boxes.count(), 1);
    EXPECT_EQ(s(c.boxes.last().text), "Nota Fiscal não encontrada ou Cancelada !!!    ");
    EXPECT_TRUE(cancelamento->notaSelecionada().isEmpty());
    ASSERT_NO_FATAL_FAILURE(clica(cancelamento->CmdFechar()));
    ASSERT_TRUE(test::esperaAte([&] { return janelaAberta<FrmReImprimeNF>(menu) == nullptr; }));

    // The window cannot send a second cancellation of it; in this session the server refuses one.
    const DadosSessao& sessao = c.ctx.sessao;
    const RequestUrl segundaVez = c.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sp_can_nf"))
                                      .add(QStringLiteral("ID_ETB_ZALT"), qint64(sessao.gIdEstabelecimento))
                                      .add(QStringLiteral("IC_TIP_NF"), QStringLiteral("V"))
                                      .add(QStringLiteral("ID_NF_TORVO"), kNotaGerada)
                                      .add(QStringLiteral("CD_SER_NF"), kSerie)
                                      .add(QStringLiteral("id_mot_can"), motivo)
                                      .add(QStringLiteral("id_pes_usu"), sessao.gCodUsuario)
                                      .add(QStringLiteral("Tipo_Can"), QStringLiteral("C"))
                                      .serverName(sessao.gServerName);
    ReplyDocument segunda;
    ASSERT_TRUE(segunda.load(test::getUrl(c.transport, segundaVez).body));
    EXPECT_EQ(s(segunda.status()), "A Nota Fiscal nº 4689 da série 1 já foi cancelada.");

    // Cancelled for billing again: the order is listed once more.
    c.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mOFT"));
    oft = janelaAberta<FrmOFT>(menu);
    ASSERT_NE(oft, nullptr);
    EXPECT_GE(linhaDaOrdem(*oft, kOrdemComObservacao), 0);
    EXPECT_EQ(oft->sprDados()->rowCount(), ordensAntes);
    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_TRUE(c.encerramentos.empty());
}

// A suite of its own, so its server starts afresh: the generation takes the same NF number.
// A client whose proxy answers a command with a body of its own (each suite has its own server).
class E2EEmissaoAtrasDeProxy : public E2EEmissao {
protected:
    // Logs in as the administrator of company 100 and, in the billing-order window, generates
    // the NF of the order with sales observations, confirming them; the window stays open.
    static void geraANotaDaOrdem(test::ClienteReal& c, MDIMenu& menu, FrmOFT*& oft) {
        registraJanelas(menu);
        ASSERT_NO_FATAL_FAILURE(test::entra(menu, c, "100", "admin", "zalt-admin"));
        ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mOFT"));
        oft = janelaAberta<FrmOFT>(menu);
        ASSERT_NE(oft, nullptr);
        ASSERT_NO_FATAL_FAILURE(selecionaComOMouse(*oft, kOrdemComObservacao));
        test::RespondeAlertas alertas(QStringLiteral("S"));
        ASSERT_NO_FATAL_FAILURE(clica(oft->cmdSelecionar()));
    }
};

// A proxy in front of the server answers the generation with its sign-in page after the server
// generated the NF: the user is told to check whether it was generated and to use the reprint
// window, nothing is printed, and that window finds the NF and prints it.
TEST_F(E2EEmissaoAtrasDeProxy, APageInPlaceOfTheGenerationReplyTellsTheUserToCheckTheNF) {
    test::ClienteReal c(servidor->baseUrl());
    c.proxy.trocaResposta(QStringLiteral("SP_GERA_NF"), test::proxySignInPage());
    MDIMenu menu(c.ctx);
    FrmOFT* oft = nullptr;
    ASSERT_NO_FATAL_FAILURE(geraANotaDaOrdem(c, menu, oft));

    ASSERT_EQ(c.boxes.count(), 2) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(c.boxes.messages()[0].text), s(falhaInternet(QStringLiteral("0004"))));
    EXPECT_EQ(s(c.boxes.messages()[0].title), "ZaltEMISSAO - ERRO INESPERADO");
    EXPECT_EQ(c.boxes.messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(s(c.boxes.messages()[1].text),
              "Favor verificar se a Nota Fiscal foi gerada. Caso tenha sido gerada, utilize a tela de "
              "Reimpressão de Nota Fiscal. ");
    EXPECT_EQ(s(c.boxes.messages()[1].title), "Aviso");
    EXPECT_EQ(c.boxes.messages()[1].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(c.spooler.jobs().empty());
    // The server generated it: the order has left the list.
    EXPECT_EQ(linhaDaOrdem(*oft, kOrdemComObservacao), -1);
    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    ASSERT_TRUE(test::esperaAte([&] { return janelaAberta<FrmOFT>(menu) == nullptr; }));

    // The reprint window finds it and prints it as the generation would have.
    c.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mRINF"));
    FrmReImprimeNF* reimpressao = janelaAberta<FrmReImprimeNF>(menu);
    ASSERT_NE(reimpressao, nullptr);
    ASSERT_NO_FATAL_FAILURE(informaNota(*reimpressao, kSerie, kNotaGerada));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdPesquisar()));
    ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(reimpressao->LBLCliente()->text()), s(kClienteDaOrdem));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdSelecionar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(comparaComGoldenDaNota(c.spooler)), "");
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->CmdFechar()));
    EXPECT_TRUE(c.encerramentos.empty());
}

class E2EEmissaoForaDaFaixa : public E2EEmissaoAtrasDeProxy {};

// The NF data come back, through the proxy, with two items whose weights and values the
// arithmetic cannot hold: the generated NF is not printed and the user is told why and where to
// print it.
TEST_F(E2EEmissaoForaDaFaixa, AnNfWithAValueOutOfRangeIsGeneratedAndNotPrinted) {
    test::ClienteReal c(servidor->baseUrl());
    c.proxy.trocaResposta(QStringLiteral("sel_gera_nf"),
                          testing::NfDocumentBuilder::comItensForaDaFaixa().xml());
    MDIMenu menu(c.ctx);
    FrmOFT* oft = nullptr;
    ASSERT_NO_FATAL_FAILURE(geraANotaDaOrdem(c, menu, oft));

    EXPECT_EQ(
        s(c.boxes.texts().join(" | ")),
        s(QStringLiteral("A Nota Fiscal nº ") + kNotaGerada + QStringLiteral(", série ") + kSerie +
          QStringLiteral(", foi gerada, mas a impressão falhou: Um valor do documento está fora da faixa "
                         "que o sistema consegue calcular. Ela pode ser impressa pela tela de Reimpressão "
                         "de Nota Fiscal. ")));
    EXPECT_EQ(c.spooler.offered(), 0);
    EXPECT_EQ(linhaDaOrdem(*oft, kOrdemComObservacao), -1);
    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    EXPECT_TRUE(c.encerramentos.empty());
}

// The server serves HTTPS with a certificate of the company's own authority, which the client is
// given in its settings ([servidor] ca).
class E2EEmissaoHttps : public E2EEmissaoAtrasDeProxy {
protected:
    static void SetUpTestSuite() {
        pasta = new QTemporaryDir;
        autoridade = new zalt::test::TestAuthority;
        const zalt::test::PemPair servidorTls = autoridade->issue();
        const QString certificado = pasta->filePath(QStringLiteral("servidor.pem"));
        const QString chave = pasta->filePath(QStringLiteral("servidor.key"));
        zalt::test::writeTextFile(certificado.toStdString(), servidorTls.certificate);
        zalt::test::writeTextFile(chave.toStdString(), servidorTls.key);
        zalt::test::writeTextFile(arquivoDaAutoridade().toStdString(), autoridade->certificatePem());
        servidor = new test::ServidorDemo(kDataServidor, {"--tls-cert", certificado, "--tls-key", chave});
    }
    static void TearDownTestSuite() {
        E2EEmissao::TearDownTestSuite();
        delete autoridade;
        delete pasta;
    }
    static QString arquivoDaAutoridade() { return pasta->filePath(QStringLiteral("autoridade.pem")); }

    static QTemporaryDir* pasta;
    static zalt::test::TestAuthority* autoridade;
};
QTemporaryDir* E2EEmissaoHttps::pasta = nullptr;
zalt::test::TestAuthority* E2EEmissaoHttps::autoridade = nullptr;

// The login, the lists (replies the server keeps) and the generation, a write, all over HTTPS:
// the NF is printed as over plain HTTP.
TEST_F(E2EEmissaoHttps, TheCompanysAuthorityInTheSettingsLetsTheClientGenerateAndPrintTheNF) {
    ASSERT_TRUE(servidor->baseUrl().startsWith(QStringLiteral("https://"))) << s(servidor->baseUrl());
    TransportSettings transporte;
    transporte.caFile = arquivoDaAutoridade();
    test::ClienteReal c(servidor->baseUrl(), transporte);
    MDIMenu menu(c.ctx);
    FrmOFT* oft = nullptr;
    ASSERT_NO_FATAL_FAILURE(geraANotaDaOrdem(c, menu, oft));

    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(comparaComGoldenDaNota(c.spooler)), "");
    EXPECT_EQ(linhaDaOrdem(*oft, kOrdemComObservacao), -1);
    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    EXPECT_TRUE(c.encerramentos.empty());
}

// Without the authority the server's certificate is not trusted: the version check and the login
// fail with their windows' texts, and no request reaches a command of the server.
TEST_F(E2EEmissaoHttps, WithoutTheCompanysAuthorityNothingIsSentAndTheWindowsSaySo) {
    const qsizetype saidaAntes = servidor->saida().size();
    test::ClienteReal c(servidor->baseUrl());
    MDIMenu menu(c.ctx);
    EXPECT_TRUE(menu.VerVersao(QStringLiteral("07/01/2009"))); // start-up goes on to the login
    ASSERT_EQ(c.boxes.count(), 1);
    EXPECT_EQ(s(c.boxes.last().text),
              "Não consegui verificar a versão do ZaltEMISSAO porque não tive acesso à internet!!!");

    c.boxes.clear();
    FrmLogon logon(c.ctx);
    logon.show();
    ASSERT_NO_FATAL_FAILURE(test::digitaLogin("100", "admin", "zalt-admin")(&logon));
    EXPECT_EQ(s(c.boxes.texts().join(" | ")),
              s(falhaInternet(QStringLiteral("0001")) + QStringLiteral(" | Houve um problema para efetuar o Login.")));
    EXPECT_FALSE(logon.isHidden()); // the login window waits for another try
    EXPECT_EQ(c.ctx.sessao.gCodEmpresa, 0);

    const QString saida = servidor->saida().mid(saidaAntes); // what the server did meanwhile
    EXPECT_FALSE(saida.contains(QStringLiteral(" VERSAO_ZALT_EMISSAO ")) || saida.contains(QStringLiteral(" LOGIN ")))
        << s(saida);
}

} // namespace
} // namespace zalt
