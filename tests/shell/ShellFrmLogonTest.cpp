// The login window: required boxes, refusal, unreachable server, the session row, Enter keys,
// the unexpected-error handling, closing.
#include "server/Gateway.h"
#include "shell/ContextoTeste.h"
#include "shell/FrmLogon.h"
#include "shell/JanelaModal.h"
#include "support/ReplyBuilders.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace zalt {
namespace {

using test::ContextoTeste;
using test::Fields;
using test::ScriptedTransport;

const char* const kFalhaLogin =
    "ERRO Zalt0001 - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.";
const char* const kErroInesperado = "Aconteceu um erro inesperado no sistema. Por favor avise a RUV\nErro = ";

Fields linhaLogin(const QString& data = QStringLiteral("12/25/2009")) {
    return {{"NCOMPANYCODE", "3681"},
            {"SERVERNAME", "SRV01"},
            {"ID_ETB_ZALT", "6001"},
            {"USERCODE", "7"},
            {"DATA", data}};
}

QByteArray loginOk(const Fields& linha) {
    return test::statusDocument("PRINCIPAL", "OK", {{"ROW", linha}});
}

std::string s(const QString& t) {
    return t.toStdString();
}

class ShellFrmLogon : public ::testing::Test {
protected:
    void SetUp() override { abre(); }

    void abre() {
        janela = std::make_unique<FrmLogon>(t.ctx);
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(test::esperaAte([&] { return janela->isActiveWindow(); }));
    }

    void preenche(const QString& empresa, const QString& usuario, const QString& senha) {
        janela->txtEmpresa()->setText(empresa);
        janela->txtUsuario()->setText(usuario);
        janela->txtSenha()->setText(senha);
    }

    void clicaLogin() { QTest::mouseClick(janela->btnLogin(), Qt::LeftButton); }

    ContextoTeste t;
    std::unique_ptr<FrmLogon> janela;
};

TEST_F(ShellFrmLogon, EachEmptyBoxIsAskedForInOrderAndNothingIsSent) {
    const struct {
        const char *empresa, *usuario, *senha, *mensagem, *foco;
    } casos[] = {
        {"", "", "", "Empresa é um campo obrigatório     ", "txtEmpresa"},
        {"", "ana", "x", "Empresa é um campo obrigatório     ", "txtEmpresa"},
        {"3681", "", "", "Usuário é um campo obrigatório     ", "txtUsuario"},
        {"3681", "", "x", "Usuário é um campo obrigatório     ", "txtUsuario"},
        {"3681", "ana", "", "Senha é um campo obrigatório     ", "txtSenha"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        t.boxes.clear();
        preenche(QString::fromUtf8(c.empresa), QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha));
        janela->CmdFechar()->setFocus();
        clicaLogin();
        ASSERT_EQ(t.boxes.count(), 1);
        EXPECT_EQ(s(t.boxes.last().text), c.mensagem);
        EXPECT_EQ(s(t.boxes.last().title), "Aviso");
        EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(s(QApplication::focusWidget()->objectName()), c.foco);
    }
    EXPECT_EQ(t.transport.count(), 0);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(t.encerrado());
}

TEST_F(ShellFrmLogon, BoxesHoldingOnlyBlanksCountAsFilled) {
    preenche(" ", " ", " ");
    clicaLogin();
    ASSERT_EQ(t.transport.countOf("LOGIN"), 1);
    const QString url = t.transport.lastUrl();
    EXPECT_EQ(ScriptedTransport::valueOf(url, "EMPRESA"), " ");
    EXPECT_EQ(ScriptedTransport::valueOf(url, "SENHA"), " ");
}

TEST_F(ShellFrmLogon, ARefusalShowsTheServersTextAndPutsTheFocusBackOnTheCompany) {
    t.transport.reply("LOGIN", test::statusDocument("PRINCIPAL", "Usuário ou senha inválidos <b>!</b>   "));
    preenche("3681", "ana", "errada");
    clicaLogin();

    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(t.boxes.last().text), "Usuário ou senha inválidos <b>!</b>   ");
    EXPECT_EQ(t.boxes.last().title, QString()); // the program's title
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(QApplication::focusWidget(), janela->txtEmpresa());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(t.encerrado());
    EXPECT_EQ(janela->txtSenha()->text(), "errada");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    clicaLogin(); // a second attempt asks again
    EXPECT_EQ(t.transport.countOf("LOGIN"), 2);
}

