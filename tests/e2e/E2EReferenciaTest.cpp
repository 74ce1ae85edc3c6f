// End to end on the reference-line family: the administrator of company 2161 (establishment
// 3341, whose form has a services area) generates the NF of an order with nine installments
// and product and service items through the real windows against the real zalt-server, then
// reprints it. Both prints equal the golden transcript tests/fixtures/e2e/<kNomeGolden> and
// the layout's own rendering of the NF data document the server gives.
// ZALT_UPDATE_GOLDEN=1 writes the golden file instead.
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/JanelasE2E.h"
#include "e2e/ServidorDemo.h"
#include "emission/FrmOFT.h"
#include "emission/FrmReImprimeNF.h"
#include "emission/OFTTeste.h"
#include "nf_layouts/ImprimeNFLayoutEtb3341.h"
#include "nf_layouts/Transcricao.h"
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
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
const QString kNomeGolden = QStringLiteral("fixtures/e2e/nf-etb3341-9-parcelas.txt");

using test::clica;
using test::escolhe;
using test::janelaAberta;

// The demo copies an open order of the establishment twice, with 9 and with 10 installments,
// after every other order: the two highest order numbers of the list, 9 installments first.
int linhaDaOrdemComNoveParcelas(const FrmOFT& frm) {
    std::vector<std::pair<qint64, int>> ordens;
    for (int linha = 0; linha < frm.sprDados()->rowCount(); ++linha)
        ordens.emplace_back(frm.sprDados()->item(linha, 0)->text().toLongLong(), linha);
    if (ordens.size() < 2) return -1;
    std::sort(ordens.begin(), ordens.end());
    return ordens[ordens.size() - 2].second;
}

TEST(E2EReferencia, GeneratesAndReprintsAnNfOfEstablishment3341OnItsOwnLayout) {
    test::ServidorDemo servidor(kDataServidor);
    ASSERT_FALSE(servidor.baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor.saida());
    test::ClienteReal c(servidor.baseUrl());
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    ASSERT_NO_FATAL_FAILURE(test::entra(menu, c, "2161", "admin", "zalt-admin"));
    ASSERT_EQ(c.ctx.sessao.gCodEmpresa, 2161);
    ASSERT_EQ(c.ctx.sessao.gIdEstabelecimento, 3341);

    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mOFT"));
    FrmOFT* oft = janelaAberta<FrmOFT>(menu);
    ASSERT_NE(oft, nullptr);
    const int linha = linhaDaOrdemComNoveParcelas(*oft);
    ASSERT_GE(linha, 0);
    QTableWidget* grade = oft->sprDados();
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                      grade->visualItemRect(grade->item(linha, 1)).center());
    ASSERT_NO_FATAL_FAILURE(clica(oft->cmdSelecionar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    ASSERT_EQ(c.spooler.jobs().size(), 2u);
    const std::vector<PrintJob> impressos = c.spooler.jobs();
    EXPECT_EQ(s(testing::comparaComArquivoGolden(kNomeGolden, testing::transcreve(impressos))), "");

    // The NF that was printed: the last number of series 1 in the golden's foot.
    const QStringList linhasNf = testing::linhasImpressas(impressos[1]);
    ASSERT_FALSE(linhasNf.isEmpty());
    const QString nf = linhasNf.first().trimmed();
    ASSERT_EQ(nf.size(), 6) << s(nf);

    // The same jobs as the layout renders from the NF data document the server gives.
    const DadosSessao& sessao = c.ctx.sessao;
    const RequestUrl url = c.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_gera_nf"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(sessao.gIdEstabelecimento))
                               .add(QStringLiteral("ID_NF_TORVO"), QString::number(nf.toInt()))
                               .add(QStringLiteral("CD_SER_NF"), QStringLiteral("1"))
                               .serverName(sessao.gServerName);
    ReplyDocument dados;
    ASSERT_TRUE(dados.load(test::getUrl(c.transport, url).body));
    const std::optional<DocumentoNF> doc = DocumentoNF::de(dados);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->inteiro(DocumentoNF::kCabecalho, "QTDE_PARC"), 9);
    bool temServico = false;
    for (const int i : doc->itens())
        temServico = temServico || doc->texto(i, "IC_TP_CAD") == QLatin1String("S");
    EXPECT_TRUE(temServico);
    EXPECT_EQ(s(testing::transcreve(ImprimeNFLayoutEtb3341(*doc, QString::number(nf.toInt()), 2161, 3341))),
              s(testing::transcreve(impressos)));
    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    ASSERT_TRUE(test::esperaAte([&] { return janelaAberta<FrmOFT>(menu) == nullptr; }));

    // Reprinted from the reprint window: the same jobs.
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mRINF"));
    FrmReImprimeNF* reimpressao = janelaAberta<FrmReImprimeNF>(menu);
    ASSERT_NE(reimpressao, nullptr);
    const int indice = reimpressao->cboSerie()->findData(QStringLiteral("1"));
    ASSERT_GE(indice, 0);
    reimpressao->cboSerie()->setCurrentIndex(indice);
    emit reimpressao->cboSerie()->activated(indice);
    reimpressao->txtNF()->setFocus();
    reimpressao->txtNF()->clear();
    test::digita(reimpressao->txtNF(), QString::number(nf.toInt()));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdPesquisar()));
    ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    c.spooler.clear();
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdSelecionar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(testing::transcreve(c.spooler.jobs())), s(testing::transcreve(impressos)));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->CmdFechar()));
    EXPECT_TRUE(c.encerramentos.empty());
}

} // namespace
} // namespace zalt
