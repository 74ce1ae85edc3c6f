// The billing-order window: opening and closing inside the main window, the list and its
// masks, the current order across reloads, the timer, order cancellation, the print and
// detail buttons.
#include "OFTTeste.h"
#include "emission/frmManutDetOFT.h"
#include "emission/frmMensagemAlerta.h"
#include "server/ReplyDocument.h"
#include "shell/JanelaModal.h"
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zalt::test {
namespace {

const QString kLista = QStringLiteral("comando=sel_ordem_fatu&ID_ETB_ZALT=100&ServerName=SRV01");

QAction* menuAcao(MDIMenu& menu, const char* nome) {
    for (QAction* a : menu.menuBar()->actions())
        if (a->objectName() == QLatin1String(nome)) return a;
    return nullptr;
}

TEST(EmissionFrmOFT, AbreDentroDaJanelaPrincipalSemBotaoDeFecharEFechaSoPorCmdFechar) {
    JanelaOFT j;
    j.lista({ordemFaturamento("5001")});
    FrmOFT* frm = FrmOFT::abre(*j.menu);

    EXPECT_EQ(j.urls(), QStringList{j.url(kLista)});
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Faturamento"));
    ASSERT_EQ(j.menu->mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* sub = j.menu->mdiArea()->subWindowList().front();
    EXPECT_EQ(sub->widget(), frm);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(sub->pos().y(), 0);
    EXPECT_FALSE(menuAcao(*j.menu, "mnuNF")->isEnabled());
    EXPECT_FALSE(menuAcao(*j.menu, "mnuEtiquetas")->isEnabled());
    EXPECT_TRUE(frm->Timer()->isActive());
    EXPECT_EQ(frm->Timer()->interval(), 60000);

    const std::pair<QPushButton*, const char*> botoes[] = {
        {frm->cmdSelecionar(), "Gerar Nota Fiscal"},
        {frm->CmdAtualizar(), "Atualizar a lista"},
        {frm->CmdCanOft(), "Cancelar a Ordem de Faturamento"},
        {frm->cmdImprimirOF(), "Imprimir a Ordem de Faturamento"},
        {frm->cmdDetOFT(), "Alterar os dados da Ordem de Faturamento"},
        {frm->CmdFechar(), "Fechar"}};
    for (const auto& [botao, acao] : botoes) {
        EXPECT_TRUE(botao->text().isEmpty());
        EXPECT_EQ(botao->accessibleName(), QString::fromUtf8(acao));
        EXPECT_EQ(botao->toolTip(), QString::fromUtf8(acao));
    }

    sub->close(); // the frame's own close is refused
    QApplication::processEvents();
    EXPECT_EQ(j.menu->mdiArea()->subWindowList().size(), 1);

    QPointer<FrmOFT> janela(frm);
    frm->CmdFechar()->click();
    EXPECT_TRUE(esperaAte([&] { return janela.isNull(); }));
    EXPECT_TRUE(menuAcao(*j.menu, "mnuNF")->isEnabled());
    EXPECT_TRUE(menuAcao(*j.menu, "mnuEtiquetas")->isEnabled());
}

TEST(EmissionFrmOFT, GradeTemDozeColunasQuatroOcultas) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    QTableWidget* grade = frm->sprDados();
    ASSERT_EQ(grade->columnCount(), 12);
    const QStringList cabecalhos = {"Ord. Fat.",   "Cliente",    "Estabelecimento", "Tipo de NF",
                                    "Dt. Emissão", "Ord. Carga", "Transportadora",  "Motorista"};
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(grade->isColumnHidden(c), c >= 8) << c;
        if (c < 8) {
            EXPECT_EQ(grade->horizontalHeaderItem(c)->text(), cabecalhos[c]);
        }
    }
    EXPECT_FALSE(grade->verticalHeader()->isVisible());
    EXPECT_EQ(grade->rowCount(), 1);
    const QStringList esperado = {"5001",
                                  "Cliente da ordem 5001",
                                  "Matriz",
                                  "Venda de mercadoria",
                                  "05/01/2009",
                                  "75001",
                                  "Transportes Rápidos",
                                  "João",
                                  "Entregar pela manhã",
                                  "12,500",
                                  "1.234,500",
                                  "1.000,000"};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(grade->item(0, c)->text(), esperado[c]) << c;
    EXPECT_EQ(frm->ordemAtiva(), QStringLiteral("5001")); // the first load makes the first row current
}

// The hidden numeric columns: the leading number of the field, read with a decimal point,
// shown with three decimals in Brazilian notation; a missing field shows zero, a number beyond the
// range of the arithmetic says so.
TEST(EmissionFrmOFT, MascarasDasColunasNumericas) {
    const struct {
        const char* campo; // nullptr: the field is not in the row
        const char* celula;
    } casos[] = {
        {"1234.5", "1.234,500"}, {"0", "0,000"},      {"", "0,000"},
        {nullptr, "0,000"},      {"12abc", "12,000"}, {"1,5", "1,000"},
        {"0.0005", "0,001"},     {"abc", "0,000"},    {"1234567890.1234", "1.234.567.890,123"},
        {"  7.25", "7,250"},     {"1234567890123456789012345678.5", "fora da faixa"},
    };
    std::vector<Fields> ordens;
    int n = 0;
    for (const auto& caso : casos) {
        // Each row follows one with a large value, so a value left from another row would show.
        ordens.push_back(ordemFaturamento(QString::number(6000 + n++), QStringLiteral("999.999")));
        Fields linha = ordemFaturamento(QString::number(6000 + n++));
        for (auto& [nome, valor] : linha)
            if (nome == QLatin1String("QT_ESP")) valor = QString::fromUtf8(caso.campo);
        if (!caso.campo)
            std::erase_if(linha, [](const auto& f) { return f.first == QLatin1String("QT_ESP"); });
        ordens.push_back(linha);
    }
    JanelaOFT j;
    j.abre(ordens);
    const QStringList coluna = j.coluna(9);
    ASSERT_EQ(coluna.size(), int(ordens.size()));
    for (std::size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(coluna[int(2 * i + 1)], QString::fromUtf8(casos[i].celula))
            << (casos[i].campo ? casos[i].campo : "(sem campo)");
}

TEST(EmissionFrmOFT, ListaVaziaBotoesPedemOrdemENadaEnviam) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({});
    EXPECT_EQ(frm->sprDados()->rowCount(), 0);
    for (QPushButton* botao :
         {frm->cmdSelecionar(), frm->CmdCanOft(), frm->cmdImprimirOF(), frm->cmdDetOFT()}) {
        j.t.boxes.clear();
        botao->click();
        ASSERT_EQ(j.t.boxes.count(), 1) << botao->objectName().toStdString();
        EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Selecione a ordem de faturamento.     "));
        EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("Aviso"));
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
    }
    EXPECT_TRUE(j.urls().isEmpty());
    EXPECT_FALSE(frm->Timer()->isActive()); // the generate button switched it off

    j.lista({ordemFaturamento("5001")});
    frm->CmdAtualizar()->click();
    EXPECT_EQ(j.urls(), QStringList{j.url(kLista)});
    EXPECT_EQ(frm->sprDados()->rowCount(), 1);
    EXPECT_FALSE(frm->Timer()->isActive()); // the reload does not switch it on
    // No order was ever current: the list that arrives later has its first row current, as
    // a list loaded on opening has, and the buttons act on it.
    EXPECT_EQ(frm->sprDados()->currentRow(), 0);
    EXPECT_EQ(frm->ordemAtiva(), QStringLiteral("5001"));
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao(QStringLiteral("Confira")));
    j.t.boxes.clear();
    RespondeAlertas alertas(QStringLiteral("N"));
    frm->cmdDetOFT()->click();
    EXPECT_TRUE(j.t.boxes.empty());
    EXPECT_EQ(alertas.vistos().size(), 1u);
}

