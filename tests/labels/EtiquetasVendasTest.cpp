// The sales-filter label window with the fake context: the combos' cascade and its requests, the
// search URL with its keys in order, the sale-date requirement, the number boxes, the grid and
// its ticks, and the two-across print.
#include "EtiquetasTeste.h"

#include "labels/FrmImprEtiq.h"
#include "shell/CaixaData.h"
#include "shell/ContextoTeste.h"
#include "shell/JanelaModal.h"
#include "shell/LeitorDeTela.h"
#include "support/ReplyBuilders.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;

namespace {

const QString kTodas = QStringLiteral("<-TODAS->");

std::vector<Fields> destinatarios(int n) {
    std::vector<Fields> rows;
    for (int i = 1; i <= n; ++i) {
        const QString k = QString::number(i);
        rows.push_back({{"CD_CEP", "0131000" + k},
                        {"NM_PES_CPL", "CLIENTE " + k},
                        {"DC_LG_CPL", "AV PAULISTA " + k},
                        {"NM_BRR", "BELA VISTA"},
                        {"SG_UF", "SP"},
                        {"NM_MUN", "SÃO PAULO"}});
    }
    return rows;
}

struct Vendas {
    explicit Vendas(bool comFiliais = true) {
        t.logado(100, 100, QStringLiteral("7"), QStringLiteral("SRV01"));
        t.ctx.abreImpressoraPagina = impressora.abre();
        t.transport.reply(QStringLiteral("sel_pais"), recordset({{{"NM_PAIS", "Brasil"}, {"ID_PAIS", "1"}}}));
        t.transport.reply(QStringLiteral("sel_filias"),
                          comFiliais ? recordset({{{"FILIAL", "Matriz"}, {"ID_ETB", "11"}},
                                                  {{"FILIAL", "Campinas"}, {"ID_ETB", "12"}},
                                                  {{"FILIAL", "Santos"}, {"ID_ETB", "13"}}})
                                     : recordset({}));
        t.transport.reply(QStringLiteral("sel_estado"),
                          recordset({{{"NM_UF", "Rio de Janeiro"}, {"ID_UF", "19"}},
                                     {{"NM_UF", "São Paulo"}, {"ID_UF", "25"}}}));
        t.transport.reply(QStringLiteral("sel_cidade"),
                          recordset({{{"NM_MUN", "Campinas"}, {"ID_MUN", "101"}},
                                     {{"NM_MUN", "São Paulo"}, {"ID_MUN", "100"}}}));
        t.transport.reply(QStringLiteral("sel_dados_etq"), recordset(destinatarios(6)));
        janela = std::make_unique<FrmImprEtiq>(t.ctx);
    }
    FrmImprEtiq& j() { return *janela; }
    ContextoTeste t;
    ImpressoraGravada impressora;
    std::unique_ptr<FrmImprEtiq> janela;
};

TEST(SalesLabels, LoadFillsBranchesAndCountriesAndLeavesTheLowerCombosOff) {
    Vendas v;
    EXPECT_EQ(v.t.transport.commands(), QStringList({"sel_pais", "sel_filias"}));
    EXPECT_EQ(ScriptedTransport::keysOf(v.t.transport.url(0)), QStringList({"comando", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::keysOf(v.t.transport.url(1)),
              QStringList({"comando", "nId_Emp_Zalt", "nId_Pes_Usu", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(1), "nId_Emp_Zalt"), "100");
    EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(1), "nId_Pes_Usu"), "7");
    for (QComboBox* c : {v.j().cboFilial(), v.j().cboPais()}) {
        EXPECT_EQ(c->currentText(), kTodas);
        EXPECT_EQ(c->currentData().toInt(), -1);
    }
    EXPECT_EQ(v.j().cboFilial()->count(), 4);
    for (QComboBox* c : {v.j().cboEstado(), v.j().cboCidade()}) {
        EXPECT_EQ(c->count(), 0);
        EXPECT_FALSE(c->isEnabled());
    }
    EXPECT_TRUE(v.j().optCep()->isChecked());
    EXPECT_EQ(v.j().txtProd()->maxLength(), 40);
    EXPECT_EQ(v.j().txtCepDe()->maxLength(), 8);
}

TEST(SalesLabels, CountryStateCityCascade) {
    Vendas v;
    v.t.transport.clearRecord();
    escolhe(v.j().cboPais(), 1);
    ASSERT_EQ(v.t.transport.commands(), QStringList({"sel_estado"}));
    EXPECT_EQ(ScriptedTransport::keysOf(v.t.transport.url(0)),
              QStringList({"comando", "Pais", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(0), "Pais"), "1");
    EXPECT_TRUE(v.j().cboEstado()->isEnabled());
    EXPECT_EQ(v.j().cboEstado()->count(), 3);
    EXPECT_EQ(v.j().cboEstado()->currentText(), kTodas);
    EXPECT_FALSE(v.j().cboCidade()->isEnabled());

    escolhe(v.j().cboEstado(), 2);
    ASSERT_EQ(v.t.transport.commands(), QStringList({"sel_estado", "sel_cidade"}));
    EXPECT_EQ(ScriptedTransport::keysOf(v.t.transport.url(1)),
              QStringList({"comando", "Estado", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(1), "Estado"), "25");
    EXPECT_TRUE(v.j().cboCidade()->isEnabled());
    EXPECT_EQ(v.j().cboCidade()->itemData(2).toInt(), 100);

    // "<-TODAS->" again: both lower combos emptied and off, nothing asked.
    escolhe(v.j().cboPais(), 0);
    EXPECT_EQ(v.t.transport.count(), 2);
    for (QComboBox* c : {v.j().cboEstado(), v.j().cboCidade()}) {
        EXPECT_EQ(c->count(), 0);
        EXPECT_FALSE(c->isEnabled());
    }

    // A failed state request leaves the state combo empty and on.
    v.t.transport.enqueueFailure(QStringLiteral("sel_estado"));
    escolhe(v.j().cboPais(), 1);
    EXPECT_EQ(v.j().cboEstado()->count(), 0);
    EXPECT_TRUE(v.j().cboEstado()->isEnabled());
}

TEST(SalesLabels, SearchUrlKeysInOrderShownBeforeItIsSent) {
    // The keys of every search; a chosen state and city add theirs after the country.
    const QStringList antes = {"comando", "nIdEtbZalt", "nIdPais"};
    const QStringList depois = {"nIdMatPro", "nCepDe", "nCepAte", "dDtDe",  "dDtAte",    "nVlrDe",
                                "nVlrAte",   "nQtDe",  "nQtAte",  "nIdOrd", "ServerName"};
    struct Caso {
        bool filiais;
        int pais, estado, cidade;
        QStringList chaves;
        QString etb, idPais;
    } casos[] = {
        {true, 0, -1, -1, antes + depois, "11, 12, 13", ""},
        {false, 1, 0, -1, antes + depois, "", "1"},
        {true, 1, 2, 1, antes + QStringList{"nIdUf", "nIdMun"} + depois, "11, 12, 13", "1"},
    };
    for (const Caso& c : casos) {
        Vendas v(c.filiais);
        if (c.pais >= 0) escolhe(v.j().cboPais(), c.pais);
        if (c.estado >= 0) escolhe(v.j().cboEstado(), c.estado);
        if (c.cidade >= 0) escolhe(v.j().cboCidade(), c.cidade);
        v.t.transport.clearRecord();
        int pedidosAoMostrar = -1;
        v.t.boxes.setOnShow([&](const ShownMessage&) { pedidosAoMostrar = v.t.transport.count(); });
        v.j().cmdPesquisar()->click();
        ASSERT_EQ(v.t.transport.count(), 1);
        const QString url = v.t.transport.url(0);
        EXPECT_EQ(ScriptedTransport::keysOf(url), c.chaves);
        EXPECT_EQ(ScriptedTransport::valueOf(url, "nIdEtbZalt"), c.etb);
        EXPECT_EQ(ScriptedTransport::valueOf(url, "nIdPais"), c.idPais);
        if (c.estado > 0) {
            EXPECT_EQ(ScriptedTransport::valueOf(url, "nIdUf"), "25");
        }
        if (c.cidade > 0) {
            EXPECT_EQ(ScriptedTransport::valueOf(url, "nIdMun"), "101");
        }
        EXPECT_EQ(ScriptedTransport::valueOf(url, "nIdOrd"), "CEP");
        ASSERT_EQ(v.t.boxes.count(), 1);
        EXPECT_EQ(v.t.boxes.last().text, url);
        EXPECT_TRUE(v.t.boxes.last().title.isEmpty());
        EXPECT_EQ(v.t.boxes.last().icon, MsgIcon::None);
        EXPECT_EQ(pedidosAoMostrar, 0) << "the URL is shown before the request";
    }
}

TEST(SalesLabels, ChoosingOneBranchSendsItAloneAndAnUnloadedListSendsNone) {
    Vendas v;
    escolhe(v.j().cboFilial(), 2);
    EXPECT_EQ(FrmImprEtiq::MontaURL(v.j().cboFilial()), QStringLiteral("12"));
    EXPECT_EQ(FrmImprEtiq::MontaURL(v.j().cboPais()), QStringLiteral("1")) << "<-TODAS->: every listed id";

    ContextoTeste t; // both lists fail: two messages, four empty combos
    t.logado(100, 100);
    FrmImprEtiq j(t.ctx);
    EXPECT_EQ(t.boxes.count(), 2);
    EXPECT_EQ(j.cboFilial()->count(), 0);
    EXPECT_EQ(FrmImprEtiq::MontaURL(j.cboFilial()), QString());
}

TEST(SalesLabels, SaleDatesAreRequiredWithProductValueOrQuantity) {
    struct Caso {
        QString caixa, valor, de, ate;
        QString foco; // empty: the search runs
    } casos[] = {
        {"txtCepDe", "1310000", "", "", ""},
        {"txtVlrAte", "150", "", "", "txtDtVndDe"},
        {"txtProd", "P-01", "", "", "txtDtVndDe"},
        {"txtQtde", "2", "01/12/2009", "", "txtDtVndAte"},
        {"txtQtAte", "2,5", "01/12/2009", "31/12/2009", ""},
    };
    for (const Caso& c : casos) {
        Vendas v;
        v.j().findChild<QLineEdit*>(c.caixa)->setText(c.valor);
        v.j().txtDtVndDe()->setText(c.de);
        v.j().txtDtVndAte()->setText(c.ate);
        v.t.transport.clearRecord();
        v.j().cmdPesquisar()->click();
        if (c.foco.isEmpty()) {
            ASSERT_EQ(v.t.transport.count(), 1) << c.caixa.toStdString();
            EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(0), "dDtDe"), c.de);
            EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(0), "dDtAte"), c.ate);
        } else {
            EXPECT_EQ(v.t.transport.count(), 0) << c.caixa.toStdString();
            ASSERT_EQ(v.t.boxes.count(), 1);
            EXPECT_EQ(v.t.boxes.last().text, QStringLiteral("Data de Venda obrigatoria nesta ocasião!"));
            EXPECT_EQ(v.t.boxes.last().title, QStringLiteral("Alert"));
            EXPECT_EQ(v.t.boxes.last().icon, MsgIcon::None);
            EXPECT_EQ(v.j().focusWidget()->objectName(), c.foco);
        }
    }
}

