// The login again: a request the server refuses because it lost the session asks, over the
// window in use, the password of the session's company and user; one LOGIN, then the refused
// request once more, and the caller goes on with that second reply. Cancelled, or answered with
// other codes, the refusal goes to the caller as it came. The session state keeps its values.
#include "platform/QtPlatform.h"
#include "server/Gateway.h"
#include "shell/ContextoTeste.h"
#include "shell/FrmLogonNovamente.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include "shell/VerificaDireitoAcesso.h"
#include "support/ReplyBuilders.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Readable QStrings in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zalt {
namespace {

using test::ContextoTeste;
using test::Fields;

const QString kRecusa = QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.");

std::string s(const QString& t) {
    return t.toStdString();
}

// The LOGIN reply of the session below, with another date (a new day: the session keeps its own).
QByteArray loginOk(const Fields& troca = {}) {
    const Fields linha = test::comCampos({{"NCOMPANYCODE", "3681"},
                                          {"SERVERNAME", "SRV01"},
                                          {"ID_ETB_ZALT", "6001"},
                                          {"USERCODE", "7"},
                                          {"DATA", "1/8/2009"}},
                                         troca);
    return test::statusDocument("PRINCIPAL", "OK", {{"ROW", linha}});
}

// A context logged in as company "3681", user "ana" typed (codes 3681, 6001, 7, SRV01).
struct Sessao : ContextoTeste {
    Sessao() {
        logado(3681, 6001, QStringLiteral("7"), QStringLiteral("SRV01"), QStringLiteral("07/01/2009"));
        ctx.empresaLogin = QStringLiteral("3681");
        ctx.usuarioLogin = QStringLiteral("ana");
        transport.enqueueReply(QStringLiteral("verifica_direito_acesso"),
                               test::statusDocument("PRINCIPAL", kRecusa));
        transport.reply(QStringLiteral("verifica_direito_acesso"), test::statusDocument("PRINCIPAL", "OK"));
    }
    bool sessaoComoNoPrimeiroLogin() const {
        return ctx.sessao.gCodEmpresa == 3681 && ctx.sessao.gIdEstabelecimento == 6001 &&
               ctx.sessao.gCodUsuario == QStringLiteral("7") &&
               ctx.sessao.gServerName == QStringLiteral("SRV01") &&
               ctx.sessao.gDataServidor == QStringLiteral("07/01/2009");
    }
};

TEST(ShellLoginNovamente, OneLoginAndTheRefusedRequestOnceMoreAndTheWindowGoesOn) {
    Sessao t;
    t.transport.reply(QStringLiteral("LOGIN"), loginOk());
    t.senha.enqueuePassword(QStringLiteral("s&gredo"));

    EXPECT_TRUE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001")));
    EXPECT_TRUE(t.boxes.empty()); // the window saw only the second reply
    ASSERT_EQ(t.senha.count(), 1);
    EXPECT_EQ(s(t.senha.asked()[0].company), "3681");
    EXPECT_EQ(s(t.senha.asked()[0].user), "ana");
    // The cost of the login again: one LOGIN (one password hash on the server), one request resent.
    EXPECT_EQ(t.transport.commands(),
              (QStringList{"verifica_direito_acesso", "LOGIN", "verifica_direito_acesso"}));
    EXPECT_EQ(t.transport.url(2), t.transport.url(0));
    const QString login = t.transport.url(1);
    EXPECT_EQ(test::ScriptedTransport::keysOf(login),
              (QStringList{"comando", "EMPRESA", "USUARIO", "SENHA"}));
    EXPECT_EQ(s(test::ScriptedTransport::valueOf(login, "EMPRESA")), "3681");
    EXPECT_EQ(s(test::ScriptedTransport::valueOf(login, "USUARIO")), "ana");
    EXPECT_EQ(s(test::ScriptedTransport::valueOf(login, "SENHA")), "s&gredo");
    EXPECT_TRUE(t.sessaoComoNoPrimeiroLogin());
}

TEST(ShellLoginNovamente, AWrongPasswordShowsTheServersTextAndTheClerkTriesAgain) {
    Sessao t;
    t.transport.enqueueReply(QStringLiteral("LOGIN"), test::statusDocument("PRINCIPAL", "Senha incorreta."));
    t.transport.reply(QStringLiteral("LOGIN"), loginOk());
    t.senha.enqueuePassword(QStringLiteral("errada"));
    t.senha.enqueuePassword(QStringLiteral("certa"));

    EXPECT_TRUE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001")));
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(t.boxes.last().text), "Senha incorreta.");
    EXPECT_EQ(t.boxes.last().title, QString());
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
    ASSERT_EQ(t.senha.count(), 1); // one dialog, two tries
    EXPECT_EQ(t.senha.asked()[0].attempts, (std::vector{LoginAttempt::TryAgain, LoginAttempt::LoggedIn}));
    EXPECT_EQ(t.transport.commands(),
              (QStringList{"verifica_direito_acesso", "LOGIN", "LOGIN", "verifica_direito_acesso"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// No new session: the caller shows the refusal as it always did, and nothing is sent again.
TEST(ShellLoginNovamente, CancelledOrAnsweredWithOtherCodesTheRefusalGoesToTheWindow) {
    struct Caso {
        const char* nome;
        QStringList senhas;
        QByteArray resposta; // to LOGIN
        QStringList pedidos;
        QStringList mensagens;
    };
    const QString outros =
        QStringLiteral("O servidor respondeu ao login com outros códigos (empresa 3681, estabelecimento %1, "
                       "usuário %2, servidor "
                       "%3) e não com os desta sessão (empresa 3681, estabelecimento 6001, usuário 7, "
                       "servidor SRV01). A sessão "
                       "continua com os dados do primeiro login: feche o programa e entre novamente.");
    const Caso casos[] = {
        {"cancelled", {}, loginOk(), {"verifica_direito_acesso"}, {kRecusa}},
        {"another establishment",
         {"x"},
         loginOk({{"ID_ETB_ZALT", "6002"}}),
         {"verifica_direito_acesso", "LOGIN"},
         {outros.arg("6002", "7", "SRV01"), kRecusa}},
        {"another user code",
         {"x"},
         loginOk({{"USERCODE", "8"}}),
         {"verifica_direito_acesso", "LOGIN"},
         {outros.arg("6001", "8", "SRV01"), kRecusa}},
        {"another server name",
         {"x"},
         loginOk({{"SERVERNAME", "SRV02"}}),
         {"verifica_direito_acesso", "LOGIN"},
         {outros.arg("6001", "7", "SRV02"), kRecusa}},
        {"an OK that cannot be read",
         {"x"},
         test::statusDocument("PRINCIPAL", "OK"),
         {"verifica_direito_acesso", "LOGIN"},
         {"Aconteceu um erro inesperado no sistema. Por favor avise a RUV\nErro = A resposta do login não "
          "traz a "
          "linha de PRINCIPAL.",
          kRecusa}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Sessao t;
        t.transport.reply(QStringLiteral("LOGIN"), caso.resposta);
        for (const QString& senha : caso.senhas)
            t.senha.enqueuePassword(senha);

        EXPECT_FALSE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001")));
        EXPECT_EQ(t.senha.count(), 1);
        EXPECT_EQ(t.transport.commands(), caso.pedidos);
        EXPECT_EQ(t.boxes.texts(), caso.mensagens);
        EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation); // the refusal, as the window shows it
        EXPECT_TRUE(t.sessaoComoNoPrimeiroLogin());
        EXPECT_FALSE(t.encerrado()); // the window's work is not lost
    }
}

TEST(ShellLoginNovamente, BeforeAnyLoginThereIsNoSessionToRenew) {
    Sessao t;
    t.ctx.empresaLogin.clear();
    t.ctx.usuarioLogin.clear();
    t.senha.enqueuePassword(QStringLiteral("x"));
    EXPECT_FALSE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001")));
    EXPECT_EQ(t.senha.count(), 0);
    EXPECT_EQ(t.boxes.texts(), QStringList{kRecusa});
}

// The clerk said no: the requests that follow without a key or click of theirs (a timer's, an
// activation's refresh) do not ask again, and fail without a box; once the clerk presses a key
// or clicks, their next request asks again.
TEST(ShellLoginNovamente, AfterTheClerkSaysNoOnlyTheirNextRequestAsksAgain) {
    Sessao t;
    t.transport.reply(QStringLiteral("verifica_direito_acesso"), test::statusDocument("PRINCIPAL", kRecusa));
    t.transport.reply(QStringLiteral("sel_dados_empresa"), test::statusDocument("PRINCIPAL", kRecusa));
    QWidget janela;
    auto* caixa = new QLineEdit(&janela);
    janela.show();

    EXPECT_FALSE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001"))); // cancelled
    EXPECT_EQ(t.senha.count(), 1);
    EXPECT_EQ(t.boxes.texts(), QStringList{kRecusa});

    // A timer's request: not asked, no box, the document empty: it fails quietly.
    const auto pedidoDoTimer = [&] {
        QString resposta = QStringLiteral("não enviado");
        QTimer::singleShot(0, [&] {
            ReplyDocument doc;
            const bool carregou = t.ctx.gateway.CarregaXML(
                t.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_empresa")), doc,
                falhaInternet(QStringLiteral("0009")));
            resposta = carregou        ? doc.status()
                       : doc.isEmpty() ? QStringLiteral("falhou")
                                       : QStringLiteral("?");
        });
        QTest::qWait(20);
        return resposta;
    };
    EXPECT_EQ(pedidoDoTimer(), QStringLiteral("falhou"));
    EXPECT_EQ(pedidoDoTimer(), QStringLiteral("falhou"));
    EXPECT_EQ(t.senha.count(), 1);
    EXPECT_EQ(t.boxes.texts(), QStringList{kRecusa});
    EXPECT_EQ(t.transport.countOf(QStringLiteral("sel_dados_empresa")), 2);

    // A key of the clerk's, then a request: asked again (and cancelled again: the refusal as it came).
    QTest::keyClick(caixa, Qt::Key_A);
    EXPECT_EQ(pedidoDoTimer(), kRecusa);
    EXPECT_EQ(t.senha.count(), 2);
    EXPECT_EQ(pedidoDoTimer(), QStringLiteral("falhou"));
    EXPECT_EQ(t.senha.count(), 2);
    // A click, likewise.
    QTest::mouseClick(caixa, Qt::LeftButton);
    EXPECT_FALSE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001")));
    EXPECT_EQ(t.senha.count(), 3);
    EXPECT_FALSE(t.encerrado());
}

// --- The dialog ---------------------------------------------------------------------------------

struct Dialogo {
    test::RecordingMessageBoxes boxes;
    DialogoLogonNovamente prompt{boxes};
    QStringList senhas;                  // what each try got
    std::vector<LoginAttempt> respostas; // what each try gives, in order
    bool pede() {
        return prompt.ask(QStringLiteral("3681"), QStringLiteral("ana"), [this](const QString& senha) {
            senhas << senha;
            const LoginAttempt r = respostas.empty() ? LoginAttempt::LoggedIn : respostas.front();
            if (!respostas.empty()) respostas.erase(respostas.begin());
            return r;
        });
    }
};

FrmLogonNovamente* comoDialogo(QWidget* w) {
    auto* d = qobject_cast<FrmLogonNovamente*>(w);
    EXPECT_NE(d, nullptr);
    return d;
}

TEST(ShellFrmLogonNovamente, ShowsTheSessionAsksThePasswordAndIsNamedForAScreenReader) {
    Dialogo d;
    test::AoAbrirModal modal([&](QWidget* w) {
        FrmLogonNovamente* f = comoDialogo(w);
        if (!f) return;
        EXPECT_EQ(s(f->windowTitle()), "Efetue o login novamente");
        // The fixed values, read with their captions.
        EXPECT_EQ(s(f->lblEmpresa()->text()), "3681");
        EXPECT_EQ(s(f->lblUsuario()->text()), "ana");
        QAccessibleInterface* empresa = QAccessible::queryAccessibleInterface(f->lblEmpresa());
        EXPECT_EQ(s(empresa->text(QAccessible::Name)), "Empresa");
        EXPECT_EQ(s(empresa->text(QAccessible::Value)), "3681");
        EXPECT_EQ(s(QAccessible::queryAccessibleInterface(f->lblUsuario())->text(QAccessible::Name)),
                  "Usuário");
        QAccessibleInterface* senha = QAccessible::queryAccessibleInterface(f->txtSenha());
        EXPECT_EQ(s(senha->text(QAccessible::Name)), "Senha");
        EXPECT_EQ(s(senha->text(QAccessible::Description)), "Empresa 3681, usuário ana");
        EXPECT_EQ(f->txtSenha()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f->txtSenha()->maxLength(), 20);
        EXPECT_EQ(s(f->btnLogin()->accessibleName()), "Entrar");
        EXPECT_EQ(s(f->cmdCancelar()->accessibleName()), "Cancelar");
        // The focus starts in the password; Tab goes round its three controls.
        EXPECT_EQ(QApplication::focusWidget(), f->txtSenha());
        for (QWidget* proximo :
             {static_cast<QWidget*>(f->btnLogin()), static_cast<QWidget*>(f->cmdCancelar()),
              static_cast<QWidget*>(f->txtSenha())}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), proximo);
        }
        test::digita(f->txtSenha(), QStringLiteral("segredo"));
        test::enter(f->txtSenha());
    });
    EXPECT_TRUE(d.pede());
    EXPECT_TRUE(modal.executou());
    EXPECT_EQ(d.senhas, QStringList{"segredo"});
    EXPECT_TRUE(d.boxes.empty());
}

// A refused password leaves the dialog open with its text selected: typing replaces it. An empty
// one is asked for and tries nothing.
TEST(ShellFrmLogonNovamente, ARefusedPasswordIsTriedAgainInTheSameDialog) {
    Dialogo d;
    d.respostas = {LoginAttempt::TryAgain, LoginAttempt::LoggedIn};
    test::AoAbrirModal modal([&](QWidget* w) {
        FrmLogonNovamente* f = comoDialogo(w);
        if (!f) return;
        test::enter(f->txtSenha());
        EXPECT_EQ(d.boxes.texts(), QStringList{"Senha é um campo obrigatório     "});
        EXPECT_TRUE(d.senhas.isEmpty());
        test::digita(f->txtSenha(), QStringLiteral("errada"));
        test::enter(f->txtSenha());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f->txtSenha());
        EXPECT_EQ(s(f->txtSenha()->selectedText()), "errada");
        test::digita(f->txtSenha(), QStringLiteral("certa"));
        QTest::keyClick(f->txtSenha(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // on Entrar
    });
    EXPECT_TRUE(d.pede());
    EXPECT_EQ(d.senhas, (QStringList{"errada", "certa"}));
}

TEST(ShellFrmLogonNovamente, EscapeCancelarOrAGivenUpTryCloseItWithoutANewSession) {
    enum class Como { Esc, Cancelar, Desiste };
    for (const Como como : {Como::Esc, Como::Cancelar, Como::Desiste}) {
        SCOPED_TRACE(int(como));
        Dialogo d;
        d.respostas = {LoginAttempt::GiveUp};
        test::AoAbrirModal modal([&](QWidget* w) {
            FrmLogonNovamente* f = comoDialogo(w);
            if (!f) return;
            test::digita(f->txtSenha(), QStringLiteral("x"));
            if (como == Como::Esc) QTest::keyClick(f->txtSenha(), Qt::Key_Escape);
            if (como == Como::Cancelar) QTest::mouseClick(f->cmdCancelar(), Qt::LeftButton);
            if (como == Como::Desiste) test::enter(f->txtSenha());
        });
        EXPECT_FALSE(d.pede());
        EXPECT_TRUE(modal.executou());
        EXPECT_EQ(d.senhas.size(), como == Como::Desiste ? 1 : 0);
    }
}

// The application's dialog plugged into the context: the window's request, refused once, goes
// on after the password typed in the dialog over it.
TEST(ShellFrmLogonNovamente, TheDialogOverTheWindowRenewsTheSessionForItsRequest) {
    Sessao t;
    t.transport.reply(QStringLiteral("LOGIN"), loginOk());
    DialogoLogonNovamente dialogo(t.boxes);
    t.ctx.ligaDialogosDoServidor(nullptr, &dialogo);
    QWidget janela;
    janela.show();
    test::AoAbrirModal modal([&](QWidget* w) {
        FrmLogonNovamente* f = comoDialogo(w);
        if (!f) return;
        EXPECT_EQ(f->parentWidget(), &janela);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor); // not the window's busy one
        test::digita(f->txtSenha(), QStringLiteral("segredo"));
        test::enter(f->txtSenha());
    });
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    {
        BusyCursor ocupada; // as the window that asks may be
        EXPECT_TRUE(VerificaDireitoAcesso(t.ctx, QStringLiteral("EMI001")));
    }
    EXPECT_TRUE(modal.executou());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(t.transport.countOf(QStringLiteral("LOGIN")), 1);
    EXPECT_EQ(s(test::ScriptedTransport::valueOf(t.transport.url(1), "SENHA")), "segredo");
    EXPECT_TRUE(t.boxes.empty());
}

// As the clerk met it: the dialog over the main window, cancelled by Esc while a timer keeps
// asking the server. The main window's activation refresh that follows, and the timer's requests,
// do not open it again; Sair still ends the program at once. The clerk's next action opens it.
TEST(ShellFrmLogonNovamente, CancelledWhileATimerFiresItIsNotOpenedAgainUntilTheClerkActs) {
    Sessao t;
    t.transport.reply(QStringLiteral("verifica_direito_acesso"), test::statusDocument("PRINCIPAL", kRecusa));
    t.transport.reply(QStringLiteral("sel_dados_empresa"), test::statusDocument("PRINCIPAL", kRecusa));
    DialogoLogonNovamente dialogo(t.boxes);
    t.ctx.ligaDialogosDoServidor(nullptr, &dialogo);
    MDIMenu menu(t.ctx);
    menu.registraJanela(Janela::FrmOFT, [](MDIMenu&) { ADD_FAILURE() << "opened without the right"; });
    menu.show();
    menu.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));

