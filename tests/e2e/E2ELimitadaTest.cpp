// End to end on a form with a limited item area: company 821 generates the NF of an open order
// with decimal quantities, an IPI above R$ 1.000,00 and four installments through the real
// windows and zalt-server, then reprints it; both prints equal the golden transcript
// tests/fixtures/e2e/<kNomeGolden> (ZALT_UPDATE_GOLDEN=1 writes it instead).
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/ServidorDemo.h"
#include "emission/FrmOFT.h"
#include "emission/FrmReImprimeNF.h"
#include "nf_layouts/Transcricao.h"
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

// The demo order of company 821, establishment 8201, for the limited-family form, and the NF
// its generation takes on the server date below (the next number of series 1).
const QString kDataServidor = QStringLiteral("07/01/2009");
const QString kOrdem = QStringLiteral("471");
const QString kNotaGerada = QStringLiteral("4111");
const QString kSerie = QStringLiteral("1");
const QString kNomeGolden = QStringLiteral("fixtures/e2e/nf-emp821-serie1-4111.txt");

void clica(QAbstractButton* botao) {
    ASSERT_NE(botao, nullptr);
    ASSERT_TRUE(botao->isVisible()) << s(botao->objectName());
    ASSERT_TRUE(botao->isEnabled()) << s(botao->objectName());
    QTest::mouseClick(botao, Qt::LeftButton);
}

void escolhe(MDIMenu& menu, const char* entrada) {
    auto* acao = menu.findChild<QAction*>(QLatin1String(entrada));
    ASSERT_NE(acao, nullptr) << entrada;
    ASSERT_TRUE(acao->isEnabled()) << entrada;
    acao->trigger();
}

template <typename Janela> Janela* janelaAberta(MDIMenu& menu) {
    for (QMdiSubWindow* sub : menu.mdiArea()->subWindowList())
        if (auto* j = qobject_cast<Janela*>(sub->widget())) return j;
    return nullptr;
}

int linhaDaOrdem(const FrmOFT& frm, const QString& ordem) {
    for (int linha = 0; linha < frm.sprDados()->rowCount(); ++linha)
        if (frm.sprDados()->item(linha, 0)->text() == ordem) return linha;
    return -1;
}

QString comparaComGolden(const MemorySpooler& spooler) {
    return testing::comparaComArquivoGolden(kNomeGolden, testing::transcreve(spooler.jobs()));
}

TEST(E2ELimitada, Company821PrintsItsNfOnItsOwnFormAtGenerationAndReprint) {
    test::ServidorDemo servidor(kDataServidor);
    ASSERT_FALSE(servidor.baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor.saida());
    test::ClienteReal c(servidor.baseUrl());
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    {
        test::AoAbrirModal login(test::digitaLogin("821", "admin", "zalt-admin"));
        ASSERT_TRUE(menu.iniciar());
        ASSERT_TRUE(login.executou());
    }
    ASSERT_TRUE(test::esperaAte([&] { return !menu.painel2()->text().isEmpty(); }))
        << s(c.boxes.texts().join(" | "));
    ASSERT_EQ(c.ctx.sessao.gCodEmpresa, 821);
    ASSERT_EQ(c.ctx.sessao.gIdEstabelecimento, 8201);

    // Generation: the order selected with the mouse, printed without a word on the form of 821.
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mOFT"));
    FrmOFT* oft = janelaAberta<FrmOFT>(menu);
    ASSERT_NE(oft, nullptr);
    const int linha = linhaDaOrdem(*oft, kOrdem);
    ASSERT_GE(linha, 0) << "a ordem " << s(kOrdem) << " não está na lista";
    QTableWidget* grade = oft->sprDados();
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualItemRect(grade->item(linha, 1)).center());
    ASSERT_EQ(s(oft->ordemAtiva()), s(kOrdem));
    ASSERT_NO_FATAL_FAILURE(clica(oft->cmdSelecionar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    ASSERT_EQ(c.spooler.jobs().size(), 2u);
    EXPECT_EQ(s(c.spooler.jobs()[0].documentName), "Nota Fiscal");
    EXPECT_EQ(s(c.spooler.jobs()[1].documentName), "Nota Fiscal");
    EXPECT_EQ(s(comparaComGolden(c.spooler)), "");
    const QString impressa = testing::transcreve(c.spooler.jobs());
    ASSERT_NO_FATAL_FAILURE(clica(oft->CmdFechar()));
    ASSERT_TRUE(test::esperaAte([&] { return janelaAberta<FrmOFT>(menu) == nullptr; }));

    // Reprint: found by series and number, the same two jobs.
    ASSERT_NO_FATAL_FAILURE(escolhe(menu, "mRINF"));
    FrmReImprimeNF* reimpressao = janelaAberta<FrmReImprimeNF>(menu);
    ASSERT_NE(reimpressao, nullptr);
    const int indice = reimpressao->cboSerie()->findData(kSerie);
    ASSERT_GE(indice, 0);
    reimpressao->cboSerie()->setCurrentIndex(indice);
    emit reimpressao->cboSerie()->activated(indice);
    reimpressao->txtNF()->setFocus();
    reimpressao->txtNF()->clear();
    test::digita(reimpressao->txtNF(), kNotaGerada);
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdPesquisar()));
    ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    c.spooler.clear();
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->cmdSelecionar()));
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(testing::transcreve(c.spooler.jobs())), s(impressa));
    ASSERT_NO_FATAL_FAILURE(clica(reimpressao->CmdFechar()));
    EXPECT_TRUE(c.encerramentos.empty());
}

} // namespace
} // namespace zalt
