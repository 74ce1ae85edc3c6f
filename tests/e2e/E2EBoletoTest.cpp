// End to end: bank slips through the real main window and search window, over libcurl, against
// the real zalt-server with its demo data (a subprocess on 127.0.0.1, its date fixed). The raw
// jobs go to a print folder (one file per job); they are compared with the golden transcripts
// tests/fixtures/e2e/boletos-*.txt (ZALT_UPDATE_GOLDEN=1 writes them) and with the slips rendered
// from the rows the window shows; the server is then asked which numbers the documents carry.
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/ServidorDemo.h"
#include "finance/ImprimeBoleto.h"
#include "finance/frmPesqBoleto.h"
#include "nf_layouts/Transcricao.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "shell/CaixaData.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

const QString kDataServidor = QStringLiteral("07/01/2009");
// The demo portfolios of company 100.
constexpr qint64 kCarteira57 = 1001;
constexpr qint64 kCarteira101 = 1002;

void digitaData(CaixaData* caixa, QWidget* proximo, const QString& digitos) {
    caixa->setFocus();
    test::digita(caixa, digitos);
    proximo->setFocus();
}

// The rows to tick: the first collection document and the first receivable of a served bank,
// and the first row of bank 999.
std::vector<int> escolheLinhas(const frmPesqBoleto& frm, int& naoAtendida) {
    int cobranca = -1, receber = -1;
    naoAtendida = -1;
    for (int i = 0; i < frm.sprDados()->rowCount(); ++i) {
        const DocumentoBoleto& d = frm.documento(i);
        if (d.idBanco == QLatin1String("999")) {
            if (naoAtendida < 0) naoAtendida = i;
        } else if (d.tipoDocto == kDoctoCobranca && cobranca < 0) {
            cobranca = i;
        } else if (d.tipoDocto == kDoctoReceber && receber < 0) {
            receber = i;
        }
    }
    std::vector<int> linhas;
    for (int i : {cobranca, receber})
        if (i >= 0) linhas.push_back(i);
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

// NR_BOL_BANC of every document of the portfolio on the server, by "establishment/number".
std::map<QString, QString> numerosNoServidor(test::ClienteComPasta& c, qint64 carteira) {
    const DadosSessao& sessao = c.ctx.sessao;
    const RequestUrl url = c.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_boleto"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(sessao.gCodEmpresa))
                               .add(QStringLiteral("ID_PES_CLI"), QString())
                               .add(QStringLiteral("ID_ETB_ZALT"), QString())
                               .add(QStringLiteral("ID_CRT_COB"), carteira)
                               .add(QStringLiteral("DT_VNC_DE"), QString())
                               .add(QStringLiteral("DT_VNC_ATE"), QString())
                               .add(QStringLiteral("DT_EMS_DE"), QString())
                               .add(QStringLiteral("DT_EMS_ATE"), QString())
                               .add(QStringLiteral("ID_PES_USU"), sessao.gCodUsuario)
                               .add(QStringLiteral("IC_INC_CAR"), QStringLiteral("N"))
                               .serverName(sessao.gServerName);
    ReplyDocument doc;
    std::map<QString, QString> out;
    if (!c.ctx.gateway.CarregaXML(url, doc, QStringLiteral("sel_boleto"))) return out;
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    for (int i = 0; i < static_cast<int>(doc.recordsetRows().size()); ++i)
        out[LeTexto(dados, i, QStringLiteral("ID_ETB_ZALT")) + u'/' + LeTexto(dados, i, QStringLiteral("NR_DOC"))] =
            LeTexto(dados, i, QStringLiteral("NR_BOL_BANC"));
    return out;
}

QString chave(const DocumentoBoleto& d) {
    return d.idEstabelecimento + u'/' + d.numeroDocumento;
}

class E2EBoleto : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidor = new test::ServidorDemo(kDataServidor); }
    static void TearDownTestSuite() {
        delete servidor;
        servidor = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(servidor->baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor->saida());
    }
    static test::ServidorDemo* servidor;
};
test::ServidorDemo* E2EBoleto::servidor = nullptr;

// Searches the portfolio (issued since 2000, due until 2010), ticks the rows chosen, types the
// first number and prints. Gives the rows printed.
struct Impressao {
    std::vector<int> linhas;
    int naoAtendida = -1;
    std::vector<DocumentoBoleto> documentos; // of the rows printed
};

void imprimeCarteira(frmPesqBoleto& frm, qint64 carteira, const QString& numero, bool comNaoAtendida, Impressao& r) {
    digitaData(frm.txtDtEmsDe(), frm.txtDtEmsAte(), QStringLiteral("01012000"));
    digitaData(frm.txtDtVncAte(), frm.cboCartCob(), QStringLiteral("31122010"));
    const int indice = frm.cboCartCob()->findData(carteira);
    ASSERT_GT(indice, 0);
    frm.cboCartCob()->setCurrentIndex(indice);
    ASSERT_NO_FATAL_FAILURE(test::clica(frm.cmdPesquisar()));
    ASSERT_GT(frm.sprDados()->rowCount(), 0);
    r.linhas = escolheLinhas(frm, r.naoAtendida);
    ASSERT_EQ(r.linhas.size(), 2u) << "a carteira deveria ter documentos das duas origens";
    for (int i : r.linhas) {
        frm.marca(i, true);
        r.documentos.push_back(frm.documento(i));
    }
    if (comNaoAtendida) {
        ASSERT_GE(r.naoAtendida, 0) << "a carteira deveria ter um documento do banco 999";
        frm.marca(r.naoAtendida, true);
    }
    frm.txtNr_Bol_Banc()->setFocus();
    test::digita(frm.txtNr_Bol_Banc(), numero);
    ASSERT_NO_FATAL_FAILURE(test::clica(frm.cmdImprimir()));
}

