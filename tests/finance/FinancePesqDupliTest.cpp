// The duplicata search window with the fake context: the two required fields, the request with its
// keys in order, the grid's masks per column, the header click that ticks or unticks all, a refusal
// shown with the grid kept, the choices and the customer kept after an activation, the clear button,
// the option buttons by type and the pictures.
#include "DupliTeste.h"

#include "finance/PesquisaClientes.h"
#include "shell/CaixaData.h"
#include "shell/JanelaModal.h"
#include "shell/LeitorDeTela.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace zalt;
using namespace zalt::test;
using C = FrmPesqDupli::Coluna;

namespace {

class FinancePesqDupli : public ::testing::Test {
protected:
    FrmPesqDupli& w() { return *j.janela; }
    QString cel(int linha, int coluna) {
        const QTableWidgetItem* i = w().sprDados()->item(linha, coluna);
        return i ? i->text() : QStringLiteral("<none>");
    }
    void escolheFilial(int id) { w().cboFilial()->setCurrentIndex(w().cboFilial()->findData(id)); }
    JanelaDupli j;
};

TEST_F(FinancePesqDupli, OpensWithBothCombosLoadedAndPickOnly) {
    EXPECT_EQ(w().windowTitle(), QStringLiteral(" Duplicata/Recibo"));
    QStringList tipos, filiais;
    for (int i = 0; i < w().cboTpDocto()->count(); ++i)
        tipos << w().cboTpDocto()->itemText(i) + u'=' + w().cboTpDocto()->itemData(i).toString();
    for (int i = 0; i < w().cboFilial()->count(); ++i)
        filiais << w().cboFilial()->itemText(i) + u'=' + w().cboFilial()->itemData(i).toString();
    EXPECT_EQ(tipos, (QStringList{"-------------=0", "DUPLICATA=1", "RECIBO=12"}));
    EXPECT_EQ(filiais, (QStringList{"<-TODAS->=0", "SP MATRIZ=100", "CAMPINAS=5281", "SANTOS=5282"}));
    EXPECT_FALSE(w().cboTpDocto()->isEditable());
    EXPECT_FALSE(w().cboFilial()->isEditable());
    const QString url = j.t.transport.urlsOf(QStringLiteral("sel_filiais")).value(0);
    EXPECT_EQ(ScriptedTransport::keysOf(url),
              (QStringList{"comando", "ID_EMP_ZALT", "UserCode", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("UserCode")), QStringLiteral("10001"));
    EXPECT_TRUE(w().optDupl()->isChecked());
    EXPECT_EQ(w().sprDados()->columnCount(), 23);
    EXPECT_TRUE(w().sprDados()->isColumnHidden(C::ColNumero));
    EXPECT_EQ(w().sprDados()->horizontalHeaderItem(C::ColUf)->text(), QStringLiteral("Filial"));
    EXPECT_FALSE(w().sprDados()->tabKeyNavigation());
}

TEST_F(FinancePesqDupli, SearchRefusesWithoutTypeOrDueDateBeforeAnyRequest) {
    struct Case {
        const char* tipo;
        const char* vencimentoAte;
        QString message;
    } cases[] = {
        {"-------------", "31/12/2010", QStringLiteral("Tipo de Documento Obrigatório.     ")},
        {"-------------", "", QStringLiteral("Tipo de Documento Obrigatório.     ")},
        {"RECIBO", "", QStringLiteral("Data de Vencimento Obrigatória.     ")},
    };
    w().txtDtEmsDe()->setText(QStringLiteral("01/01/2009"));
    w().txtDtVncDe()->setText(QStringLiteral("01/01/2009"));
    escolheFilial(5281);
    for (const Case& c : cases) {
        j.t.boxes.clear();
        w().cboTpDocto()->setCurrentIndex(w().cboTpDocto()->findText(QString::fromUtf8(c.tipo)));
        w().txtDtVncAte()->setText(QString::fromUtf8(c.vencimentoAte));
        w().cmdPesquisar_Click();
        ASSERT_EQ(j.t.boxes.count(), 1) << c.tipo;
        EXPECT_EQ(j.t.boxes.last().text, c.message);
        EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("ZAlt"));
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Information);
    }
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("sel_duplicata")), 0);
}