TEST(EmissionFrmOFT, CargaQueFalhaDeixaAGradeVazia) {
    const struct {
        const char* nome;
        std::function<void(ScriptedTransport&)> resposta;
        QStringList mensagens;
    } casos[] = {
        {"sem resposta",
         [](ScriptedTransport& t) { t.fail(QStringLiteral("sel_ordem_fatu")); },
         {falhaInternet(QStringLiteral("0006"))}},
        {"resposta que não é lista",
         [](ScriptedTransport& t) {
             t.reply(QStringLiteral("sel_ordem_fatu"), status(QStringLiteral("OK")));
         },
         {QStringLiteral("Houve um problema na transferência das Ordens de Faturamento.")}},
    };
    for (const auto& caso : casos) {
        JanelaOFT j;
        FrmOFT* frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002")});
        caso.resposta(j.t.transport);
        frm->CmdAtualizar()->click();
        EXPECT_EQ(frm->sprDados()->rowCount(), 0) << caso.nome;
        EXPECT_EQ(j.t.boxes.texts(), caso.mensagens) << caso.nome;
        EXPECT_TRUE(frm->ordemAtiva().isNull());
        EXPECT_TRUE(frm->cmdSelecionar()->isEnabled());
    }
}

// After a reload the order the user chose stays current wherever it now stands; when it
// left the list no row is current, and the order buttons ask for one.
TEST(EmissionFrmOFT, RecargaMantemAOrdemEscolhida) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002"), ordemFaturamento("5003")});
    frm->sprDados()->setCurrentCell(1, 2); // the user picks 5002
    ASSERT_EQ(frm->ordemAtiva(), QStringLiteral("5002"));

    j.lista({ordemFaturamento("5000"), ordemFaturamento("5003"), ordemFaturamento("5002")});
    frm->CmdAtualizar()->click();
    EXPECT_EQ(frm->sprDados()->currentRow(), 2);
    EXPECT_EQ(frm->ordemAtiva(), QStringLiteral("5002"));

    j.lista({ordemFaturamento("5000"), ordemFaturamento("5003")});
    frm->CmdAtualizar()->click();
    EXPECT_EQ(frm->sprDados()->currentRow(), -1);
    EXPECT_TRUE(frm->sprDados()->selectedItems().isEmpty());
    j.t.transport.clearRecord();
    frm->CmdCanOft()->click();
    EXPECT_EQ(j.t.boxes.last().text, FrmOFT::kSelecioneOrdem);
    EXPECT_TRUE(j.urls().isEmpty());
}

