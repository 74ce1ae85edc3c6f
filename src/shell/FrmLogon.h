#pragma once
// The login window: company, user and password; a successful login fills the session
// state and closes the window (Accepted). Every other way out ends the program.
#include "Login.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zalt {

class Contexto;

class FrmLogon : public QDialog {
    Q_OBJECT
public:
    explicit FrmLogon(Contexto& ctx, QWidget* parent = nullptr);

    QLineEdit* txtEmpresa() const { return txtEmpresa_; }
    QLineEdit* txtUsuario() const { return txtUsuario_; }
    QLineEdit* txtSenha() const { return txtSenha_; }
    QPushButton* btnLogin() const { return btnLogin_; }
    QPushButton* CmdFechar() const { return cmdFechar_; }

    void btnLogin_Click();

    // Closing the window by any way but a successful login (close button, close box,
    // Escape) ends the program.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool camposPreenchidos();
    void entra();
    void erroInesperado(const QString& descricao);

    Contexto& ctx_;
    QLineEdit* txtEmpresa_;
    QLineEdit* txtUsuario_;
    QLineEdit* txtSenha_;
    QPushButton* btnLogin_;
    QPushButton* cmdFechar_;
    bool encerrado_ = false;
};

} // namespace zalt