TEST_F(FinancePesqDupli, RequestCarriesItsKeysInOrderWithEmptyFiltersEmpty) {
    j.pesquisa(QStringLiteral("DUPLICATA"), {});
    const QString url = j.t.transport.lastUrl();
    EXPECT_EQ(ScriptedTransport::keysOf(url),
              (QStringList{"comando", "ID_EMP_ZALT", "ID_TIP_DOC", "ID_PES_CLI", "ID_ETB_ZALT", "DT_VNC_DE",
                           "DT_VNC_ATE", "DT_EMS_DE", "DT_EMS_ATE", "ID_PES_USU", "ServerName"}));
    EXPECT_TRUE(url.contains(QStringLiteral("&ID_ETB_ZALT=&DT_VNC_DE=")));
    const auto v = [&](const char* k) { return ScriptedTransport::valueOf(url, QString::fromLatin1(k)); };
    EXPECT_EQ(v("comando"), QStringLiteral("sel_duplicata"));
    EXPECT_EQ(v("ID_EMP_ZALT"), QStringLiteral("100"));
    EXPECT_EQ(v("ID_TIP_DOC"), QStringLiteral("1,201,202,203,262,341,342,361"));
    for (const char* vazio : {"ID_PES_CLI", "ID_ETB_ZALT", "DT_VNC_DE", "DT_EMS_DE", "DT_EMS_ATE"})
        EXPECT_EQ(v(vazio), QString()) << vazio;
    EXPECT_EQ(v("DT_VNC_ATE"), QStringLiteral("31/12/2010"));
    EXPECT_EQ(v("ID_PES_USU"), QStringLiteral("10001"));
    EXPECT_EQ(v("ServerName"), QStringLiteral("ZALTSQL01"));

    // A receipt search of one branch and one customer.
    PesquisaClientes::doContexto(j.t.ctx).entrega({QStringLiteral("Aurora & Filhos"), QStringLiteral("294")});
    escolheFilial(5281);
    w().txtDtEmsDe()->setText(QStringLiteral("01/12/2009"));
    j.pesquisa(QStringLiteral("RECIBO"), {});
    const QString recibo = j.t.transport.lastUrl();
    EXPECT_EQ(ScriptedTransport::valueOf(recibo, QStringLiteral("ID_TIP_DOC")), QStringLiteral("12"));
    EXPECT_EQ(ScriptedTransport::valueOf(recibo, QStringLiteral("ID_PES_CLI")), QStringLiteral("294"));
    EXPECT_EQ(ScriptedTransport::valueOf(recibo, QStringLiteral("ID_ETB_ZALT")), QStringLiteral("5281"));
    EXPECT_EQ(ScriptedTransport::valueOf(recibo, QStringLiteral("DT_EMS_DE")), QStringLiteral("01/12/2009"));
}