// A status document without a status text says no more than an empty one. A document of no
// reply's shape is not loaded: the gateway's text comes first, as when the server is unreachable.
TEST_F(ShellFrmLogon, AReplyWithoutStatusIsTheLoginProblemNotAnEmptyBox) {
    const struct {
        const char* porque;
        QByteArray resposta;
        bool carregada;
    } casos[] = {
        {"empty status", test::statusDocument("PRINCIPAL", ""), true},
        {"PRINCIPAL without attributes", "<?xml version=\"1.0\"?><PRINCIPAL/>", false},
        {"PRINCIPAL with one attribute", "<?xml version=\"1.0\"?><PRINCIPAL CODIGO=\"0\"/>", false},
        {"no PRINCIPAL element", test::statusDocument("OUTRO", "OK", {{"ROW", linhaLogin()}}), false},
        {"a proxy's sign-in page", test::proxySignInPage(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porque);
        t.boxes.clear();
        t.transport.reply("LOGIN", c.resposta);
        preenche("3681", "ana", "x");
        clicaLogin();
        QStringList esperadas;
        if (!c.carregada) esperadas << QString::fromUtf8(kFalhaLogin);
        esperadas << QStringLiteral("Houve um problema para efetuar o Login.");
        EXPECT_EQ(t.boxes.texts(), esperadas);
        EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_FALSE(t.encerrado());
        EXPECT_EQ(t.ctx.sessao.gCodEmpresa, 0);
    }
}

TEST_F(ShellFrmLogon, AnUnreachableServerShowsTheGatewaysTextThenTheLoginProblem) {
    t.transport.fail("LOGIN");
    preenche("3681", "ana", "x");
    clicaLogin();

    ASSERT_EQ(t.boxes.count(), 2);
    EXPECT_EQ(s(t.boxes.messages()[0].text), kFalhaLogin);
    EXPECT_EQ(s(t.boxes.messages()[0].title), "ZaltEMISSAO - ERRO INESPERADO");
    EXPECT_EQ(t.boxes.messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(s(t.boxes.messages()[1].text), "Houve um problema para efetuar o Login.");
    EXPECT_EQ(t.boxes.messages()[1].title, QString());
    EXPECT_EQ(t.boxes.messages()[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(QApplication::focusWidget(), janela->txtEmpresa());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(t.encerrado());
}

TEST_F(ShellFrmLogon, ASuccessfulLoginFillsTheSessionAndClosesTheWindow) {
    const struct {
        const char *data, *esperada;
    } datas[] = {{"12/25/2009", "25/12/2009"},
                 {"1/5/2009", "05/01/2009"},
                 {"10/7/2009", "07/10/2009"},
                 {"1/5/09", "05/01/09"}};
    for (const auto& d : datas) {
        SCOPED_TRACE(d.data);
        ContextoTeste local;
        local.transport.reply("LOGIN", loginOk(linhaLogin(QString::fromUtf8(d.data))));
        FrmLogon logon(local.ctx);
        logon.show();
        logon.txtEmpresa()->setText("3681");
        logon.txtUsuario()->setText("ana");
        logon.txtSenha()->setText("segredo");
        logon.btnLogin_Click();

        EXPECT_EQ(local.boxes.count(), 0);
        EXPECT_EQ(logon.result(), QDialog::Accepted);
        EXPECT_FALSE(logon.isVisible());
        EXPECT_FALSE(local.encerrado());
        EXPECT_EQ(local.ctx.sessao.gCodEmpresa, 3681);
        EXPECT_EQ(local.ctx.sessao.gIdEstabelecimento, 6001);
        EXPECT_EQ(s(local.ctx.sessao.gServerName), "SRV01");
        EXPECT_EQ(s(local.ctx.sessao.gCodUsuario), "7");
        EXPECT_EQ(s(local.ctx.sessao.gDataServidor), d.esperada);
        // What was typed, for a login again.
        EXPECT_EQ(s(local.ctx.empresaLogin), "3681");
        EXPECT_EQ(s(local.ctx.usuarioLogin), "ana");
    }
}

TEST_F(ShellFrmLogon, TheCodesAndDateAreReadAsNumbersAndTheServerNameAsText) {
    // "." becomes "," in the numeric fields; fields stand in any order; a missing numeric field
    // gives 0, a missing server name the empty text.
    t.transport.reply("LOGIN", loginOk({{"USERCODE", "7.5"},
                                        {"DATA", "3/4/2010"},
                                        {"ID_ETB_ZALT", "5281"},
                                        {"NCOMPANYCODE", "821"},
                                        {"EXTRA", "a.b"}}));
    preenche("821", "ana", "x");
    clicaLogin();
    ASSERT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_EQ(s(t.ctx.sessao.gCodUsuario), "7,5");
    EXPECT_EQ(s(t.ctx.sessao.gServerName), "");
    EXPECT_EQ(t.ctx.sessao.gCodEmpresa, 821);
    EXPECT_EQ(t.ctx.sessao.gIdEstabelecimento, 5281);
    EXPECT_EQ(s(t.ctx.sessao.gDataServidor), "04/03/2010");

    // The server name goes back on every request as the server sent it: dots, blanks and
    // a leading zero stay.
    for (const char* nome : {"srv.zalt.local", "10.1", " SRV 01 ", "0"}) {
        SCOPED_TRACE(nome);
        ContextoTeste pontos;
        pontos.transport.reply("LOGIN", loginOk({{"NCOMPANYCODE", "1"},
                                                 {"SERVERNAME", QString::fromUtf8(nome)},
                                                 {"ID_ETB_ZALT", "2"},
                                                 {"USERCODE", "9"},
                                                 {"DATA", "1/1/2009"}}));
        FrmLogon outra(pontos.ctx);
        outra.txtEmpresa()->setText("1");
        outra.txtUsuario()->setText("u");
        outra.txtSenha()->setText("p");
        outra.btnLogin_Click();
        ASSERT_EQ(outra.result(), QDialog::Accepted);
        EXPECT_EQ(s(pontos.ctx.sessao.gServerName), nome);
        const RequestUrl depois = pontos.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_filiais"))
                                      .serverName(pontos.ctx.sessao.gServerName);
        EXPECT_EQ(s(ScriptedTransport::valueOf(depois, "ServerName")), nome);
    }
}

TEST_F(ShellFrmLogon, CompanyEnterUserEnterPasswordEnterLogsIn) {
    t.transport.reply("LOGIN", loginOk(linhaLogin()));
    janela->txtSenha()->setText("velha");
    janela->txtEmpresa()->setFocus();

    test::digita(janela->txtEmpresa(), "Açúcar & Cia");
    test::enter(janela->txtEmpresa());
    EXPECT_EQ(QApplication::focusWidget(), janela->txtUsuario());

    test::digita(janela->txtUsuario(), "joão");
    test::enter(janela->txtUsuario());
    EXPECT_EQ(QApplication::focusWidget(), janela->txtSenha());
    EXPECT_EQ(s(janela->txtSenha()->selectedText()), "velha");

    test::digita(janela->txtSenha(), "a&SENHA=b c%2+#");
    EXPECT_EQ(s(janela->txtSenha()->text()), "a&SENHA=b c%2+#"); // typing replaced the old text
    EXPECT_EQ(t.transport.count(), 0);
    test::enter(janela->txtSenha());

    ASSERT_EQ(t.transport.count(), 1);
    const QString url = t.transport.lastUrl();
    EXPECT_TRUE(url.startsWith(test::kBaseUrlTeste + "comando=LOGIN&EMPRESA=")) << s(url);
    EXPECT_EQ(ScriptedTransport::keysOf(url), QStringList({"comando", "EMPRESA", "USUARIO", "SENHA"}));
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "EMPRESA")), "Açúcar & Cia");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "USUARIO")), "joão");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "SENHA")), "a&SENHA=b c%2+#");
    EXPECT_EQ(janela->result(), QDialog::Accepted);
}

