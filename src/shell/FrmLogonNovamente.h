#pragma once
// The login again's dialog, over the window in use: the company and user of the session shown,
// the password to type. Enter in the password or "Entrar" tries it; a refused password leaves the
// dialog open, its text selected, for another try. Esc, "Cancelar" or the close box cancel.
#include "platform/PasswordPrompt.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zalt {

class MessageBoxes;

class FrmLogonNovamente : public QDialog {
    Q_OBJECT
public:
    FrmLogonNovamente(MessageBoxes& boxes, const QString& empresa, const QString& usuario,
                      std::function<LoginAttempt(const QString& senha)> tentativa, QWidget* parent = nullptr);

    QLabel* lblEmpresa() const { return lblEmpresa_; }
    QLabel* lblUsuario() const { return lblUsuario_; }
    QLineEdit* txtSenha() const { return txtSenha_; }
    QPushButton* btnLogin() const { return btnLogin_; }
    QPushButton* cmdCancelar() const { return cmdCancelar_; }

    void btnLogin_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBoxes& boxes_;
    std::function<LoginAttempt(const QString&)> tentativa_;
    QLabel* lblEmpresa_;
    QLabel* lblUsuario_;
    QLineEdit* txtSenha_;
    QPushButton* btnLogin_;
    QPushButton* cmdCancelar_;
};

// The password prompt of the application: FrmLogonNovamente over the window in use.
class DialogoLogonNovamente : public PasswordPrompt {
public:
    explicit DialogoLogonNovamente(MessageBoxes& boxes) : boxes_(boxes) {}
    bool ask(const QString& company, const QString& user,
             const std::function<LoginAttempt(const QString& password)>& attempt) override;

private:
    MessageBoxes& boxes_;
};

} // namespace zalt