TEST_F(FinancePesqDupli, GridColumnsCarryTheFieldsWithTheirMasks) {
    j.pesquisa(
        QStringLiteral("DUPLICATA"),
        {documentoDupli({{"PES_JUR", "0"}, {"NR_CGC_CPL", "123456789"}, {"VL_PRN_DOC", "1234.5"}}),
         documentoDupli({{"VL_PRN_DOC", "0"}, {"TIPO_DOCTO", "DOCTO_COBRANCA"}, {"DC_REF_REC", "Aluguel"}}),
         documentoDupli({{"VL_PRN_DOC", ""}, {"NR_CGC_CPL", "2345678000190"}}),
         documentoDupli({{"VL_PRN_DOC", "1234567.891"}})});
    ASSERT_EQ(w().sprDados()->rowCount(), 4);
    struct Case {
        int linha, coluna;
        QString texto;
    } cases[] = {
        {0, C::ColCnpjCpf, "001.234.567-89"},
        {0, C::ColTipoPessoa, "F"},
        {0, C::ColValor, "1.234,50"},
        {1, C::ColValor, "0,00"},
        {2, C::ColValor, "0,00"},
        {3, C::ColValor, "1.234.567,89"},
        {1, C::ColCnpjCpf, "12.345.678/0001-90"},
        {1, C::ColTipoPessoa, "J"},
        {2, C::ColCnpjCpf, "02.345.678/0001-90"},
        {0, C::ColControle, "77"},
        {0, C::ColReferencia, ""},
        {1, C::ColControle, ""},
        {1, C::ColReferencia, "Aluguel"},
        {0, C::ColFilial, "SP MATRIZ"},
        {0, C::ColVencimento, "15/02/2010"},
        {0, C::ColEmissao, "16/12/2009"},
        {0, C::ColNumero, "3001/1"},
        {0, C::ColCliente, "Ferragens Aurora Ltda."},
        {0, C::ColEndereco, "Rua das Palmeiras, 410"},
        {0, C::ColCep, "13010-000"},
        {0, C::ColMunicipio, "Campinas"},
        {0, C::ColUf, "SP"},
        {0, C::ColInscricao, "244.555.666.777"},
        {1, C::ColTipoDocto1, "DOCTO_COBRANCA"},
        {0, C::ColTipoDocto2, "1"},
        {0, C::ColNotaFiscal, "3001"},
        {0, C::ColEnderecoCobranca, "Rua das Palmeiras, 410"},
        {0, C::ColMunicipioCobranca, "Campinas"},
        {0, C::ColUfCobranca, "SP"},
        {0, C::ColCepCobranca, "13010-000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cel(c.linha, c.coluna), c.texto) << "row " << c.linha << " column " << c.coluna;
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(w().marcada(r));
}

// Whether the accessible tree under `i` holds an element named `nome`.
bool temAcessivel(QAccessibleInterface* i, const QString& nome, int fundo = 0) {
    if (!i || fundo > 12) return false;
    if (i->text(QAccessible::Name) == nome) return true;
    for (int k = 0; k < i->childCount(); ++k)
        if (temAcessivel(i->child(k), nome, fundo + 1)) return true;
    return false;
}

TEST_F(FinancePesqDupli, HeaderClickTicksOrUnticksAllByTheLastRow) {
    w().cabecalho_Click(C::ColMarca); // an empty grid: nothing happens
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli(), documentoDupli(), documentoDupli()});
    const auto marcas = [&] {
        QString s;
        for (int r = 0; r < w().sprDados()->rowCount(); ++r)
            s += w().marcada(r) ? u'1' : u'0';
        return s;
    };
    struct Case {
        QString antes;
        int coluna;
        QString depois;
    } cases[] = {
        {"000", C::ColMarca, "111"}, {"111", C::ColMarca, "000"},   {"001", C::ColMarca, "000"},
        {"110", C::ColMarca, "111"}, {"010", C::ColCliente, "010"},
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 3; ++r)
            w().marca(r, c.antes[r] == u'1');
        w().cabecalho_Click(c.coluna);
        EXPECT_EQ(marcas(), c.depois) << c.antes.toStdString();
    }
    // Through the header itself.
    for (int r = 0; r < 3; ++r)
        w().marca(r, false);
    emit w().sprDados()->horizontalHeader()->sectionClicked(C::ColMarca);
    EXPECT_EQ(marcas(), QStringLiteral("111"));

    // By keyboard: the named control over that header, Space and Enter press it.
    QToolButton* todos = w().cmdMarcarTodos();
    ASSERT_NE(todos, nullptr);
    EXPECT_EQ(todos->accessibleName(), QStringLiteral("Marcar todos"));
    EXPECT_NE(todos->focusPolicy() & Qt::TabFocus, 0);
    w().activateWindow();
    ASSERT_TRUE(esperaAte([&] { return w().isActiveWindow(); }));
    todos->setFocus();
    QTest::keyClick(todos, Qt::Key_Space);
    EXPECT_EQ(marcas(), QStringLiteral("000"));
    QTest::keyClick(todos, Qt::Key_Return);
    EXPECT_EQ(marcas(), QStringLiteral("111"));
    w().marca(2, false);
    QTest::mouseClick(todos, Qt::LeftButton);
    EXPECT_EQ(marcas(), QStringLiteral("111"));
    // It covers the check column's header and follows it; scrolled out of sight it is hidden (so Tab
    // cannot land on it unseen).
    QTableWidget* grade = w().sprDados();
    QHeaderView* cabecalho = grade->horizontalHeader();
    const auto sobreOCabecalho = [&] {
        const QPoint canto = cabecalho->viewport()->mapTo(
            todos->parentWidget(), QPoint(cabecalho->sectionViewportPosition(C::ColMarca), 0));
        return QRect(canto, QSize(cabecalho->sectionSize(C::ColMarca), cabecalho->height()));
    };
    EXPECT_TRUE(todos->isVisible());
    EXPECT_EQ(todos->geometry(), sobreOCabecalho());
    cabecalho->resizeSection(C::ColCliente, grade->viewport()->width() * 3); // room to scroll
    grade->horizontalScrollBar()->setValue(grade->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(todos->isVisible()) << "scrolled out of sight";
    grade->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(todos->isVisible());
    EXPECT_EQ(todos->geometry(), sobreOCabecalho());
    // A screen reader walking the window finds it by its name.
    EXPECT_TRUE(temAcessivel(QAccessible::queryAccessibleInterface(&w()), QStringLiteral("Marcar todos")));
    // With no rows there is nothing to tick.
    grade->setRowCount(0);
    EXPECT_FALSE(todos->isEnabled());
}

