// The main window: start-up (version check, login), caption and status bar on every
// activation, menus, access checks, ending the program.
#include "shell/ContextoTeste.h"
#include "shell/FrmLogon.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include "shell/VerificaDireitoAcesso.h"
#include "shell/frmAjuda.h"
#include "support/ReplyBuilders.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace zalt {
namespace {

using test::ContextoTeste;

const char* const kLegenda = "ZALT EMISSÕES - Ondavia - Versão de 07/01/2009 - Release 17 - G";
const char* const kOki = "Configurado para Impressora: OKI MICROLINE 1120";
const char* const kEpsonLx300 = "Configurado para Impressora: Epson LX-300";
const char* const kFalhaVersao =
    "Não consegui verificar a versão do ZaltEMISSAO porque não tive acesso à internet!!!";
const char* const kFalha0009 =
    "ERRO Zalt0009 - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.";

std::string s(const QString& t) {
    return t.toStdString();
}

QByteArray versao(const QString& status) {
    return test::statusDocument("PRINCIPAL", "OK",
                                {{"VERSAO", {{"STATUS", status}, {"DATA", "07/01/2009"}}}});
}

QByteArray filial(const QString& nome) {
    return test::recordset({{{"ID_ETB_ZALT", "6001"}, {"NM_FIL", nome}}});
}

QByteArray login(qint32 empresa, qint32 estabelecimento) {
    return test::statusDocument("PRINCIPAL", "OK",
                                {{"ROW",
                                  {{"NCOMPANYCODE", QString::number(empresa)},
                                   {"SERVERNAME", "SRV01"},
                                   {"ID_ETB_ZALT", QString::number(estabelecimento)},
                                   {"USERCODE", "7"},
                                   {"DATA", "1/7/2009"}}}});
}

// Logs in on the login window once it is shown modally.
void entraNoLogin(QWidget* modal) {
    auto* logon = qobject_cast<FrmLogon*>(modal);
    ASSERT_NE(logon, nullptr);
    logon->txtEmpresa()->setText("3681");
    logon->txtUsuario()->setText("ana");
    logon->txtSenha()->setText("segredo");
    logon->btnLogin_Click();
}

class ShellMDIMenu : public ::testing::Test {
protected:
    void SetUp() override {
        t.transport.reply("VERSAO_ZALT_EMISSAO", versao("OK"));
        t.transport.reply("LOGIN", login(3681, 6001));
        t.transport.reply("sel_dados_empresa", filial("Filial Centro"));
        menu = std::make_unique<MDIMenu>(t.ctx);
    }

    // Start-up with the login done on the modal login window; waits for the first refresh.
    void iniciaLogado() {
        test::AoAbrirModal logon(entraNoLogin);
        ASSERT_TRUE(menu->iniciar());
        ASSERT_TRUE(logon.executou());
        ASSERT_TRUE(test::esperaAte([&] { return pedidosDeFilial() == 1; }));
    }

    int pedidosDeFilial() const { return t.transport.countOf("sel_dados_empresa"); }

    // Processes events for a while, so that anything still queued has run.
    static void assenta() { QTest::qWait(150); }

    QAction* acao(const char* nome) const { return menu->findChild<QAction*>(nome); }