// The timer reloads the list; while a box or dialog of the window is open it does not.
TEST(EmissionFrmOFT, TimerRecarregaMasNaoDuranteUmDialogo) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    frm->Timer()->setInterval(5);
    EXPECT_TRUE(esperaAte([&] { return j.recargas() >= 1; }));

    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"),
                        observacao(QStringLiteral("Confira o pedido")));
    int recargasDuranteODialogo = -1;
    AoAbrirModal alerta([&](QWidget* w) {
        const int antes = j.recargas();
        QTest::qWait(60); // a dozen ticks of the 5 ms timer
        recargasDuranteODialogo = j.recargas() - antes;
        qobject_cast<frmMensagemAlerta*>(w)->cmdCancelar()->click();
    });
    frm->cmdDetOFT()->click();
    EXPECT_TRUE(alerta.executou());
    EXPECT_EQ(recargasDuranteODialogo, 0);
    const int depois = j.recargas();
    EXPECT_TRUE(esperaAte([&] { return j.recargas() > depois; })); // ticks resume afterwards
}

// While another window's request waits for the server, the timer skips its turns: no request
// starts, and the grid keeps the orders it shows. Its turns come back after the wait.
TEST(EmissionFrmOFT, TimerNaoRecarregaEnquantoOutroPedidoEspera) {
    JanelaOFT j(100, 100, Rede::Retida);
    FrmOFT* frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002")});
    ASSERT_EQ(frm->sprDados()->rowCount(), 2);
    frm->Timer()->setInterval(5);
    j.t.transport.reply(QStringLiteral("sel_filiais"), recordset({}));
    j.t.rede.hold();
    const int antes = j.t.rede.started();
    int pedidosNaEspera = -1;
    int linhasNaEspera = -1;
    QTimer::singleShot(150, [&] { // thirty ticks of the timer
        pedidosNaEspera = j.t.rede.started() - antes;
        linhasNaEspera = frm->sprDados()->rowCount();
        j.t.rede.release();
    });
    ReplyDocument doc;
    const RequestUrl outraJanela = j.t.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_filiais"));
    EXPECT_TRUE(j.t.ctx.gateway.CarregaXML(outraJanela, doc, falhaInternet(QStringLiteral("0009"))));
    EXPECT_EQ(pedidosNaEspera, 1);
    EXPECT_EQ(linhasNaEspera, 2);
    EXPECT_EQ(j.recargas(), 0);
    EXPECT_TRUE(j.t.boxes.empty());
    EXPECT_TRUE(esperaAte([&] { return j.recargas() > 0; })); // ticks resume afterwards
}