TEST_F(FinancePesqDupli, TabWalksEveryControlInTheDesignedOrderAndLeavesTheGrid) {
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli(), documentoDupli()});
    w().activateWindow();
    ASSERT_TRUE(esperaAte([&] { return w().isActiveWindow(); }));
    w().cmdPesqCli()->setFocus();
    QStringList visitados;
    for (int i = 0; i < 16; ++i) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        visitados << foco->objectName();
        // What a screen reader says of it: its own name or its caption's.
        EXPECT_TRUE(!foco->accessibleName().isEmpty() || qobject_cast<QAbstractButton*>(foco))
            << foco->objectName().toStdString();
        QTest::keyClick(foco, Qt::Key_Tab);
    }
    EXPECT_EQ(visitados,
              (QStringList{"cmdPesqCli", "cmdLimpar", "cboFilial", "txtDtEmsDe", "txtDtEmsAte", "cboTpDocto",
                           "txtDtVncDe", "txtDtVncAte", "cmdPesquisar", "cmdVoltar", "cmdMarcarTodos",
                           "sprDados", "optDupl", "cmdImprimir", "txtCliente", "cmdPesqCli"}));
    EXPECT_EQ(w().sprDados()->rowCount(), 2); // Tab left the grid without changing it
}

// By keyboard alone, as the walk-through says: the search pressed with Space leaves the keyboard on
// the first document found, where a screen reader is told it is; Space ticks it, Down goes to the
// next, Space ticks that one, and the window stays open with its search. A search that finds
// nothing leaves the keyboard on the search button.
TEST_F(FinancePesqDupli, AfterASearchTheKeyboardIsOnTheFirstRowAndSpaceDownSpaceTicksTwoRows) {
    w().activateWindow();
    ASSERT_TRUE(esperaAte([&] { return w().isActiveWindow(); }));
    w().cboTpDocto()->setCurrentIndex(1);
    w().txtDtVncAte()->setText(QStringLiteral("31/12/2010"));
    j.t.transport.enqueueReply(QStringLiteral("sel_duplicata"),
                               recordset({documentoDupli(), documentoDupli(), documentoDupli()}));
    w().cmdPesquisar()->setFocus();
    QTest::keyClick(w().cmdPesquisar(), Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(w().sprDados()->rowCount(), 3);
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("sprDados:0"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());

    for (const Qt::Key tecla : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), tecla);
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(w().marcada(0));
    EXPECT_TRUE(w().marcada(1));
    EXPECT_FALSE(w().marcada(2));
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("sprDados:1"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());

    // Back to the search button; this time nothing is found.
    w().cmdPesquisar()->setFocus();
    j.t.transport.enqueueReply(QStringLiteral("sel_duplicata"), recordset({}));
    QTest::keyClick(w().cmdPesquisar(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(w().sprDados()->rowCount(), 0);
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("cmdPesquisar"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());
    EXPECT_TRUE(w().isVisible());
}

// Esc closes the window as "Voltar" does, from a box as from the grid.
TEST_F(FinancePesqDupli, EscClosesTheWindowAsVoltarDoes) {
    for (const bool daGrade : {false, true}) {
        JanelaDupli outra;
        FrmPesqDupli& janela = *outra.janela;
        janela.activateWindow();
        ASSERT_TRUE(esperaAte([&] { return janela.isActiveWindow(); }));
        if (daGrade) {
            outra.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli()});
            ASSERT_EQ(QApplication::focusWidget(), janela.sprDados());
        } else {
            janela.txtDtVncDe()->setFocus();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(janela.isVisible()) << daGrade;
        EXPECT_EQ(janela.result(), QDialog::Rejected);
    }
}

TEST_F(FinancePesqDupli, SpaceTicksTheSelectedRowWhicheverCellIsCurrent) {
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli(), documentoDupli()});
    QTableWidget* g = w().sprDados();
    g->setFocus();
    g->setCurrentCell(1, C::ColCliente);
    EXPECT_EQ(g->currentRow(), 1);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_FALSE(w().marcada(0));
    EXPECT_TRUE(w().marcada(1));
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_FALSE(w().marcada(1));
}