    ContextoTeste t;
    std::unique_ptr<MDIMenu> menu;
};

TEST_F(ShellMDIMenu, StartUpChecksTheVersionLogsInThenShowsCaptionAndBothPanels) {
    EXPECT_EQ(s(menu->windowTitle()), "ZALT - Ondavia");
    EXPECT_TRUE(menu->painel1()->text().isEmpty());
    EXPECT_TRUE(menu->painel2()->text().isEmpty());

    test::AoAbrirModal logon(entraNoLogin);
    ASSERT_TRUE(menu->iniciar());
    EXPECT_EQ(s(logon.janela()), "FrmLogon");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(s(menu->windowTitle()), "ZALT - Ondavia"); // not yet activated

    ASSERT_TRUE(test::esperaAte([&] { return pedidosDeFilial() == 1; }));
    EXPECT_EQ(s(menu->windowTitle()), kLegenda);
    EXPECT_EQ(s(menu->painel1()->text()),
              "Configurado para Impressora: Epson ActionPrinter- 2000, LX-810, LX-300");
    EXPECT_EQ(s(menu->painel2()->text()), "Filial Centro");

    ASSERT_EQ(t.transport.count(), 3);
    EXPECT_EQ(s(t.transport.url(0)),
              s(test::kBaseUrlTeste) + "comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009");
    EXPECT_EQ(s(t.transport.commands()[1]), "LOGIN");
    EXPECT_EQ(s(t.transport.url(2)),
              s(test::kBaseUrlTeste) + "comando=sel_dados_empresa&Id_Etb_Zalt=6001&ServerName=SRV01");
    EXPECT_TRUE(t.boxes.empty());
    EXPECT_FALSE(t.encerrado());

    assenta();
    EXPECT_EQ(pedidosDeFilial(), 1); // one activation, one branch request
}

TEST_F(ShellMDIMenu, AnOutdatedVersionShowsTheNoticeAndEndsBeforeTheLogin) {
    t.transport.reply("VERSAO_ZALT_EMISSAO", versao("Versão antiga"));
    EXPECT_FALSE(menu->iniciar()); // no modal window is driven: the login must not open

    EXPECT_EQ(t.transport.commands(), QStringList({"VERSAO_ZALT_EMISSAO"}));
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(t.boxes.last().text), "          ZALTEMISSAO DESATUALIZADO ! \r"
                                      "       Data da Versão ZaltEmissao = 07/01/2009\r\r"
                                      "       Por favor, faça a atualização no site: \r\r"
                                      "                    http://atualizacao.teste/zalt \r\r"
                                      "      OPÇÃO -> CENTRAL DE ATUALIZAÇÃO                   \r\r");
    EXPECT_EQ(s(t.boxes.last().title), "ZaltEmissao");
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.encerramentos, std::vector<int>{1});
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(ShellMDIMenu, VersionRepliesThatLetTheStartUpGoOn) {
    const struct {
        const char* porque;
        bool falha;
        QByteArray resposta;
        std::vector<std::string> mensagens;
    } casos[] = {
        {"unreachable", true, {}, {kFalhaVersao}},
        {"not XML", false, "Service Unavailable", {kFalhaVersao}},
        {"no row", false, test::statusDocument("PRINCIPAL", "OK"), {}},
        {"row without attributes", false, test::statusDocument("PRINCIPAL", "OK", {{"VERSAO", {}}}), {}},
        {"recordset", false, test::recordset({}), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porque);
        ContextoTeste local;
        if (c.falha)
            local.transport.fail("VERSAO_ZALT_EMISSAO");
        else
            local.transport.reply("VERSAO_ZALT_EMISSAO", c.resposta);
        local.transport.reply("LOGIN", login(3681, 6001));
        MDIMenu principal(local.ctx);
        test::AoAbrirModal logon(entraNoLogin);
        EXPECT_TRUE(principal.iniciar());
        EXPECT_TRUE(logon.executou());
        std::vector<std::string> mensagens;
        for (const test::ShownMessage& m : local.boxes.messages())
            mensagens.push_back(s(m.text));
        EXPECT_EQ(mensagens, c.mensagens);
        if (!local.boxes.empty()) {
            EXPECT_EQ(s(local.boxes.messages()[0].title), "ZaltEMISSAO - ERRO INESPERADO");
            EXPECT_EQ(local.boxes.messages()[0].icon, MsgIcon::Critical);
        }
        EXPECT_FALSE(local.encerrado());
    }
}