TEST(EmissionFrmOFT, CancelamentoDaOrdem) {
    const QString pergunta = QStringLiteral("Confirma o cancelamento da Ordem de Faturamento nº 5002 ?     ");
    const QString pedido = QStringLiteral(
        "comando=sp_can_oft&id_etb_zalt=100&id_ord_fat=5002&id_ord_crg=75002&ServerName=SRV01");
    const struct {
        const char* nome;
        MsgAnswer resposta;
        std::function<void(ScriptedTransport&)> servidor;
        QStringList pedidos;
        QStringList mensagens; // after the question
        QString titulo;        // of the last message
        MsgIcon icone;         // of the last message
        bool recarrega;
    } casos[] = {
        {"não", MsgAnswer::No, [](ScriptedTransport&) {}, {}, {}, {}, MsgIcon::Question, false},
        {"cancelada",
         MsgAnswer::Yes,
         [](ScriptedTransport& t) { t.reply(QStringLiteral("sp_can_oft"), status(QStringLiteral("OK"))); },
         {pedido, kLista},
         {QStringLiteral("Ordem de Faturamento cancelada.      ")},
         QStringLiteral("Aviso "),
         MsgIcon::Information,
         true},
        {"recusada",
         MsgAnswer::Yes,
         [](ScriptedTransport& t) {
             t.reply(QStringLiteral("sp_can_oft"), status(QStringLiteral("Ordem com NF")));
         },
         {pedido},
         {QStringLiteral("Ordem com NF")},
         QString(),
         MsgIcon::Exclamation,
         false},
        {"sem resposta", // a write: sent again, the same request, within the time limit
         MsgAnswer::Yes,
         [](ScriptedTransport& t) { t.fail(QStringLiteral("sp_can_oft")); },
         {pedido, pedido},
         {falhaInternet(QStringLiteral("0003")),
          QStringLiteral("Favor verificar se a Ordem de Faturamento nº 5002 foi cancelada. ")},
         QStringLiteral("Aviso"),
         MsgIcon::Exclamation,
         false},
    };
    for (const auto& caso : casos) {
        JanelaOFT j;
        FrmOFT* frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002")});
        frm->sprDados()->setCurrentCell(1, 0);
        caso.servidor(j.t.transport);
        j.t.boxes.enqueueAnswer(caso.resposta);
        frm->CmdCanOft()->click();

        ASSERT_GE(j.t.boxes.count(), 1) << caso.nome;
        const ShownMessage& questao = j.t.boxes.messages().front();
        EXPECT_EQ(questao.text, pergunta);
        EXPECT_EQ(questao.title, QStringLiteral("Aviso"));
        EXPECT_EQ(questao.buttons, MsgButtons::YesNo);
        EXPECT_EQ(questao.icon, MsgIcon::Question);
        QStringList esperados;
        for (const QString& p : caso.pedidos)
            esperados << j.url(p);
        EXPECT_EQ(j.urls(), esperados) << caso.nome;
        EXPECT_EQ(j.t.boxes.texts().mid(1), caso.mensagens) << caso.nome;
        if (!caso.mensagens.isEmpty()) {
            EXPECT_EQ(j.t.boxes.last().title, caso.titulo) << caso.nome;
            EXPECT_EQ(j.t.boxes.last().icon, caso.icone) << caso.nome;
        }
        EXPECT_EQ(j.recargas() == 1, caso.recarrega) << caso.nome;
        EXPECT_TRUE(frm->Timer()->isActive()) << caso.nome;
    }
}