TEST_F(E2EBoleto, SearchTickPrintBothLayoutsAndTheDocumentsAreMarked) {
    test::ClienteComPasta c(servidor->baseUrl());
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    ASSERT_TRUE(test::entra(menu, QStringLiteral("100"), QStringLiteral("admin"), QStringLiteral("zalt-admin")));
    ASSERT_EQ(c.ctx.sessao.gCodEmpresa, 100);

    Impressao a, b;
    std::vector<PrintJob> trabalhosA, trabalhosB;
    QStringList mensagensA, mensagensB;
    bool marcadaNaoAtendida = false, caixaVazia = false;
    test::AoAbrirModal janela([&](QWidget* w) {
        auto* frm = qobject_cast<frmPesqBoleto*>(w);
        ASSERT_NE(frm, nullptr);
        ASSERT_EQ(frm->cboCartCob()->count(), 3) << s(c.boxes.texts().join(" | "));

        // Layout A, first number typed with leading zeros.
        ASSERT_NO_FATAL_FAILURE(imprimeCarteira(*frm, kCarteira57, QStringLiteral("00123"), false, a));
        trabalhosA = c.retiraTrabalhos();
        mensagensA = c.boxes.texts();
        caixaVazia = frm->txtNr_Bol_Banc()->text().isEmpty();
        c.boxes.clear();

        // Layout B with a row of an unserved bank among the ticked ones.
        ASSERT_NO_FATAL_FAILURE(imprimeCarteira(*frm, kCarteira101, QStringLiteral("5"), true, b));
        trabalhosB = c.retiraTrabalhos();
        mensagensB = c.boxes.texts();
        marcadaNaoAtendida = frm->marcada(b.naoAtendida);
        test::clica(frm->cmdVoltar());
    });
    QAction* entrada = menu.findChild<QAction*>(QStringLiteral("mnuBoleto"));
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(entrada->isEnabled());
    entrada->trigger();
    ASSERT_TRUE(janela.executou());
    ASSERT_FALSE(HasFatalFailure());

    // Layout A: two jobs per slip, as rendered from the rows shown, and as the golden file.
    EXPECT_TRUE(mensagensA.isEmpty()) << s(mensagensA.join(" | "));
    EXPECT_TRUE(caixaVazia);
    ASSERT_EQ(trabalhosA.size(), 4u);
    const char* numerosA[] = {"123", "124"};
    for (int i = 0; i < 2; ++i) {
        const auto nn = nossoNumeroA(QLatin1String(numerosA[i]), QStringLiteral("1234"), QStringLiteral("56789-0"));
        ASSERT_TRUE(nn);
        EXPECT_EQ(trabalhosA[2 * i].bytes, trabalhoPreparacaoBoleto().bytes);
        EXPECT_EQ(trabalhosA[2 * i + 1].bytes, ImprimeBoletoA(a.documentos[i], *nn).bytes) << i;
    }
    EXPECT_EQ(s(testing::comparaComArquivoGolden(QStringLiteral("fixtures/e2e/boletos-carteira-57.txt"),
                                                 testing::transcreve(trabalhosA))),
              "");

    // Layout B: the unserved row got no job, kept its tick and was named.
    ASSERT_EQ(trabalhosB.size(), 4u);
    EXPECT_EQ(trabalhosB[1].bytes, ImprimeBoletoB(b.documentos[0], *nossoNumeroB(QStringLiteral("5"))).bytes);
    EXPECT_EQ(trabalhosB[3].bytes, ImprimeBoletoB(b.documentos[1], *nossoNumeroB(QStringLiteral("6"))).bytes);
    EXPECT_EQ(s(testing::comparaComArquivoGolden(QStringLiteral("fixtures/e2e/boletos-carteira-101.txt"),
                                                 testing::transcreve(trabalhosB))),
              "");
    ASSERT_EQ(mensagensB.size(), 1) << s(mensagensB.join(" | "));
    EXPECT_TRUE(mensagensB[0].contains(QStringLiteral("banco 999 não atendido"))) << s(mensagensB[0]);
    EXPECT_TRUE(marcadaNaoAtendida);

    // On the server: each document carries its slip number as a whole value.
    const auto em57 = numerosNoServidor(c, kCarteira57);
    EXPECT_EQ(s(em57.at(chave(a.documentos[0]))), "123");
    EXPECT_EQ(s(em57.at(chave(a.documentos[1]))), "124");
    const auto em101 = numerosNoServidor(c, kCarteira101);
    EXPECT_EQ(s(em101.at(chave(b.documentos[0]))), "51"); // 0000005 and its digit 1
    EXPECT_EQ(s(em101.at(chave(b.documentos[1]))), "60"); // 0000006 and its digit 0
}

} // namespace
} // namespace zalt