TEST_F(ShellMDIMenu, ClosingTheLoginWindowEndsTheProgram) {
    test::AoAbrirModal fecha(
        [](QWidget* w) { QTest::mouseClick(qobject_cast<FrmLogon*>(w)->CmdFechar(), Qt::LeftButton); });
    EXPECT_FALSE(menu->iniciar());
    EXPECT_TRUE(fecha.executou());
    EXPECT_EQ(t.encerramentos, std::vector<int>{0});
    EXPECT_EQ(t.transport.countOf("LOGIN"), 0);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(ShellMDIMenu, ThePrinterPanelFollowsTheSessionsCompanyAndEstablishment) {
    const struct {
        qint32 empresa, estabelecimento;
        const char* painel1;
    } casos[] = {
        {2161, 6001, ""},          // row 4 comes before row 9
        {3881, 6001, kEpsonLx300}, // row 7
        {2801, 5281, ""},          // row 6 comes before row 13
        {1, 5281, kOki},           // row 13
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.empresa << "/" << c.estabelecimento);
        ContextoTeste local;
        local.transport.reply("sel_dados_empresa", filial("Matriz"));
        local.logado(c.empresa, c.estabelecimento);
        MDIMenu principal(local.ctx);
        principal.ativacao();
        EXPECT_EQ(s(principal.painel1()->text()), c.painel1);
        EXPECT_EQ(s(principal.windowTitle()), kLegenda);
        EXPECT_EQ(s(principal.painel2()->text()), "Matriz");
    }
    // A rule without text leaves what the panel shows.
    t.logado(2161, 1);
    menu->painel1()->setText("anterior");
    menu->ativacao();
    EXPECT_EQ(s(menu->painel1()->text()), "anterior");
}

TEST_F(ShellMDIMenu, AFailedOrEmptyBranchRequestLeavesPanel2AsItIs) {
    t.logado(1, 5281);
    menu->ativacao();
    ASSERT_EQ(s(menu->painel2()->text()), "Filial Centro");

    t.transport.fail("sel_dados_empresa");
    menu->ativacao();
    EXPECT_EQ(s(menu->painel2()->text()), "Filial Centro");
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(t.boxes.last().text), kFalha0009);

    t.transport.reply("sel_dados_empresa", test::recordset({}));
    menu->ativacao();
    EXPECT_EQ(s(menu->painel2()->text()), "Filial Centro");
    EXPECT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(menu->painel1()->text()), kOki);
}

