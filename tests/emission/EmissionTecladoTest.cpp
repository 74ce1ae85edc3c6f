// The emission windows by keyboard and screen reader, and as they grow: Tab leaves the
// billing-order grid for its buttons, the arrows choose the order, Space and Enter press the
// focused button, which acts on the highlighted order whichever way it was chosen; the window
// fills the main window's working area; the buttons' pictures read as what they do.
#include "OFTTeste.h"
#include "emission/FrmReImprimeNF.h"
#include "emission/frmManutDetOFT.h"
#include "emission/frmMensagemAlerta.h"
#include "shell/JanelaModal.h"
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace zalt::test {
namespace {

// The main window shown and active, so that the keyboard reaches its windows.
void mostra(MDIMenu& menu) {
    menu.show();
    QApplication::setActiveWindow(&menu);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
}

// Three orders; the window open in a shown main window.
struct OFTNaTela {
    OFTNaTela() {
        mostra(*j.menu);
        frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002"), ordemFaturamento("5003")});
        QApplication::processEvents();
    }
    QStringList botoes() const {
        QStringList nomes;
        for (QPushButton* b : {frm->cmdSelecionar(), frm->CmdAtualizar(), frm->CmdCanOft(), frm->cmdImprimirOF(),
                               frm->cmdDetOFT(), frm->CmdFechar()})
            nomes << b->objectName();
        return nomes;
    }
    JanelaOFT j;
    FrmOFT* frm = nullptr;
};

// From the grid, Down chooses the second order; Tab goes on to each button in turn; the key
// presses the focused button, and the button acts on the second order.
TEST(EmissionTeclado, SetaEscolheAOrdemTabLevaAosBotoesETeclaPressiona) {
    const struct {
        const char* botao;
        std::function<void(JanelaOFT&)> prepara;
        std::function<bool(JanelaOFT&)> agiu; // acted on order 5002
    } casos[] = {
        {"cmdSelecionar",
         [](JanelaOFT& j) {
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao({}));
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Ord_X_Est"), observacao({}));
             j.t.transport.reply(QStringLiteral("SP_GERA_NF"), status(QStringLiteral("Ordem bloqueada")));
         },
         [](JanelaOFT& j) {
             return j.urls().filter(QStringLiteral("SP_GERA_NF")).value(0).contains(QStringLiteral("ID_ORD_FAT=5002&"));
         }},
        {"CmdAtualizar", {}, [](JanelaOFT& j) { return j.recargas() == 1 && j.frm->ordemAtiva() == QStringLiteral("5002"); }},
        {"CmdCanOft", [](JanelaOFT& j) { j.t.boxes.setDefaultYesNoAnswer(MsgAnswer::No); },
         [](JanelaOFT& j) {
             return j.t.boxes.last().text == QStringLiteral("Confirma o cancelamento da Ordem de Faturamento nº 5002 ?     ");
         }},
        {"cmdImprimirOF",
         [](JanelaOFT& j) {
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), status(QStringLiteral("Recusada")));
         },
         [](JanelaOFT& j) { return j.urls().value(0).contains(QStringLiteral("Id_Ord_Fat=5002&")); }},
        {"cmdDetOFT",
         [](JanelaOFT& j) {
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), status(QStringLiteral("Recusada")));
         },
         [](JanelaOFT& j) { return j.urls().value(0).contains(QStringLiteral("Id_Ord_Fat=5002&")); }},
        {"CmdFechar", {}, [](JanelaOFT& j) { return j.menu->mdiArea()->subWindowList().isEmpty(); }},
    };
    const std::pair<Qt::Key, Qt::KeyboardModifiers> teclas[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [tecla, modificador] : teclas) {
        for (int i = 0; i < int(std::size(casos)); ++i) {
            const auto& caso = casos[i];
            SCOPED_TRACE(std::string(caso.botao) + " tecla " + std::to_string(tecla));
            OFTNaTela tela;
            QTableWidget* grade = tela.frm->sprDados();
            grade->setFocus();
            ASSERT_TRUE(grade->hasFocus());
            QTest::keyClick(grade, Qt::Key_Down);
            ASSERT_EQ(tela.frm->ordemAtiva(), QStringLiteral("5002"));
            for (int t = 0; t <= i; ++t)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focado = QApplication::focusWidget();
            ASSERT_NE(focado, nullptr);
            ASSERT_EQ(focado->objectName(), tela.botoes()[i]);
            EXPECT_EQ(grade->currentRow(), 1); // leaving the grid moved no order
            if (caso.prepara) caso.prepara(tela.j);
            tela.j.t.transport.clearRecord();
            QPointer<QWidget> pressionado(focado);
            QTest::keyClick(focado, tecla, modificador);
            EXPECT_TRUE(esperaAte([&] { return caso.agiu(tela.j); }));
            // The keyboard stays on the button just pressed (but on the one that closed the window).
            if (std::string_view(caso.botao) != "CmdFechar") {
                EXPECT_EQ(QApplication::focusWidget(), pressionado.data());
            }
        }
    }
}

