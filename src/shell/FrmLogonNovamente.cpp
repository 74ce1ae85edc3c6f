#include "FrmLogonNovamente.h"
#include "Controles.h"
#include "Mostrador.h"
#include "platform/MessageBoxes.h"
#include "platform/QtPlatform.h"
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zalt {

FrmLogonNovamente::FrmLogonNovamente(MessageBoxes& boxes, const QString& empresa, const QString& usuario,
                                     std::function<LoginAttempt(const QString&)> tentativa, QWidget* parent)
    : QDialog(parent), boxes_(boxes), tentativa_(std::move(tentativa)) {
    setObjectName(QStringLiteral("FrmLogonNovamente"));
    setWindowTitle(QStringLiteral("Efetue o login novamente"));
    setModal(true);

    auto* explicacao = new QLabel(
        QStringLiteral("A sessão com o servidor terminou. Digite a senha para continuar de onde parou."),
        this);
    explicacao->setObjectName(QStringLiteral("lblExplicacao"));
    explicacao->setWordWrap(true);

    lblEmpresa_ = criaMostrador(this, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"));
    lblEmpresa_->setText(empresa);
    lblUsuario_ = criaMostrador(this, QStringLiteral("lblUsuario"), QStringLiteral("Usuário"));
    lblUsuario_->setText(usuario);
    txtSenha_ = new QLineEdit(this);
    txtSenha_->setObjectName(QStringLiteral("txtSenha"));
    txtSenha_->setEchoMode(QLineEdit::Password);
    txtSenha_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    txtSenha_->setMaxLength(20);
    // Heard with the box: whose password it is.
    txtSenha_->setAccessibleDescription(QStringLiteral("Empresa %1, usuário %2").arg(empresa, usuario));

    btnLogin_ = criaBotaoFigura(this, QStringLiteral("btnLogin"), QStyle::SP_DialogApplyButton,
                                QStringLiteral("Entrar"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));

    auto* campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Empresa"), this), 0, 0);
    campos->addWidget(lblEmpresa_, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("Usuário"), this), 1, 0);
    campos->addWidget(lblUsuario_, 1, 1);
    campos->addWidget(criaRotulo(this, QStringLiteral("Senha"), txtSenha_), 2, 0);
    campos->addWidget(txtSenha_, 2, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnLogin_);
    botoes->addWidget(cmdCancelar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explicacao);
    layout->addSpacing(8);
    layout->addLayout(campos);
    layout->addSpacing(8);
    layout->addLayout(botoes);
    setMinimumWidth(340);

    setTabOrder(txtSenha_, btnLogin_);
    setTabOrder(btnLogin_, cmdCancelar_);
    txtSenha_->installEventFilter(this);
    connect(btnLogin_, &QPushButton::clicked, this, &FrmLogonNovamente::btnLogin_Click);
    connect(cmdCancelar_, &QPushButton::clicked, this, &FrmLogonNovamente::reject);
    txtSenha_->setFocus();
}

bool FrmLogonNovamente::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSenha_ && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            btnLogin_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmLogonNovamente::btnLogin_Click() {
    if (txtSenha_->text().isEmpty()) {
        boxes_.show(QStringLiteral("Senha é um campo obrigatório     "), QStringLiteral("Aviso"),
                    MsgIcon::Exclamation);
        txtSenha_->setFocus();
        return;
    }
    switch (tentativa_(txtSenha_->text())) {
    case LoginAttempt::LoggedIn:
        accept();
        return;
    case LoginAttempt::GiveUp:
        reject();
        return;
    case LoginAttempt::TryAgain:
        txtSenha_->setFocus();
        txtSenha_->selectAll(); // typing replaces the refused password
        return;
    }
}

bool DialogoLogonNovamente::ask(const QString& company, const QString& user,
                                const std::function<LoginAttempt(const QString&)>& attempt) {
    FrmLogonNovamente dialogo(boxes_, company, user, attempt, windowInUse());
    // The window that asked may be under the busy cursor; the dialog takes input.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool entrou = dialogo.exec() == QDialog::Accepted;
    QGuiApplication::restoreOverrideCursor();
    return entrou;
}

} // namespace zalt