TEST_F(FinancePesqDupli, RefusalIsShownAndTheGridStaysAsItWas) {
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli(), documentoDupli()});
    w().marca(1, true);
    w().activateWindow();
    ASSERT_TRUE(esperaAte([&] { return w().isActiveWindow(); }));
    // A date the server refuses is named as the user sees its box, and the focus goes there.
    const struct {
        const char* chave;
        const char* caixa;
        QWidget* foco;
    } datas[] = {{"DT_VNC_DE", "Data Vencto De", w().txtDtVncDe()},
                 {"DT_VNC_ATE", "Data Vencto Até", w().txtDtVncAte()},
                 {"DT_EMS_DE", "Data Emissão De", w().txtDtEmsDe()},
                 {"DT_EMS_ATE", "Data Emissão Até", w().txtDtEmsAte()}};
    for (const auto& d : datas) {
        SCOPED_TRACE(d.chave);
        j.t.boxes.clear();
        w().cmdPesquisar()->setFocus();
        j.t.transport.enqueueReply(
            QStringLiteral("sel_duplicata"),
            statusDocument(QStringLiteral("PRINCIPAL"),
                           QStringLiteral("Data inválida no parâmetro %1: informe a data "
                                          "como dd/mm/aaaa.")
                               .arg(QLatin1String(d.chave))));
        w().cmdPesquisar_Click();
        ASSERT_EQ(j.t.boxes.count(), 1);
        EXPECT_EQ(j.t.boxes.last().text,
                  QStringLiteral("Data inválida no parâmetro \"%1\": informe a data como "
                                 "dd/mm/aaaa.")
                      .arg(QString::fromUtf8(d.caixa)));
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(QApplication::focusWidget(), d.foco);
        EXPECT_EQ(w().sprDados()->rowCount(), 2);
        EXPECT_TRUE(w().marcada(1));
    }
    // A refusal that names no box is shown as the server words it.
    j.t.boxes.clear();
    j.t.transport.enqueueReply(
        QStringLiteral("sel_duplicata"),
        statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("DT_VNC_DEX recusado.")));
    w().cmdPesquisar_Click();
    ASSERT_EQ(j.t.boxes.count(), 1);
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("DT_VNC_DEX recusado."));

    // The server unreachable: the gateway's message, the grid kept.
    j.t.boxes.clear();
    j.t.transport.enqueueFailure(QStringLiteral("sel_duplicata"));
    w().cmdPesquisar_Click();
    ASSERT_EQ(j.t.boxes.count(), 1);
    EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("ZaltEMISSAO - ERRO INESPERADO"));
    EXPECT_EQ(w().sprDados()->rowCount(), 2);
}

