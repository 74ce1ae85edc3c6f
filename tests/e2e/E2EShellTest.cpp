// End to end: the real main window and login window, over libcurl, against the real
// zalt-server (a subprocess on 127.0.0.1, a free port, a temporary demo database).
#include "e2e/ClienteReal.h"
#include "e2e/ServidorDemo.h"
#include "shell/FrmLogon.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// zalt-server with its demo data, for the whole test program.
test::ServidorDemo* servidor = nullptr;

class Ambiente : public ::testing::Environment {
public:
    void SetUp() override { servidor = new test::ServidorDemo; }
    void TearDown() override {
        delete servidor;
        servidor = nullptr;
    }
};
const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new Ambiente);

// One client of that server.
struct Cliente : test::ClienteReal {
    Cliente() : test::ClienteReal(servidor->baseUrl()) {}
};

using test::digitaLogin;

class E2EShell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(servidor->baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor->saida());
    }
};

TEST_F(E2EShell, LogsInAndShowsCaptionPrinterModelAndBranch) {
    Cliente c;
    MDIMenu menu(c.ctx);
    std::vector<QString> abertas;
    menu.registraJanela(Janela::FrmOFT, [&](MDIMenu&) { abertas.push_back("FrmOFT"); });

    test::AoAbrirModal login(digitaLogin("3681", "admin", "zalt-admin"));
    ASSERT_TRUE(menu.iniciar());
    ASSERT_TRUE(login.executou());
    ASSERT_TRUE(test::esperaAte([&] { return !menu.painel2()->text().isEmpty(); }))
        << s(menu.windowTitle()) << " | " << s(c.boxes.texts().join(" | "));

    EXPECT_EQ(s(menu.windowTitle()), "ZALT EMISSÕES - Ondavia - Versão de 07/01/2009 - Release 17 - G");
    EXPECT_EQ(s(menu.painel1()->text()),
              "Configurado para Impressora: Epson ActionPrinter- 2000, LX-810, LX-300");
    EXPECT_EQ(s(menu.painel2()->text()), "Matriz Franca");
    EXPECT_EQ(c.ctx.sessao.gCodEmpresa, 3681);
    EXPECT_EQ(c.ctx.sessao.gIdEstabelecimento, 3682);
    EXPECT_EQ(s(c.ctx.sessao.gDataServidor), "07/01/2009");
    EXPECT_FALSE(c.ctx.sessao.gServerName.isEmpty());
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));

    // The admin holds EMI001: the window opens without a message.
    menu.findChild<QAction*>("mOFT")->trigger();
    EXPECT_EQ(abertas.size(), 1u);
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_TRUE(c.encerramentos.empty());
}

TEST_F(E2EShell, AWrongPasswordIsRefusedAndAUserWithoutEMI001IsRefusedByTheServersWords) {
    Cliente c;
    MDIMenu menu(c.ctx);
    bool abriu = false;
    menu.registraJanela(Janela::FrmOFT, [&](MDIMenu&) { abriu = true; });

    test::AoAbrirModal login([&](QWidget* w) {
        auto* logon = qobject_cast<FrmLogon*>(w);
        digitaLogin("100", "consulta", "errada")(w);
        // Refused: the server's text, the window stays with the focus on the company box.
        ASSERT_EQ(c.boxes.count(), 1);
        EXPECT_EQ(s(c.boxes.last().text), "Usuário ou senha inválidos.");
        EXPECT_EQ(QApplication::focusWidget(), logon->txtEmpresa());
        EXPECT_TRUE(logon->isVisible());
        logon->txtEmpresa()->clear();
        logon->txtUsuario()->clear();
        logon->txtSenha()->clear();
        digitaLogin("100", "consulta", "zalt-consulta")(w);
    });
    ASSERT_TRUE(menu.iniciar());
    ASSERT_TRUE(login.executou());
    ASSERT_TRUE(test::esperaAte([&] { return !menu.painel2()->text().isEmpty(); }))
        << s(menu.windowTitle()) << " | " << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(menu.painel2()->text()), "Matriz São Paulo");
    EXPECT_TRUE(menu.painel1()->text().isEmpty()); // company 100 has no printer model

    c.boxes.clear();
    menu.findChild<QAction*>("mOFT")->trigger();
    EXPECT_FALSE(abriu);
    ASSERT_EQ(c.boxes.count(), 1);
    EXPECT_EQ(s(c.boxes.last().text), "Usuário sem direito de acesso à transação EMI001.");
    EXPECT_EQ(c.boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_TRUE(c.encerramentos.empty());
}

TEST_F(E2EShell, AServerNameWithDotsGoesBackAsSentAndTheServerAcceptsTheRequests) {
    // Company 1361, which no other test here logs into, gets a server name with dots.
    ASSERT_EQ(s(servidor->executaSql("UPDATE companies SET server_name = 'srv.zalt.local' WHERE company_code = 1361")),
              "");
    Cliente c;
    MDIMenu menu(c.ctx);
    bool abriu = false;
    menu.registraJanela(Janela::FrmOFT, [&](MDIMenu&) { abriu = true; });

    // The branch name in the status bar comes from a request the server checks against the
    // session, server name included.
    ASSERT_TRUE(test::entra(menu, "1361", "admin", "zalt-admin")) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(c.ctx.sessao.gServerName), "srv.zalt.local");
    EXPECT_EQ(s(menu.painel2()->text()), "Matriz Guarulhos");
    menu.findChild<QAction*>("mOFT")->trigger(); // the access check carries it too
    EXPECT_TRUE(abriu);
    EXPECT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    EXPECT_TRUE(c.encerramentos.empty());
}

} // namespace
} // namespace zalt