TEST(EmissionTeclado, ShiftTabVoltaDoPrimeiroBotaoParaAGradeESetasAndamNasOrdens) {
    OFTNaTela tela;
    QTableWidget* grade = tela.frm->sprDados();
    tela.frm->cmdSelecionar()->setFocus();
    QTest::keyClick(tela.frm->cmdSelecionar(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), grade);
    const std::pair<Qt::Key, const char*> passos[] = {
        {Qt::Key_Down, "5002"}, {Qt::Key_Down, "5003"}, {Qt::Key_Down, "5003"}, {Qt::Key_Up, "5002"},
        {Qt::Key_Home, "5002"}, {Qt::Key_PageUp, "5001"}, {Qt::Key_End, "5001"}, {Qt::Key_PageDown, "5003"}};
    for (const auto& [tecla, ordem] : passos) {
        QTest::keyClick(grade, tecla);
        EXPECT_EQ(tela.frm->ordemAtiva(), QString::fromLatin1(ordem)) << tecla;
        const QModelIndexList marcadas = grade->selectionModel()->selectedRows();
        ASSERT_EQ(marcadas.size(), 1) << tecla;
        EXPECT_EQ(grade->item(marcadas.front().row(), 0)->text(), QString::fromLatin1(ordem)) << tecla;
    }
}

// Esc closes the billing-order window as "Fechar" does: the main window's menus come back. While an
// action of the window runs (here the alert of a printout waits), Esc does nothing, as "Fechar"
// does nothing then. Enter on an order does nothing: the window has six actions, none of them the
// obvious one for a stray key (the first generates a nota fiscal).
TEST(EmissionTeclado, EscFechaComoFecharEEnterNaGradeNaoAgeNaOrdem) {
    OFTNaTela tela;
    QMenu* nf = tela.j.menu->findChild<QMenu*>(QStringLiteral("mnuNF"));
    ASSERT_NE(nf, nullptr);
    ASSERT_FALSE(nf->menuAction()->isEnabled());
    QTableWidget* grade = tela.frm->sprDados();
    grade->setFocus();

    tela.j.t.transport.clearRecord();
    tela.j.t.boxes.clear();
    QTest::keyClick(grade, Qt::Key_Return);
    QTest::keyClick(grade, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(tela.j.t.transport.count(), 0);
    EXPECT_TRUE(tela.j.t.boxes.empty()) << tela.j.t.boxes.texts().join(u'|').toStdString();

    tela.j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"),
                             observacao(QStringLiteral("Entregar de manhã")));
    AoAbrirModal alerta([&](QWidget* w) {
        QTest::keyClick(grade, Qt::Key_Escape); // to the billing-order window, busy under the alert
        EXPECT_EQ(tela.j.menu->mdiArea()->subWindowList().size(), 1);
        qobject_cast<frmMensagemAlerta*>(w)->cmdCancelar()->click();
    });
    tela.frm->cmdImprimirOF()->click();
    ASSERT_TRUE(alerta.executou());
    QApplication::processEvents();
    ASSERT_EQ(tela.j.menu->mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(nf->menuAction()->isEnabled());

    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Escape);
    EXPECT_TRUE(esperaAte([&] { return tela.j.menu->mdiArea()->subWindowList().isEmpty(); }));
    EXPECT_TRUE(nf->menuAction()->isEnabled());
}