TEST_F(FinancePesqDupli, ChoicesAndCustomerStayAfterAnActivation) {
    w().cboTpDocto()->setCurrentIndex(2); // RECIBO
    escolheFilial(5282);
    PesquisaClientes::doContexto(j.t.ctx).entrega({QStringLiteral("Aurora & Filhos"), QStringLiteral("294")});
    // The branch list comes back in another order: the branch is found by its id.
    j.t.transport.enqueueReply(QStringLiteral("sel_filiais"),
                               recordset({{{"ID_ETB_ZALT", "5282"}, {"SG_FIL", "SANTOS"}},
                                          {{"ID_ETB_ZALT", "100"}, {"SG_FIL", "SP MATRIZ"}}}));
    const int antes = j.t.transport.countOf(QStringLiteral("sel_filiais"));
    w().ativacao();
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("sel_filiais")), antes + 1);
    EXPECT_EQ(w().cboTpDocto()->currentText(), QStringLiteral("RECIBO"));
    EXPECT_EQ(w().cboFilial()->currentData().toInt(), 5282);
    EXPECT_EQ(w().cboFilial()->currentIndex(), 1);
    EXPECT_EQ(w().txtCliente()->text(), QStringLiteral("Aurora & Filhos"));
    EXPECT_EQ(w().txtCliente()->id(), QStringLiteral("294"));

    // A branch no longer listed falls back to all branches; a failed list keeps the combo.
    j.t.transport.enqueueReply(QStringLiteral("sel_filiais"),
                               recordset({{{"ID_ETB_ZALT", "100"}, {"SG_FIL", "SP"}}}));
    w().ativacao();
    EXPECT_EQ(w().cboFilial()->currentData().toInt(), 0);
    escolheFilial(100);
    j.t.transport.enqueueFailure(QStringLiteral("sel_filiais"));
    w().ativacao();
    EXPECT_EQ(w().cboFilial()->count(), 2);
    EXPECT_EQ(w().cboFilial()->currentData().toInt(), 100);
}

TEST_F(FinancePesqDupli, ClearEmptiesOnlyTheCustomer) {
    PesquisaClientes::doContexto(j.t.ctx).entrega({QStringLiteral("Aurora & Filhos"), QStringLiteral("294")});
    w().txtDtEmsDe()->setText(QStringLiteral("01/12/2009"));
    j.pesquisa(QStringLiteral("RECIBO"), {documentoDupli()});
    w().cmdLimpar()->click();
    EXPECT_TRUE(w().txtCliente()->text().isEmpty());
    EXPECT_TRUE(w().txtCliente()->id().isEmpty());
    EXPECT_EQ(w().txtDtEmsDe()->text(), QStringLiteral("01/12/2009"));
    EXPECT_EQ(w().cboTpDocto()->currentText(), QStringLiteral("RECIBO"));
    EXPECT_EQ(w().sprDados()->rowCount(), 1);
}