TEST(SalesLabels, NumberBoxesThatDoNotReadAsNumbersAreRefused) {
    struct Caso {
        QString caixa, valor, mensagem;
    } casos[] = {
        {"txtVlrDe", ",", "Valor De não é um número válido!  "},
        {"txtVlrAte", "1,,5", "Valor Até não é um número válido!  "},
        {"txtQtAte", "dez", "Quantidade Até não é um número válido!  "},
        {"txtCepDe", "1310,5", "Cep De não é um número válido!  "},
        {"txtCepAte", "01310-100", "Cep Até não é um número válido!  "},
    };
    for (const Caso& c : casos) {
        Vendas v;
        v.j().txtDtVndDe()->setText(QStringLiteral("01/12/2009"));
        v.j().txtDtVndAte()->setText(QStringLiteral("31/12/2009"));
        v.j().findChild<QLineEdit*>(c.caixa)->setText(c.valor);
        v.t.transport.clearRecord();
        v.j().cmdPesquisar()->click();
        EXPECT_EQ(v.t.transport.count(), 0) << c.caixa.toStdString();
        ASSERT_EQ(v.t.boxes.count(), 1);
        EXPECT_EQ(v.t.boxes.last().text, c.mensagem);
        EXPECT_EQ(v.t.boxes.last().title, QStringLiteral("ZAlt"));
        EXPECT_EQ(v.j().focusWidget()->objectName(), c.caixa);
    }
    // Numbers go as typed, the comma included.
    Vendas v;
    v.j().txtDtVndDe()->setText(QStringLiteral("01/12/2009"));
    v.j().txtDtVndAte()->setText(QStringLiteral("31/12/2009"));
    v.j().txtVlrDe()->setText(QStringLiteral("0150,50"));
    v.t.transport.clearRecord();
    v.j().cmdPesquisar()->click();
    ASSERT_EQ(v.t.transport.count(), 1);
    EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.url(0), "nVlrDe"), QStringLiteral("0150,50"));
}