// A screen reader selects a row: that order becomes the one the buttons act on, and stays
// chosen across a reload.
TEST(EmissionTeclado, LinhaEscolhidaPeloLeitorDeTelaEAOrdemDosBotoes) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002"), ordemFaturamento("5003")});
    QAccessibleInterface* grade = QAccessible::queryAccessibleInterface(frm->sprDados());
    ASSERT_NE(grade, nullptr);
    ASSERT_NE(grade->tableInterface(), nullptr);
    EXPECT_EQ(grade->text(QAccessible::Name), QStringLiteral("Ordens de Faturamento"));
    ASSERT_TRUE(grade->tableInterface()->selectRow(2));
    EXPECT_EQ(frm->ordemAtiva(), QStringLiteral("5003"));

    j.lista({ordemFaturamento("5003"), ordemFaturamento("5001")});
    frm->CmdAtualizar()->click();
    EXPECT_EQ(frm->ordemAtiva(), QStringLiteral("5003"));
    EXPECT_TRUE(grade->tableInterface()->isRowSelected(0));

    ASSERT_TRUE(grade->tableInterface()->selectRow(1));
    j.t.transport.clearRecord();
    j.t.transport.reply(QStringLiteral("sp_can_oft"), status(QStringLiteral("OK")));
    frm->CmdCanOft()->click();
    EXPECT_EQ(j.t.boxes.texts().value(0),
              QStringLiteral("Confirma o cancelamento da Ordem de Faturamento nº 5001 ?     "));
    EXPECT_TRUE(j.urls().value(0).contains(QStringLiteral("&id_ord_fat=5001&id_ord_crg=75001&")));
}

// The window fills the main window's working area and follows it; the grid takes the room
// and its columns fill its width.
TEST(EmissionTeclado, JanelaDeOrdensCresceComAJanelaPrincipal) {
    JanelaOFT j;
    j.menu->resize(900, 620);
    mostra(*j.menu);
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    QMdiSubWindow* sub = j.menu->mdiArea()->subWindowList().value(0);
    ASSERT_NE(sub, nullptr);
    QWidget* area = j.menu->mdiArea()->viewport();
    int alturaAnterior = 0;
    for (const QSize tamanho : {QSize(900, 620), QSize(1500, 1000), QSize(1100, 700)}) {
        j.menu->resize(tamanho);
        QApplication::processEvents();
        EXPECT_EQ(sub->size(), area->size()) << tamanho.width();
        EXPECT_EQ(sub->pos(), QPoint(0, 0)) << tamanho.width();
        QTableWidget* grade = frm->sprDados();
        EXPECT_NE(grade->height(), alturaAnterior);
        alturaAnterior = grade->height();
        if (grade->horizontalHeader()->length() <= grade->viewport()->width()) {
            EXPECT_EQ(grade->horizontalHeader()->length(), grade->viewport()->width()) << tamanho.width();
        }
        for (int c = 0; c < 8; ++c) // no header cut ("Estabelecimento" is wider than its 16.12 characters)
            EXPECT_GE(grade->columnWidth(c), grade->horizontalHeader()->sectionSizeHint(c)) << c;
    }
    EXPECT_GT(frm->sprDados()->height(), 420);
}

// Counts the strongly coloured pixels of the button's picture at the size it is shown.
int pixelsColoridos(const QIcon& icone) {
    const QImage imagem = icone.pixmap(32, 32).toImage();
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor cor = imagem.pixelColor(x, y);
            if (cor.alpha() > 128 && cor.hsvSaturation() > 100 && cor.value() > 80) ++n;
        }
    return n;
}

// The print and cancel pictures are in colour (none looks disabled), and the NF cancel
// button's picture is none of the confirm pictures of the other windows.
TEST(EmissionTeclado, FigurasDeImprimirECancelarSaoClarasEDistintas) {
    OFTNaTela tela;
    ContextoTeste t;
    t.logado(100, 100);
    MDIMenu menu(t.ctx);
    FrmReImprimeNF* cancela = FrmReImprimeNF::abre(menu, FrmReImprimeNF::Modo::Cancelamento);
    FrmReImprimeNF* reimprime = FrmReImprimeNF::abre(menu, FrmReImprimeNF::Modo::Reimpressao);
    for (QPushButton* b : {tela.frm->cmdImprimirOF(), tela.frm->CmdCanOft(), cancela->cmdSelecionar(),
                           reimprime->cmdSelecionar()})
        EXPECT_GT(pixelsColoridos(b->icon()), 40) << b->accessibleName().toStdString();

    const QImage cancelar = cancela->cmdSelecionar()->icon().pixmap(32, 32).toImage();
    for (const QStyle::StandardPixmap confirma :
         {QStyle::SP_DialogApplyButton, QStyle::SP_DialogOkButton, QStyle::SP_DialogSaveButton,
          QStyle::SP_DialogYesButton})
        EXPECT_NE(cancelar, cancela->style()->standardIcon(confirma).pixmap(32, 32).toImage()) << confirma;
    EXPECT_NE(cancelar, reimprime->cmdSelecionar()->icon().pixmap(32, 32).toImage());
    EXPECT_NE(cancela->cmdSelecionar()->toolTip(), reimprime->cmdSelecionar()->toolTip());
    EXPECT_TRUE(cancela->cmdSelecionar()->toolTip().contains(QStringLiteral("sem pedir confirmação")));
}

