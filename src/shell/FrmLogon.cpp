#include "FrmLogon.h"
#include "Contexto.h"
#include "Controles.h"
#include "Login.h"
#include "platform/QtPlatform.h"
#include "server/ReplyDocument.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace zalt {

FrmLogon::FrmLogon(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    // The old client forced the system's short-date format to dd/MM/yyyy here. This program
    // changes no system setting: it writes every date itself as dd/mm/yyyy whatever the
    // locale, so there is nothing to force and no failure to report.
    setObjectName(QStringLiteral("FrmLogon"));
    setWindowTitle(QStringLiteral(" "));
    setAccessibleName(QStringLiteral("Login")); // the caption is blank
    setModal(true);

    auto* titulo = new QLabel(QStringLiteral("Inicialização"), this);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont fonte = titulo->font();
    fonte.setPointSizeF(fonte.pointSizeF() * 1.6);
    fonte.setBold(true);
    titulo->setFont(fonte);

    txtEmpresa_ = new QLineEdit(this);
    txtEmpresa_->setObjectName(QStringLiteral("txtEmpresa"));
    txtUsuario_ = new QLineEdit(this);
    txtUsuario_->setObjectName(QStringLiteral("txtUsuario"));
    txtSenha_ = new QLineEdit(this);
    txtSenha_->setObjectName(QStringLiteral("txtSenha"));
    txtSenha_->setEchoMode(QLineEdit::Password);
    txtSenha_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    txtSenha_->setMaxLength(20);

    btnLogin_ = criaBotaoFigura(this, QStringLiteral("btnLogin"), QStyle::SP_DialogApplyButton,
                                QStringLiteral("Entrar"));
    cmdFechar_ = criaBotaoFigura(this, QStringLiteral("CmdFechar"), QStyle::SP_DialogCloseButton,
                                 QStringLiteral("Fechar"));

    auto* campos = new QGridLayout;
    campos->addWidget(criaRotulo(this, QStringLiteral("Empresa"), txtEmpresa_), 0, 0);
    campos->addWidget(txtEmpresa_, 0, 1);
    campos->addWidget(criaRotulo(this, QStringLiteral("Usuário"), txtUsuario_), 1, 0);
    campos->addWidget(txtUsuario_, 1, 1);
    campos->addWidget(criaRotulo(this, QStringLiteral("Senha"), txtSenha_), 2, 0);
    campos->addWidget(txtSenha_, 2, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnLogin_);
    botoes->addWidget(cmdFechar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addSpacing(8);
    layout->addLayout(campos);
    layout->addSpacing(8);
    layout->addLayout(botoes);
    setMinimumWidth(340);

    setTabOrder(txtEmpresa_, txtUsuario_);
    setTabOrder(txtUsuario_, txtSenha_);
    setTabOrder(txtSenha_, btnLogin_);
    setTabOrder(btnLogin_, cmdFechar_);
    for (QLineEdit* caixa : {txtEmpresa_, txtUsuario_, txtSenha_})
        caixa->installEventFilter(this);

    connect(btnLogin_, &QPushButton::clicked, this, &FrmLogon::btnLogin_Click);
    connect(cmdFechar_, &QPushButton::clicked, this, &FrmLogon::reject);
    escPressiona(this, {cmdFechar_});
    txtEmpresa_->setFocus();
}

bool FrmLogon::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    if (watched == txtEmpresa_) {
        enviaTab(txtEmpresa_);
    } else if (watched == txtUsuario_) {
        txtSenha_->setSelection(0, int(txtSenha_->text().size()));
        enviaTab(txtUsuario_);
    } else if (watched == txtSenha_) {
        btnLogin_Click();
    }
    return true;
}

bool FrmLogon::camposPreenchidos() {
    // A box holding only blanks counts as filled.
    const struct {
        QLineEdit* caixa;
        const char* mensagem;
    } obrigatorios[] = {
        {txtEmpresa_, "Empresa é um campo obrigatório     "},
        {txtUsuario_, "Usuário é um campo obrigatório     "},
        {txtSenha_, "Senha é um campo obrigatório     "},
    };
    for (const auto& o : obrigatorios) {
        if (o.caixa->text().isEmpty()) {
            ctx_.boxes.show(QString::fromUtf8(o.mensagem), QStringLiteral("Aviso"), MsgIcon::Exclamation);
            o.caixa->setFocus();
            return false;
        }
    }
    return true;
}

void FrmLogon::btnLogin_Click() {
    if (!camposPreenchidos()) return;
    try {
        entra();
    } catch (const std::exception& e) {
        erroInesperado(QString::fromUtf8(e.what()));
    } catch (...) {
        erroInesperado(QStringLiteral("Erro desconhecido."));
    }
}

void FrmLogon::entra() {
    std::optional<BusyCursor> ocupado(std::in_place);
    ReplyDocument doc;
    ctx_.gateway.CarregaXML(pedidoLogin(ctx_, txtEmpresa_->text(), txtUsuario_->text(), txtSenha_->text()),
                            doc, falhaInternet(QStringLiteral("0001")));
    const QString recusa = recusaDoLogin(doc);
    if (!recusa.isNull()) {
        ocupado.reset();
        ctx_.boxes.show(recusa, {}, MsgIcon::Exclamation);
        txtEmpresa_->setFocus();
        return; // the typed values stay; the user can try again
    }
    // Read in full first, so the session is written only when the whole row was valid.
    ctx_.sessao = sessaoDoLogin(doc);
    ctx_.empresaLogin = txtEmpresa_->text();
    ctx_.usuarioLogin = txtUsuario_->text();
    ocupado.reset();
    accept();
}

void FrmLogon::erroInesperado(const QString& descricao) {
    ctx_.boxes.show(
        QStringLiteral("Aconteceu um erro inesperado no sistema. Por favor avise a RUV\nErro = ") + descricao,
        QStringLiteral("Aviso"), MsgIcon::Critical);
    encerrado_ = true;
    ctx_.encerraPrograma(1);
    QDialog::reject();
}

void FrmLogon::reject() {
    if (!encerrado_) {
        encerrado_ = true;
        ctx_.encerraPrograma(0);
    }
    QDialog::reject();
}

} // namespace zalt
