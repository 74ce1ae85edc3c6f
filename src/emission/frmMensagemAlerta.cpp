#include "frmMensagemAlerta.h"
#include "shell/Controles.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zalt {

const QString frmMensagemAlerta::kLegendaConfirmacao = QStringLiteral("Observação do(s) Pedido(s)");
const QString frmMensagemAlerta::kLegendaEstoque =
    QStringLiteral("Produto(s) sem saldo no estoque. Favor alimentar o estoque.");

namespace {

// The server separates lines with LF; a CR LF pair or a lone CR counts as a line end too.
QString linhasDaMensagem(QString texto) {
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

} // namespace

frmMensagemAlerta::frmMensagemAlerta(TrocaAlerta& troca, QWidget* parent) : QDialog(parent), troca_(troca) {
    setObjectName(QStringLiteral("frmMensagemAlerta"));
    setWindowTitle(QStringLiteral("Mensagem de Alerta"));
    setModal(true);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("QDialog#frmMensagemAlerta { background-color: rgb(192, 0, 0); }"
                       "QLabel#Label1 { color: white; font-weight: bold; }"
                       "QPlainTextEdit#txtMensagem { background-color: rgb(192, 0, 0); color: white; }"));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);

    txtMensagem_ = new QPlainTextEdit(this);
    txtMensagem_->setObjectName(QStringLiteral("txtMensagem"));
    txtMensagem_->setReadOnly(true);
    txtMensagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMensagem_->setPlainText(linhasDaMensagem(troca_.gMensagemAlerta));
    label1_->setBuddy(txtMensagem_);

    cmdOk_ = criaBotaoFigura(this, QStringLiteral("cmdOk"), QStyle::SP_DialogOkButton,
                             QStringLiteral("Confirmar as observações"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));
    cmdVoltar_ =
        criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdOk_);
    botoes->addWidget(cmdCancelar_);
    botoes->addWidget(cmdVoltar_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(txtMensagem_, 1);
    layout->addLayout(botoes);
    resize(520, 320);

    connect(cmdOk_, &QPushButton::clicked, this, &frmMensagemAlerta::cmdOk_Click);
    connect(cmdCancelar_, &QPushButton::clicked, this, &frmMensagemAlerta::reject);
    connect(cmdVoltar_, &QPushButton::clicked, this, &frmMensagemAlerta::cmdVoltar_Click);
    escPressiona(this, {cmdCancelar_, cmdVoltar_}); // the one the alert shows
    aparenciaConfirmacao();
}

void frmMensagemAlerta::aparenciaConfirmacao() {
    label1_->setText(kLegendaConfirmacao);
    cmdOk_->setVisible(true);
    cmdCancelar_->setVisible(true);
    cmdVoltar_->setVisible(false);
}

void frmMensagemAlerta::aparenciaAviso() {
    cmdCancelar_->setVisible(false);
    cmdOk_->setVisible(false);
    cmdVoltar_->setVisible(true);
    label1_->setText(kLegendaEstoque);
}

void frmMensagemAlerta::cmdOk_Click() {
    troca_.gRespostaAlerta = QStringLiteral("S");
    accept();
}

void frmMensagemAlerta::cmdVoltar_Click() {
    aparenciaConfirmacao();
    reject();
}

void frmMensagemAlerta::reject() {
    troca_.gRespostaAlerta = QStringLiteral("N");
    QDialog::reject();
}

} // namespace zalt
