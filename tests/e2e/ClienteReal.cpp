/*
 * Builds the clients for end-to-end tests and the helpers that drive the main window as a user
 * would. ClienteReal sends its Contexto's requests through a Proxy over the curl transport and
 * records exit codes instead of exiting. ClienteComPasta writes its print jobs to a temporary
 * folder and reads them back. entra logs in through the modal login window, which digitaLogin
 * fills in.
 */
#include "ClienteReal.h"

#include "shell/FrmLogon.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include "support/ScriptedTransport.h"
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt::test {

namespace {
Settings settingsPara(const QString& baseUrl) {
    Settings s;
    s.baseUrl = baseUrl;
    return s;
}
} // namespace

HttpReply Proxy::get(const HttpRequest& request, const std::atomic<bool>& stop) {
    // The server is always asked first, so it does the work even when the reply is then replaced.
    return troca(request.url, servidor_.get(request, stop));
}

HttpReply Proxy::troca(const QString& url, HttpReply reply) const {
    // Both sides are lowercased, so a stored "Sel_X" matches a request whose command is "sel_x".
    const auto corpo = trocas_.constFind(ScriptedTransport::commandOf(url).toLower());
    return corpo == trocas_.constEnd() ? reply : ScriptedTransport::okReply(*corpo);
}

ClienteReal::ClienteReal(const QString& baseUrl, const TransportSettings& transporte)
    : transport(transporte), ctx(settingsPara(baseUrl), proxy, boxes, beeper, clock, spooler) {
    ctx.encerraPrograma = [this](int codigo) { encerramentos.push_back(codigo); };
}

ClienteComPasta::ClienteComPasta(const QString& baseUrl)
    : spooler(pasta.path()), ctx(settingsPara(baseUrl), transport, boxes, beeper, clock, spooler) {
    ctx.encerraPrograma = [](int) {};
}

QStringList ClienteComPasta::nomesDosTrabalhos() const {
    return QDir(pasta.path()).entryList({QStringLiteral("*.prn")}, QDir::Files, QDir::Name);
}

std::vector<PrintJob> ClienteComPasta::retiraTrabalhos() {
    std::vector<PrintJob> out;
    const QDir dir(pasta.path());
    for (const QString& nome : nomesDosTrabalhos()) {
        QFile f(dir.filePath(nome));
        if (f.open(QIODevice::ReadOnly)) out.push_back(PrintJob{{}, f.readAll()});
        // The file is removed even when it failed to open, and then it gives no job.
        f.remove();
    }
    return out;
}

bool entra(MDIMenu& menu, const QString& empresa, const QString& usuario, const QString& senha) {
    // The action is armed before iniciar, so it is ready when the login window opens.
    AoAbrirModal login(digitaLogin(empresa, usuario, senha));
    if (!menu.iniciar() || !login.executou()) return false;
    return esperaAte([&] { return !menu.painel2()->text().isEmpty(); });
}

void clica(QAbstractButton* botao) {
    // A failed ASSERT only returns from clica; callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(botao, nullptr);
    ASSERT_TRUE(botao->isVisible()) << botao->objectName().toStdString();
    ASSERT_TRUE(botao->isEnabled()) << botao->objectName().toStdString();
    QTest::mouseClick(botao, Qt::LeftButton);
}

std::function<void(QWidget*)> digitaLogin(QString empresa, QString usuario, QString senha) {
    // The lambda captures by value because it runs after digitaLogin has returned.
    return [=](QWidget* w) {
        auto* logon = qobject_cast<FrmLogon*>(w);
        ASSERT_NE(logon, nullptr);
        logon->txtEmpresa()->setFocus();
        digita(logon->txtEmpresa(), empresa);
        enter(logon->txtEmpresa());
        digita(logon->txtUsuario(), usuario);
        enter(logon->txtUsuario());
        digita(logon->txtSenha(), senha);
        enter(logon->txtSenha());
    };
}

} // namespace zalt::test