// The dialogs of the order actions: Enter on their focused buttons.
TEST(EmissionTeclado, EnterNosBotoesDosDialogos) {
    const struct {
        const char* botao;
        int tabs; // from the message
        bool aceito;
        const char* resposta;
    } casos[] = {{"cmdOk", 1, true, "S"}, {"cmdCancelar", 2, false, "N"}};
    for (const auto& caso : casos) {
        TrocaAlerta troca;
        troca.gMensagemAlerta = QStringLiteral("Entregar de manhã");
        frmMensagemAlerta alerta(troca);
        alerta.show();
        QApplication::setActiveWindow(&alerta);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&alerta));
        alerta.txtMensagem()->setFocus();
        for (int t = 0; t < caso.tabs; ++t)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* botao = alerta.findChild<QPushButton*>(QString::fromLatin1(caso.botao));
        ASSERT_EQ(QApplication::focusWidget(), botao) << caso.botao;
        QTest::keyClick(botao, Qt::Key_Return);
        EXPECT_EQ(alerta.result(), caso.aceito ? QDialog::Accepted : QDialog::Rejected) << caso.botao;
        EXPECT_EQ(troca.gRespostaAlerta, QString::fromLatin1(caso.resposta)) << caso.botao;
    }

    ContextoTeste t;
    t.logado(100, 100);
    t.transport.reply(QStringLiteral("MANUTENCAO_OFT"), status(QStringLiteral("OK")));
    QStringList linha = {"5001", "Cliente", "Matriz", "Venda", "05/01/2009", "75001", "Transp", "João",
                         "Obs", "1,000", "2,000", "3,000"};
    int gravou = 0;
    frmManutDetOFT detalhe(t.ctx, linha, [&] { ++gravou; });
    detalhe.show();
    QApplication::setActiveWindow(&detalhe);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&detalhe));
    detalhe.txtPesoLiquido()->setFocus();
    QTest::keyClick(detalhe.txtPesoLiquido(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), detalhe.cmdOk());
    QTest::keyClick(detalhe.cmdOk(), Qt::Key_Return);
    EXPECT_EQ(t.transport.countOf(QStringLiteral("MANUTENCAO_OFT")), 1);
    EXPECT_EQ(gravou, 1);
    EXPECT_EQ(detalhe.result(), QDialog::Accepted);
}

// The read-only values of the order dialogs reach a screen reader with their caption as name
// and the value shown as value.
TEST(EmissionTeclado, ValoresSomenteLeituraDosDialogosTemRotuloEValor) {
    ContextoTeste t;
    t.logado(100, 100);
    const QStringList linha = {"5001", "Cliente da ordem", "Matriz", "Venda", "05/01/2009", "75001",
                               "Transportes Rápidos", "João", "Obs", "1,000", "2,000", "3,000"};
    frmManutDetOFT detalhe(t.ctx, linha, {});
    const std::pair<QWidget*, const char*> caixas[] = {
        {detalhe.txtOrdFat(), "Ordem de Fat."},    {detalhe.txtCliente(), "Cliente"},
        {detalhe.txtEstab(), "Estabelecimento"},   {detalhe.txtTpNF(), "Tipo de NF"},
        {detalhe.txtDtEmissao(), "Data de Emissão"}, {detalhe.txtOrdCarga(), "Ordem de Carga"},
        {detalhe.txtTransp(), "Transportadora"},   {detalhe.txtMotorista(), "Motorista"}};
    for (int i = 0; i < int(std::size(caixas)); ++i) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(caixas[i].first);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(caixas[i].second));
        EXPECT_EQ(a->text(QAccessible::Value), linha[i]) << caixas[i].second;
        EXPECT_TRUE(a->state().readOnly) << caixas[i].second;
    }

    TrocaAlerta troca;
    troca.gMensagemAlerta = QStringLiteral("Entregar de manhã\rNão aceitar devolução");
    frmMensagemAlerta alerta(troca);
    QAccessibleInterface* mensagem = QAccessible::queryAccessibleInterface(alerta.txtMensagem());
    ASSERT_NE(mensagem, nullptr);
    EXPECT_EQ(mensagem->text(QAccessible::Name), frmMensagemAlerta::kLegendaConfirmacao);
    EXPECT_EQ(mensagem->text(QAccessible::Value), QStringLiteral("Entregar de manhã\nNão aceitar devolução"));
}

} // namespace
} // namespace zalt::test