TEST_F(FinancePesqDupli, OptionButtonsShowOnlyForDuplicatas) {
    EXPECT_TRUE(w().optDupl()->isVisible());
    j.pesquisa(QStringLiteral("RECIBO"), {});
    EXPECT_FALSE(w().optDupl()->isVisible());
    EXPECT_FALSE(w().optTripl()->isVisible());
    w().optTripl()->setChecked(true);
    j.pesquisa(QStringLiteral("DUPLICATA"), {});
    EXPECT_TRUE(w().optDupl()->isVisible());
    EXPECT_TRUE(w().optTripl()->isVisible());
    EXPECT_TRUE(w().optTripl()->isChecked());
}

// Another window of the program taking the focus and giving it back reloads the combos; the
// window's own message boxes do not.
TEST_F(FinancePesqDupli, ActivationAfterAnotherWindowReloadsButAfterAMessageBoxItDoesNot) {
    w().activateWindow();
    ASSERT_TRUE(esperaAte([&] { return w().isActiveWindow(); }));
    QApplication::processEvents();
    const int antes = j.t.transport.countOf(QStringLiteral("sel_filiais"));
    {
        QMessageBox caixa(QMessageBox::Information, QStringLiteral("ZAlt"), QStringLiteral("Aviso"),
                          QMessageBox::Ok, &w());
        AoAbrirModal fecha([](QWidget* m) { qobject_cast<QDialog*>(m)->accept(); });
        caixa.exec();
        ASSERT_TRUE(fecha.executou());
    }
    w().activateWindow(); // what the window manager does when the box goes
    ASSERT_TRUE(esperaAte([&] { return w().isActiveWindow(); }));
    QApplication::processEvents();
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("sel_filiais")), antes);
    {
        QDialog outra(&w());
        outra.setObjectName(QStringLiteral("outra"));
        AoAbrirModal fecha([](QWidget* m) { qobject_cast<QDialog*>(m)->accept(); });
        outra.exec();
        ASSERT_TRUE(fecha.executou());
    }
    w().activateWindow();
    EXPECT_TRUE(esperaAte([&] { return j.t.transport.countOf(QStringLiteral("sel_filiais")) == antes + 1; }));
}

TEST_F(FinancePesqDupli, PictureButtonsKeepOneSize) {
    w().show();
    QApplication::processEvents();
    for (QPushButton* b : {w().cmdPesqCli(), w().cmdLimpar(), w().cmdVoltar(), w().cmdImprimir()})
        EXPECT_EQ(b->size(), w().cmdPesquisar()->size()) << b->objectName().toStdString();
}

TEST(FinancePesqDupliFiguras, PicturesComeFromTheFolderAndAMissingOneStaysAsItWas) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::blue);
    ASSERT_TRUE(imagem.save(QDir(pasta.path()).filePath(QStringLiteral("LOGODUPL.jpg"))));
    Settings s = ContextoTeste::settingsTeste();
    s.picturesFolder = pasta.path();
    ContextoTeste t(s);
    t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
    t.transport.reply(QStringLiteral("sel_filiais"), filiaisDupli());
    FrmPesqDupli w(t.ctx);
    w.show();
    EXPECT_EQ(w.picLogo(), QDir(pasta.path()).filePath(QStringLiteral("LOGODUPL.jpg")));
    EXPECT_TRUE(w.picVert().isEmpty());
    EXPECT_TRUE(w.picAss().isEmpty());
    ASSERT_TRUE(QFile::remove(w.picLogo()));
    w.ativacao();
    EXPECT_FALSE(w.picLogo().isEmpty()); // a file gone leaves the picture as it was
    EXPECT_TRUE(t.boxes.empty());
}

} // namespace