TEST(EmissionFrmOFT, ImpressaoDaOrdemDepoisDaVerificacaoDasObservacoes) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao(QStringLiteral("Conferir")));
    j.t.transport.reply(QStringLiteral("sel_impr_ordem_fatu"),
                        statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK"),
                                       {{QStringLiteral("CABECALHO"),
                                         {{QStringLiteral("RAZAO"), QStringLiteral("Cliente")},
                                          {QStringLiteral("DT_EMS_NF"), QStringLiteral("05/01/2009")},
                                          {QStringLiteral("VENDEDOR"), QStringLiteral("Ana")},
                                          {QStringLiteral("NR_CTRL_INT"), QStringLiteral("0")}}}}));
    {
        RespondeAlertas alertas(QStringLiteral("N"));
        frm->cmdImprimirOF()->click();
    }
    EXPECT_EQ(j.t.transport.commands(), QStringList{QStringLiteral("Seleciona_Obs_Vnd_X_Ord")});
    EXPECT_TRUE(j.t.spooler.jobs().empty());

    {
        RespondeAlertas alertas(QStringLiteral("S"));
        frm->cmdImprimirOF()->click();
    }
    EXPECT_EQ(j.t.transport.lastUrl(),
              j.url(QStringLiteral(
                  "comando=sel_impr_ordem_fatu&ID_ETB_ZALT=100&ID_ORD_FAT=5001&ServerName=SRV01")));
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(j.recargas(), 0);
}

// The detail dialog shows the order current when its button was pressed, and its save
// reloads the list and switches the timer on again.
TEST(EmissionFrmOFT, DetalheDaOrdemCorrenteEGravacao) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001"), ordemFaturamento("5002", "3", "40.25", "38")});
    frm->sprDados()->setCurrentCell(1, 0);
    frm->Timer()->stop(); // as a generation may leave it
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao({}));
    j.t.transport.reply(QStringLiteral("MANUTENCAO_OFT"), status(QStringLiteral("OK")));
    QStringList mostrado;
    AoAbrirModal detalhe([&](QWidget* w) {
        auto* d = qobject_cast<frmManutDetOFT*>(w);
        ASSERT_NE(d, nullptr);
        for (QLineEdit* c : {d->txtOrdFat(), d->txtCliente(), d->txtOrdCarga(), d->txtQtde(),
                             d->txtPesoBruto(), d->txtPesoLiquido()})
            mostrado << c->text();
        d->cmdOk()->click();
    });
    frm->cmdDetOFT()->click();
    ASSERT_TRUE(detalhe.executou());
    EXPECT_EQ(mostrado, (QStringList{"5002", "Cliente da ordem 5002", "75002", "3,000", "40,250", "38,000"}));
    EXPECT_EQ(j.t.transport.commands(),
              (QStringList{"Seleciona_Obs_Vnd_X_Ord", "MANUTENCAO_OFT", "sel_ordem_fatu"}));
    EXPECT_TRUE(frm->Timer()->isActive());
    EXPECT_EQ(frm->ordemAtiva(), QStringLiteral("5002"));
}

TEST(EmissionFrmOFT, DetalheNaoAbreSemConfirmarAsObservacoes) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao(QStringLiteral("Conferir")));
    {
        RespondeAlertas alertas(QStringLiteral("N")); // any other modal window would fail this helper
        frm->cmdDetOFT()->click();
    }
    EXPECT_EQ(j.t.transport.commands(), QStringList{QStringLiteral("Seleciona_Obs_Vnd_X_Ord")});
}

} // namespace
} // namespace zalt::test