TEST_F(ShellFrmLogon, AnUnreadableOkReplyShowsTheUnexpectedErrorAndEndsTheProgram) {
    Fields minusculo = linhaLogin();
    minusculo[3].first = "UserCode"; // not under its upper-case name
    Fields empresa = linhaLogin();
    empresa[0].second = "abc";
    Fields estabelecimento = linhaLogin();
    estabelecimento[2].second = "12.5"; // read as "12,5": no whole number
    const struct {
        const char* porque;
        QByteArray resposta;
    } casos[] = {
        {"no row under PRINCIPAL", test::statusDocument("PRINCIPAL", "OK")},
        {"company code not a number", loginOk(empresa)},
        {"establishment code not whole", loginOk(estabelecimento)},
        {"date without two slashes", loginOk(linhaLogin("12252009"))},
        {"date missing", loginOk({{"NCOMPANYCODE", "1"}, {"ID_ETB_ZALT", "2"}})},
        {"user code in mixed case", loginOk(minusculo)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porque);
        ContextoTeste local;
        local.transport.reply("LOGIN", c.resposta);
        FrmLogon logon(local.ctx);
        logon.show();
        logon.txtEmpresa()->setText("3681");
        logon.txtUsuario()->setText("ana");
        logon.txtSenha()->setText("x");
        logon.btnLogin_Click();

        ASSERT_EQ(local.boxes.count(), 1);
        const QString texto = local.boxes.last().text;
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8(kErroInesperado))) << s(texto);
        EXPECT_GT(texto.size(), QString::fromUtf8(kErroInesperado).size()); // the error's description
        EXPECT_EQ(s(local.boxes.last().title), "Aviso");
        EXPECT_EQ(local.boxes.last().icon, MsgIcon::Critical);
        EXPECT_EQ(local.encerramentos, std::vector<int>{1});
        EXPECT_FALSE(logon.isVisible());
        EXPECT_NE(logon.result(), QDialog::Accepted);
        EXPECT_EQ(local.ctx.sessao.gCodEmpresa, 0); // nothing half-written
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ShellFrmLogon, TheCloseButtonAndEscapeEndTheProgramWithoutARequest) {
    QTest::mouseClick(janela->CmdFechar(), Qt::LeftButton);
    EXPECT_EQ(t.encerramentos, std::vector<int>{0});
    EXPECT_FALSE(janela->isVisible());

    abre();
    t.encerramentos.clear();
    QTest::keyClick(janela->txtEmpresa(), Qt::Key_Escape);
    EXPECT_EQ(t.encerramentos, std::vector<int>{0});
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(t.transport.count(), 0);
}