TEST_F(ShellMDIMenu, ClosingAModalWindowActivatesTheMainWindowAgain) {
    iniciaLogado();
    int abriu = 0;
    menu->registraJanela(Janela::FrmPesqDupli, [&](MDIMenu& m) {
        ++abriu;
        QDialog dialogo(&m);
        dialogo.setObjectName("FrmPesqDupli");
        dialogo.exec();
    });
    t.transport.reply("sel_dados_empresa", filial("Filial Norte"));
    menu->painel1()->clear();
    menu->setWindowTitle("outra");

    {
        test::AoAbrirModal fecha([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        acao("mnuDuplicata")->trigger();
        EXPECT_EQ(s(fecha.janela()), "FrmPesqDupli");
    }
    EXPECT_EQ(abriu, 1);
    ASSERT_TRUE(test::esperaAte([&] { return pedidosDeFilial() == 2; }));
    EXPECT_EQ(s(menu->painel2()->text()), "Filial Norte");
    EXPECT_EQ(s(menu->windowTitle()), kLegenda);
    EXPECT_FALSE(menu->painel1()->text().isEmpty());

    // The help window is such a modal window too.
    {
        test::AoAbrirModal volta(
            [](QWidget* w) { QTest::mouseClick(qobject_cast<frmAjuda*>(w)->cmdVoltar(), Qt::LeftButton); });
        acao("mnuAjuda")->trigger();
        EXPECT_EQ(s(volta.janela()), "frmAjuda");
    }
    ASSERT_TRUE(test::esperaAte([&] { return pedidosDeFilial() == 3; }));
    assenta();
    EXPECT_EQ(pedidosDeFilial(), 3);
    EXPECT_TRUE(menu->isActiveWindow());
}

TEST_F(ShellMDIMenu, AMessageBoxClosingOverTheMainWindowIsNoActivation) {
    // Otherwise a failing branch request would show its message again after every close.
    iniciaLogado();
    menu->registraJanela(Janela::frmPesqBoleto, [](MDIMenu& m) {
        QMessageBox caixa(QMessageBox::Warning, "Aviso", "texto", QMessageBox::Ok, &m);
        caixa.exec();
    });
    {
        test::AoAbrirModal fecha([](QWidget* w) { static_cast<QMessageBox*>(w)->accept(); });
        acao("mnuBoleto")->trigger();
        EXPECT_TRUE(fecha.executou());
    }
    assenta();
    EXPECT_EQ(pedidosDeFilial(), 1);
}

TEST_F(ShellMDIMenu, TheMenuBarAsDesignedWithGreyedEntriesUntilTheirWindowExists) {
    QStringList barra;
    for (QAction* a : menu->menuBar()->actions())
        barra << a->text();
    EXPECT_EQ(barra, QStringList({"&Etiquetas", "&Nota Fiscal", "&Duplicata/Recibo", "&Boleto Bancário",
                                  "&Cheque", "&Ajuda", "&Sair"}));

    const auto itens = [&](const char* nome) {
        QStringList lista;
        for (QAction* a : menu->findChild<QMenu*>(nome)->actions())
            lista << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "=" + a->text());
        return lista;
    };
    EXPECT_EQ(itens("mnuEtiquetas"),
              QStringList({"mnuImprClientes=&Clientes", "mnuImprFornecedores=&Fornecedores",
                           "mnuExportaColetor=&Exporta arquivo para coletor",
                           "mnuImpColetor=&Importa arquivo do coletor"}));
    EXPECT_EQ(itens("mnuNF"), QStringList({"mOFT=&Impressão de NF", "mRINF=&ReImpressão de NF", "-",
                                           "mCNF=&Cancelamento de NF"}));
    EXPECT_EQ(itens("mnuCheque"), QStringList({"mnuChequeImpressao=&Impressão"}));

    const char* semJanela[] = {
        "mnuImprClientes", "mnuImprFornecedores", "mOFT", "mRINF", "mCNF", "mnuDuplicata",
        "mnuBoleto",       "mnuChequeImpressao"};
    for (const char* nome : semJanela)
        EXPECT_FALSE(acao(nome)->isEnabled()) << nome;
    for (const char* nome : {"mnuAjuda", "mSair", "mnuEtiquetas", "mnuNF", "mnuCheque"})
        EXPECT_TRUE(acao(nome)->isEnabled()) << nome;

    menu->registraJanela(Janela::frmPesqEtiquetas, [](MDIMenu&) {});
    menu->registraJanela(Janela::FrmReImprimeNF_Cancelamento, [](MDIMenu&) {});
    EXPECT_TRUE(acao("mnuImprClientes")->isEnabled());
    EXPECT_TRUE(acao("mnuImprFornecedores")->isEnabled());
    EXPECT_TRUE(acao("mCNF")->isEnabled());
    EXPECT_FALSE(acao("mRINF")->isEnabled());
    // The collector entries stay switched off.
    EXPECT_FALSE(acao("mnuExportaColetor")->isEnabled());
    EXPECT_FALSE(acao("mnuImpColetor")->isEnabled());

    acao("mnuExportaColetor")->trigger();
    acao("mRINF")->trigger();
    EXPECT_EQ(t.transport.count(), 0);
}

TEST_F(ShellMDIMenu, ProtectedEntriesAskForTheRightBeforeOpening) {
    t.logado(3681, 6001, "7", "SRV01");
    std::vector<Janela> abertas;
    for (Janela j :
         {Janela::FrmOFT, Janela::FrmReImprimeNF_Reimpressao, Janela::FrmReImprimeNF_Cancelamento,
          Janela::FrmPesqDupli, Janela::frmPesqBoleto, Janela::frmCheque, Janela::frmPesqEtiquetas})
        menu->registraJanela(j, [&abertas, j](MDIMenu&) { abertas.push_back(j); });

    const struct {
        const char* entrada;
        const char* transacao; // nullptr: no access check
        Janela janela;
    } entradas[] = {
        {"mOFT", "EMI001", Janela::FrmOFT},
        {"mRINF", "EMI002", Janela::FrmReImprimeNF_Reimpressao},
        {"mCNF", "EMI003", Janela::FrmReImprimeNF_Cancelamento},
        {"mnuChequeImpressao", "EMI005", Janela::frmCheque},
        {"mnuDuplicata", nullptr, Janela::FrmPesqDupli},
        {"mnuBoleto", nullptr, Janela::frmPesqBoleto},
        {"mnuImprClientes", nullptr, Janela::frmPesqEtiquetas},
    };
    for (const auto& e : entradas) {
        SCOPED_TRACE(e.entrada);
        for (const bool concedido : {true, false}) {
            abertas.clear();
            t.transport.clearRecord();
            t.boxes.clear();
            t.transport.reply(
                "verifica_direito_acesso",
                test::statusDocument("PRINCIPAL", concedido ? "OK" : "Usuário sem direito à transação  "));
            acao(e.entrada)->trigger();
            if (e.transacao == nullptr) {
                EXPECT_EQ(t.transport.count(), 0);
                EXPECT_EQ(abertas, std::vector<Janela>{e.janela});
                continue;
            }
            ASSERT_EQ(t.transport.count(), 1);
            EXPECT_EQ(s(t.transport.lastUrl()),
                      s(test::kBaseUrlTeste) +
                          "Comando=verifica_direito_acesso&nId_Pes_Usu=7&ServerName=SRV01&sTransacao=" +
                          e.transacao);
            if (concedido) {
                EXPECT_EQ(abertas, std::vector<Janela>{e.janela});
                EXPECT_TRUE(t.boxes.empty());
            } else {
                EXPECT_TRUE(abertas.empty());
                ASSERT_EQ(t.boxes.count(), 1);
                EXPECT_EQ(s(t.boxes.last().text), "Usuário sem direito à transação  ");
                EXPECT_EQ(t.boxes.last().title, QString());
                EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
            }
        }
    }
}

TEST_F(ShellMDIMenu, TheLabelEntriesSetTheKindOfAddresseeBeforeOpening) {
    QStringList visto;
    menu->registraJanela(Janela::frmPesqEtiquetas, [&](MDIMenu& m) { visto << m.contexto().gTipoCadastro; });
    EXPECT_TRUE(t.ctx.gTipoCadastro.isEmpty());
    acao("mnuImprClientes")->trigger();
    acao("mnuImprFornecedores")->trigger();
    EXPECT_EQ(visto, QStringList({"C", "F"}));
    EXPECT_EQ(s(t.ctx.gTipoCadastro), "F");
}

TEST_F(ShellMDIMenu, AnEmptyAccessReplyNamesTheTransactionWithItsTrailingBlank) {
    t.logado(3681, 6001, "7", "SRV01");
    t.transport.fail("verifica_direito_acesso");
    EXPECT_FALSE(VerificaDireitoAcesso(t.ctx, "EMI003"));
    ASSERT_EQ(t.boxes.count(), 2);
    EXPECT_EQ(
        s(t.boxes.messages()[0].text),
        "ERRO Zalt0002 - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.");
    EXPECT_EQ(t.boxes.messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(s(t.boxes.messages()[1].text),
              "Houve um problema na verificação do Direito de Acesso do usuário na Transação EMI003. ");
    EXPECT_EQ(t.boxes.messages()[1].title, QString());
    EXPECT_EQ(t.boxes.messages()[1].icon, MsgIcon::Exclamation);

    // A reply without a status text is answered like an empty one, not with an empty box.
    t.boxes.clear();
    t.transport.reply("verifica_direito_acesso", test::statusDocument("PRINCIPAL", ""));
    EXPECT_FALSE(VerificaDireitoAcesso(t.ctx, "EMI002"));
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(t.boxes.last().text),
              "Houve um problema na verificação do Direito de Acesso do usuário na Transação EMI002. ");

    // A value with a meaning inside a URL cannot add a key.
    t.transport.reply("verifica_direito_acesso", test::statusDocument("PRINCIPAL", "OK"));
    t.logado(3681, 6001, "7&sTransacao=EMI001", "SRV01");
    EXPECT_TRUE(VerificaDireitoAcesso(t.ctx, "EMI005"));
    EXPECT_EQ(test::ScriptedTransport::keysOf(t.transport.lastUrl()),
              QStringList({"Comando", "nId_Pes_Usu", "ServerName", "sTransacao"}));
    EXPECT_EQ(s(test::ScriptedTransport::valueOf(t.transport.lastUrl(), "nId_Pes_Usu")),
              "7&sTransacao=EMI001");
}

TEST_F(ShellMDIMenu, HabilitaMenusNFGivesBackTheTwoMenus) {
    menu->DesabilitaMenusNF();
    EXPECT_FALSE(acao("mnuEtiquetas")->isEnabled());
    EXPECT_FALSE(acao("mnuNF")->isEnabled());
    EXPECT_TRUE(acao("mnuCheque")->isEnabled());
    menu->HabilitaMenusNF();
    EXPECT_TRUE(acao("mnuEtiquetas")->isEnabled());
    EXPECT_TRUE(acao("mnuNF")->isEnabled());
}

TEST_F(ShellMDIMenu, SairAndClosingTheWindowEndTheProgramAtOnce) {
    iniciaLogado();
    const int pedidos = t.transport.count();
    acao("mSair")->trigger();
    EXPECT_EQ(t.encerramentos, std::vector<int>{0});
    menu->close();
    EXPECT_EQ(t.encerramentos, std::vector<int>({0, 0}));
    EXPECT_EQ(t.transport.count(), pedidos);
    EXPECT_TRUE(t.boxes.empty());
}

TEST(ShellFrmAjuda, ShowsTheSupportContactsOfTheSettings) {
    ContextoTeste t;
    frmAjuda ajuda(t.ctx);
    QStringList textos;
    for (QLabel* l : ajuda.findChildren<QLabel*>())
        textos << l->text();
    EXPECT_TRUE(textos.contains("Ajuda"));
    EXPECT_TRUE(textos.contains("Suporte Técnico Ondavia"));
    EXPECT_TRUE(textos.contains("(11) 5555-0101"));
    EXPECT_TRUE(textos.contains("suporte@ondavia.teste"));
    EXPECT_EQ(s(ajuda.windowTitle()), " ");
    EXPECT_EQ(s(QAccessible::queryAccessibleInterface(&ajuda)->text(QAccessible::Name)), "Ajuda");
    EXPECT_EQ(s(ajuda.cmdVoltar()->toolTip()), "Voltar");
    EXPECT_EQ(s(ajuda.cmdVoltar()->accessibleName()), "Voltar");

    // Esc closes it as "Voltar" does.
    test::AoAbrirModal esc(
        [](QWidget* w) { QTest::keyClick(qobject_cast<frmAjuda*>(w)->cmdVoltar(), Qt::Key_Escape); });
    EXPECT_EQ(ajuda.exec(), QDialog::Accepted);
    EXPECT_TRUE(esc.executou());
}

} // namespace
} // namespace zalt
