#include "labels/frmExcluirEtiqueta.h"

#include "labels/ControlesEtiquetas.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace zalt {

frmExcluirEtiqueta::frmExcluirEtiqueta(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmExcluirEtiqueta"));
    setWindowTitle(QStringLiteral("Excluir Etiquetas"));
    setModal(true);

    cboMotivo_ = new QComboBox(this);
    cboMotivo_->setObjectName(QStringLiteral("cboMotivo"));
    cmdOk_ = criaBotaoFigura(this, QStringLiteral("cmdOk"), QStyle::SP_TrashIcon,
                             QStringLiteral("Excluir as etiquetas"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));
    faixa_ = montaDialogoFaixa(
        this, ctx_, criaTitulo(this, QStringLiteral("Excluir Etiqueta"), QStringLiteral("lblTitulo")),
        cboMotivo_, QStringLiteral("Motivo de Impressão"), cmdOk_, cmdCancelar_);

    connect(cmdOk_, &QPushButton::clicked, this, &frmExcluirEtiqueta::cmdOk_Click);
    connect(cmdCancelar_, &QPushButton::clicked, this, &QDialog::reject);
    escPressiona(this, {cmdCancelar_});
    Form_Activate();
}

void frmExcluirEtiqueta::Form_Activate() {
    cboMotivo_->clear();
    cboMotivo_->addItem(ctx_.etiquetas.gMotivoImpressao);
    cboMotivo_->setCurrentIndex(0);
}

void frmExcluirEtiqueta::cmdOk_Click() {
    QString de, ate;
    if (!leFaixa(ctx_, faixa_, de, ate)) return;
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
    const QString recusa = recusaDoServidor(doc);
    if (!recusa.isEmpty()) {
        avisoZAlt(ctx_, recusa);
        return;
    }
    avisoZAlt(ctx_, QStringLiteral("Etiquetas excluídas com sucesso!     "));
    accept();
}

} // namespace zalt