TEST_F(ShellFrmLogon, TabOrderLabelsAndPictureButtons) {
    EXPECT_EQ(janela->windowTitle(), " ");
    // The caption stays blank on screen; a screen reader names the window.
    EXPECT_EQ(s(QAccessible::queryAccessibleInterface(janela.get())->text(QAccessible::Name)), "Login");
    janela->txtEmpresa()->setFocus();
    const char* ordem[] = {"txtUsuario", "txtSenha", "btnLogin", "CmdFechar"};
    for (const char* proximo : ordem) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(s(QApplication::focusWidget()->objectName()), proximo);
    }

    std::map<QString, QWidget*> rotulos;
    for (QLabel* l : janela->findChildren<QLabel*>())
        rotulos[l->text()] = l->buddy();
    EXPECT_EQ(rotulos["Empresa"], janela->txtEmpresa());
    EXPECT_EQ(rotulos["Usuário"], janela->txtUsuario());
    EXPECT_EQ(rotulos["Senha"], janela->txtSenha());
    EXPECT_TRUE(rotulos.count("Inicialização"));

    EXPECT_EQ(janela->txtSenha()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(janela->txtSenha()->maxLength(), 20);
    EXPECT_EQ(s(janela->btnLogin()->toolTip()), "Entrar");
    EXPECT_EQ(s(janela->btnLogin()->accessibleName()), "Entrar");
    EXPECT_EQ(s(janela->CmdFechar()->toolTip()), "Fechar");
    EXPECT_EQ(s(janela->CmdFechar()->accessibleName()), "Fechar");
    EXPECT_TRUE(janela->btnLogin()->text().isEmpty());
}

// Observes the cursor while the request is under way.
class CursorNoPedido : public Transport {
public:
    explicit CursorNoPedido(Transport& real) : real_(real) {}
    HttpReply get(const HttpRequest& request, const std::atomic<bool>& stop) override {
        const QCursor* c = QApplication::overrideCursor();
        ocupado = c != nullptr && c->shape() == Qt::WaitCursor;
        return real_.get(request, stop);
    }
    bool ocupado = false;

private:
    Transport& real_;
};

TEST_F(ShellFrmLogon, TheRequestRunsUnderTheBusyCursor) {
    for (const bool aceito : {false, true}) {
        SCOPED_TRACE(aceito ? "accepted" : "refused");
        test::ScriptedTransport roteiro;
        roteiro.reply("LOGIN",
                      aceito ? loginOk(linhaLogin()) : test::statusDocument("PRINCIPAL", "Recusado"));
        CursorNoPedido observador(roteiro);
        Contexto ctx(ContextoTeste::settingsTeste(), observador, t.boxes, t.beeper, t.clock, t.spooler);
        ctx.encerraPrograma = [](int) {};
        FrmLogon logon(ctx);
        logon.txtEmpresa()->setText("1");
        logon.txtUsuario()->setText("u");
        logon.txtSenha()->setText("p");
        logon.btnLogin_Click();
        EXPECT_TRUE(observador.ocupado);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(logon.result() == QDialog::Accepted, aceito);
    }
}

} // namespace
} // namespace zalt