TEST(SalesLabels, GridRowsTicksAndASecondSearch) {
    Vendas v;
    v.j().optNome()->setChecked(true);
    v.j().cmdPesquisar()->click();
    EXPECT_EQ(ScriptedTransport::valueOf(v.t.transport.lastUrl(), "nIdOrd"), "NOME");
    QTableWidget* g = v.j().sprDados();
    ASSERT_EQ(g->rowCount(), 6);
    EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Unchecked);
    QStringList linha;
    for (int c = 1; c < 7; ++c)
        linha << g->item(2, c)->text();
    EXPECT_EQ(linha,
              QStringList({"01310003", "CLIENTE 3", "AV PAULISTA 3", "BELA VISTA", "SP", "SÃO PAULO"}));

    // Space ticks the current row.
    g->setCurrentCell(3, 1);
    QKeyEvent espaco(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(g, &espaco);
    EXPECT_EQ(g->item(3, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(g->currentRow(), 3);

    v.t.transport.enqueueReply(QStringLiteral("sel_dados_etq"), recordset(destinatarios(2)));
    v.j().cmdPesquisar()->click();
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(g->item(1, 0)->checkState(), Qt::Unchecked);

    // A failed search keeps the rows.
    v.t.transport.enqueueFailure(QStringLiteral("sel_dados_etq"));
    v.j().cmdPesquisar()->click();
    EXPECT_EQ(g->rowCount(), 2);
}

TEST(SalesLabels, TheServersRefusalIsSaidAndKeepsWhatWasShown) {
    const QString recusa = QStringLiteral("Valor inválido no parâmetro nVlrDe.");
    Vendas v;
    v.j().cmdPesquisar()->click();
    ASSERT_EQ(v.j().sprDados()->rowCount(), 6);
    v.t.boxes.clear();
    v.t.transport.enqueueReply(QStringLiteral("sel_dados_etq"),
                               statusDocument(QStringLiteral("PRINCIPAL"), recusa));
    v.j().cmdPesquisar()->click();
    ASSERT_EQ(v.t.boxes.count(), 2); // the URL, then the refusal
    EXPECT_EQ(v.t.boxes.last().text, recusa);
    EXPECT_EQ(v.t.boxes.last().title, QStringLiteral("Alerta"));
    EXPECT_EQ(v.t.boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(v.j().sprDados()->rowCount(), 6) << "the grid keeps its rows";

    // A refused list: the server's text, and the combo as it was (empty at opening).
    ContextoTeste t;
    t.logado(100, 100);
    t.transport.reply(QStringLiteral("sel_pais"), recordset({{{"NM_PAIS", "Brasil"}, {"ID_PAIS", "1"}}}));
    t.transport.reply(QStringLiteral("sel_filias"), statusDocument(QStringLiteral("PRINCIPAL"), recusa));
    FrmImprEtiq j(t.ctx);
    EXPECT_EQ(t.boxes.texts(), QStringList({recusa}));
    EXPECT_EQ(j.cboFilial()->count(), 0);
    EXPECT_EQ(j.cboPais()->count(), 2);
}

TEST(SalesLabels, PrintsTheTickedRowsTwoAcross) {
    Vendas v;
    v.j().cmdPesquisar()->click();
    QTableWidget* g = v.j().sprDados();
    v.t.boxes.clear();

    v.j().cmdImprimir()->click();
    EXPECT_EQ(v.t.boxes.texts(), QStringList({"Nenhuma etiqueta foi marcada para impressão."}));
    EXPECT_EQ(v.t.boxes.last().title, QStringLiteral("Alerta"));
    EXPECT_TRUE(v.impressora.documentos.empty()) << "no job without a ticked row";

    g->item(1, 0)->setCheckState(Qt::Checked);
    g->item(4, 0)->setCheckState(Qt::Checked);
    v.t.boxes.clear();
    int finsAoDizer = -1;
    v.t.boxes.setOnShow([&](const ShownMessage&) { finsAoDizer = v.impressora.documentos.at(0)->fins; });
    v.j().cmdImprimir()->click();
    EXPECT_EQ(v.t.boxes.texts(), QStringList({"Impressão Gerada com Sucesso !"}));
    EXPECT_EQ(v.t.boxes.last().title, QStringLiteral("Alerta"));
    EXPECT_EQ(v.t.boxes.last().icon, MsgIcon::None);
    EXPECT_EQ(finsAoDizer, 1);
    const auto& textos = v.impressora.documentos.at(0)->textos;
    ASSERT_EQ(textos.size(), 8u);
    EXPECT_EQ(textos[0].texto, QStringLiteral("CLIENTE 2"));
    EXPECT_NEAR(textos[0].x, 0.8, 1e-9);
    EXPECT_NEAR(textos[0].y, 1.545, 1e-9);
    EXPECT_EQ(textos[4].texto, QStringLiteral("CLIENTE 5"));
    EXPECT_NEAR(textos[4].x, 11.5, 1e-9);
    EXPECT_NEAR(textos[4].y, 1.545, 1e-9);
    EXPECT_EQ(textos[7].texto, QStringLiteral("SÃO PAULO - SP"));
    EXPECT_EQ(g->rowCount(), 6);
    EXPECT_EQ(g->item(1, 0)->checkState(), Qt::Checked) << "the ticks stay";

    // A printer that fails: said, and no success.
    v.impressora.falhaNoTexto(v.impressora.textos + 2);
    v.t.boxes.setOnShow({});
    v.t.boxes.clear();
    v.j().cmdImprimir()->click();
    EXPECT_EQ(v.t.boxes.texts(), QStringList({"A impressão não foi gerada: A impressora não respondeu."}));
}

// By keyboard: a search that finds rows leaves the keyboard on the first one, where Space ticks it
// and Down goes on; one that finds nothing leaves the keyboard on the search button. Esc closes the
// window as "Voltar" does.
TEST(SalesLabels, AfterASearchTheKeyboardIsOnTheFirstRowAndEscCloses) {
    Vendas v;
    v.j().show();
    v.j().activateWindow();
    ASSERT_TRUE(esperaAte([&] { return v.j().isActiveWindow(); }));
    v.j().cmdPesquisar()->setFocus();
    QTest::keyClick(v.j().cmdPesquisar(), Qt::Key_Space);
    QTableWidget* g = v.j().sprDados();
    ASSERT_EQ(g->rowCount(), 6);
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("sprDados:0"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());
    for (const Qt::Key tecla : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), tecla);
    EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(g->item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(g->item(2, 0)->checkState(), Qt::Unchecked);

    v.j().cmdPesquisar()->setFocus();
    v.t.transport.enqueueReply(QStringLiteral("sel_dados_etq"), recordset({}));
    QTest::keyClick(v.j().cmdPesquisar(), Qt::Key_Space);
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("cmdPesquisar"));

    QTest::keyClick(v.j().cmdPesquisar(), Qt::Key_Escape);
    EXPECT_FALSE(v.j().isVisible());
}

TEST(SalesLabels, ControlsAreNamedForScreenReaders) {
    Vendas v;
    EXPECT_EQ(v.j().cboFilial()->accessibleName(), QStringLiteral("Filial"));
    EXPECT_EQ(v.j().txtCepDe()->accessibleName(), QStringLiteral("Cep: De"));
    EXPECT_EQ(v.j().txtDtVndAte()->accessibleName(), QStringLiteral("Data Venda: Até"));
    EXPECT_EQ(v.j().cmdPesquisar()->accessibleName(), QStringLiteral("Pesquisar"));
    EXPECT_EQ(v.j().cmdImprimir()->toolTip(), QStringLiteral("Imprimir etiquetas"));
    EXPECT_FALSE(v.j().sprDados()->tabKeyNavigation());
}

} // namespace
