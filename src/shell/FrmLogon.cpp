#include "FrmLogon.h"
#include "Contexto.h"
#include "Controles.h"
#include "platform/QtPlatform.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

namespace zalt {

namespace {

// A reply "OK" that cannot be read as a session row.
struct RespostaInvalida : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void invalida(const QString& descricao) {
    throw RespostaInvalida(descricao.toStdString());
}

QString nomeLocal(const pugi::xml_attribute& a) {
    const QString nome = QString::fromUtf8(a.name());
    const qsizetype doisPontos = nome.indexOf(QLatin1Char(':'));
    return doisPontos < 0 ? nome : nome.mid(doisPontos + 1);
}

// A field present in the login row under another case than its upper-case form cannot be
// fetched: the reply is invalid.
void exigeMaiusculas(const pugi::xml_node& principal, const QString& campo) {
    const QString maiusculo = campo.toUpper();
    const pugi::xml_node linha = principal.first_child();
    bool presente = false;
    for (const pugi::xml_attribute& a : linha.attributes())
        if (nomeLocal(a).toUpper() == maiusculo) presente = true;
    if (presente && !linha.attribute(maiusculo.toUtf8().constData()))
        invalida(QStringLiteral("O campo %1 da resposta do login não está em maiúsculas.").arg(campo));
}

// A field of the login row read as numeric (LeAtributo with the number 0): fetched under its
// upper-case name, "." turned into ","; a missing field gives "0".
QString campoNumerico(const pugi::xml_node& principal, const QString& campo) {
    exigeMaiusculas(principal, campo);
    return LeAtributo(principal, 0, campo, QVariant(0)).toString();
}

// A field of the login row read as text, exactly as the server sent it ("srv.zalt.local" stays
// as it is: it goes back to the server on every request); a missing field gives "".
QString campoTexto(const pugi::xml_node& principal, const QString& campo) {
    exigeMaiusculas(principal, campo);
    return LeTexto(principal, 0, campo.toUpper());
}

qint32 inteiro(const QString& texto, const QString& campo) {
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok);
    if (!ok)
        invalida(
            QStringLiteral("O campo %1 da resposta do login não é um número inteiro: %2").arg(campo, texto));
    return valor;
}

} // namespace

QString dataServidorDDMMAAAA(const QString& mesDiaAno) {
    const QStringList partes = mesDiaAno.split(QLatin1Char('/'));
    if (partes.size() < 3)
        invalida(QStringLiteral("A data do servidor não está no formato mês/dia/ano: %1").arg(mesDiaAno));
    const auto doisDigitos = [](const QString& p) { return p.size() == 1 ? QLatin1Char('0') + p : p; };
    return doisDigitos(partes[1]) + QLatin1Char('/') + doisDigitos(partes[0]) + QLatin1Char('/') + partes[2];
}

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
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("LOGIN"))
                               .add(QStringLiteral("EMPRESA"), txtEmpresa_->text())
                               .add(QStringLiteral("USUARIO"), txtUsuario_->text())
                               .add(QStringLiteral("SENHA"), txtSenha_->text());
    ReplyDocument doc;
    ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0001")));

    // A reply without a status text says no more than an empty one.
    QString recusa;
    if (doc.isEmpty() || doc.status().isEmpty())
        recusa = QStringLiteral("Houve um problema para efetuar o Login.");
    else if (doc.status() != QLatin1String("OK"))
        recusa = doc.status();
    if (!recusa.isNull()) {
        ocupado.reset();
        ctx_.boxes.show(recusa, {}, MsgIcon::Exclamation);
        txtEmpresa_->setFocus();
        return; // the typed values stay; the user can try again
    }
    preencheSessao(doc);
    ocupado.reset();
    accept();
}

void FrmLogon::preencheSessao(const ReplyDocument& doc) {
    const pugi::xml_node principal = doc.selectSingleNode("PRINCIPAL");
    if (!principal || !principal.first_child())
        invalida(QStringLiteral("A resposta do login não traz a linha de PRINCIPAL."));

    // Read in full first, so the session is written only when the whole row was valid.
    DadosSessao sessao;
    sessao.gCodEmpresa =
        inteiro(campoNumerico(principal, QStringLiteral("NCOMPANYCODE")), QStringLiteral("NCOMPANYCODE"));
    sessao.gServerName = campoTexto(principal, QStringLiteral("SERVERNAME"));
    sessao.gIdEstabelecimento =
        inteiro(campoNumerico(principal, QStringLiteral("ID_ETB_ZALT")), QStringLiteral("ID_ETB_ZALT"));
    sessao.gCodUsuario = campoNumerico(principal, QStringLiteral("UserCode"));
    sessao.gDataServidor = dataServidorDDMMAAAA(campoNumerico(principal, QStringLiteral("DATA")));
    ctx_.sessao = sessao;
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
