#include "labels/frmExcluirEtiqueta.h"

#include "labels/ControlesEtiquetas.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zalt {

frmExcluirEtiqueta::frmExcluirEtiqueta(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmExcluirEtiqueta"));
    setWindowTitle(QStringLiteral("Excluir Etiquetas"));
    setModal(true);

    auto* lblTitulo = new QLabel(QStringLiteral("Excluir Etiqueta"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont titulo = lblTitulo->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
    lblTitulo->setFont(titulo);

    cboMotivo_ = new QComboBox(this);
    cboMotivo_->setObjectName(QStringLiteral("cboMotivo"));
    auto* lblSequencial = new QLabel(QStringLiteral("Seqüencial"), this);
    lblSequencial->setObjectName(QStringLiteral("lblSequencial"));
    txtDe_ = new QLineEdit(this);
    txtDe_->setObjectName(QStringLiteral("txtDe"));
    txtAte_ = new QLineEdit(this);
    txtAte_->setObjectName(QStringLiteral("txtAte"));
    instalaFiltroFaixa(txtDe_, ctx_);
    instalaFiltroFaixa(txtAte_, ctx_);
    cmdOk_ = criaBotaoFigura(this, QStringLiteral("cmdOk"), QStyle::SP_TrashIcon,
                             QStringLiteral("Excluir as etiquetas"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));

    auto* faixa = new QHBoxLayout;
    faixa->addWidget(comRotulo(this, QStringLiteral("De"), txtDe_, QStringLiteral("lblDe")));
    faixa->addWidget(comRotulo(this, QStringLiteral("Até"), txtAte_, QStringLiteral("lblAte")));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdOk_);
    botoes->addWidget(cmdCancelar_);
    botoes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    layout->addWidget(comRotulo(this, QStringLiteral("Motivo de Impressão"), cboMotivo_, QStringLiteral("lblTpForm")));
    layout->addWidget(lblSequencial);
    layout->addLayout(faixa);
    layout->addLayout(botoes);
    setTabOrder(cboMotivo_, txtDe_);
    setTabOrder(txtDe_, txtAte_);
    setTabOrder(txtAte_, cmdOk_);
    setTabOrder(cmdOk_, cmdCancelar_);

    connect(cmdOk_, &QPushButton::clicked, this, &frmExcluirEtiqueta::cmdOk_Click);
    connect(cmdCancelar_, &QPushButton::clicked, this, &QDialog::reject);
    Form_Activate();
}

void frmExcluirEtiqueta::Form_Activate() {
    cboMotivo_->clear();
    cboMotivo_->addItem(ctx_.etiquetas.gMotivoImpressao);
    cboMotivo_->setCurrentIndex(0);
}

void frmExcluirEtiqueta::cmdOk_Click() {
    if (txtDe_->text().isEmpty()) {
        avisoZAlt(ctx_, QStringLiteral("De é um campo obrigatório!  "));
        txtDe_->setFocus();
        return;
    }
    if (txtAte_->text().isEmpty()) {
        avisoZAlt(ctx_, QStringLiteral("Até é um campo obrigatório!  "));
        txtAte_->setFocus();
        return;
    }
    QString de, ate;
    if (!numeroDaCaixa(ctx_, txtDe_, QStringLiteral("De"), de) ||
        !numeroDaCaixa(ctx_, txtAte_, QStringLiteral("Até"), ate))
        return;
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("exclui_etiquetas"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                               .add(QStringLiteral("nSeq_De"), de)
                               .add(QStringLiteral("nSeq_Ate"), ate)
                               .add(QStringLiteral("nId_Motivo"), ctx_.etiquetas.gMotivoImpressao)
                               .serverName(s.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")))) return;
    // A status document that does not say "OK" is the server's refusal, in its own words.
    const QString status = QLatin1String(doc.root().name()) == QLatin1String("PRINCIPAL") ? doc.status() : QString();
    if (!status.isEmpty() && status != QLatin1String("OK")) {
        avisoZAlt(ctx_, status);
        return;
    }
    avisoZAlt(ctx_, QStringLiteral("Etiquetas excluídas com sucesso!     "));
    accept();
}

} // namespace zalt