    int dialogos = 0;
    QTimer timer; // another window's timer, asking the server all along
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ReplyDocument doc;
        t.ctx.gateway.CarregaXML(t.ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_empresa")),
                                 doc, QString());
    });
    const auto cancelaComEsc = [&](QWidget* w) {
        FrmLogonNovamente* f = comoDialogo(w);
        if (!f) return;
        ++dialogos;
        QTest::qWait(50); // the timer fires meanwhile
        QTest::keyClick(f->txtSenha(), Qt::Key_Escape);
    };
    {
        test::AoAbrirModal modal(cancelaComEsc);
        timer.start();
        menu.findChild<QAction*>(QStringLiteral("mOFT"))->trigger();
        EXPECT_TRUE(modal.executou());
    }
    const int refreshes = t.transport.countOf(QStringLiteral("sel_dados_empresa"));
    // The activation's refresh and the timer's requests go on, refused without a word. (A dialog
    // opened again meanwhile is counted and closed, so that the test fails rather than hangs.)
    int reabertos = 0;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* f = qobject_cast<FrmLogonNovamente*>(QApplication::activeModalWidget())) {
            ++reabertos;
            f->reject();
        }
    });
    vigia.start();
    ASSERT_TRUE(test::esperaAte(
        [&] { return t.transport.countOf(QStringLiteral("sel_dados_empresa")) > refreshes + 5; }));
    timer.stop();
    vigia.stop();
    EXPECT_EQ(reabertos, 0);
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(t.boxes.texts(), QStringList{kRecusa}); // the menu entry's own refusal, once

    // Sair needs no server.
    const int pedidos = t.transport.count();
    menu.findChild<QAction*>(QStringLiteral("mSair"))->trigger();
    EXPECT_EQ(t.encerramentos, std::vector<int>{0});
    EXPECT_EQ(t.transport.count(), pedidos);

    // The clerk's next action asks again.
    {
        test::AoAbrirModal modal(cancelaComEsc);
        QTest::keyClick(&menu, Qt::Key_Down);
        menu.findChild<QAction*>(QStringLiteral("mOFT"))->trigger();
        EXPECT_TRUE(modal.executou());
    }
    EXPECT_EQ(dialogos, 2);
}

} // namespace
} // namespace zalt
