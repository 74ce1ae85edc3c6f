#include "ClienteReal.h"

#include "shell/FrmLogon.h"
#include "shell/JanelaModal.h"
#include <QLineEdit>
#include <gtest/gtest.h>

namespace zalt::test {

namespace {
Settings settingsPara(const QString& baseUrl) {
    Settings s;
    s.baseUrl = baseUrl;
    return s;
}
} // namespace

ClienteReal::ClienteReal(const QString& baseUrl)
    : ctx(settingsPara(baseUrl), transport, boxes, beeper, clock, spooler) {
    ctx.encerraPrograma = [this](int codigo) { encerramentos.push_back(codigo); };
}

std::function<void(QWidget*)> digitaLogin(QString empresa, QString usuario, QString senha) {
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
