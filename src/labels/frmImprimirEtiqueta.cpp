#include "labels/frmImprimirEtiqueta.h"

#include "labels/ControlesEtiquetas.h"
#include "labels/EtiquetasMatriciais.h"
#include "labels/EtiquetasPagina.h"
#include "labels/RegistroEtiqueta.h"
#include "printing/RawPrint.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Icones.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace zalt {

namespace {
const QString kFalhaInternet = falhaInternet(QStringLiteral("0009"));
}

frmImprimirEtiqueta::frmImprimirEtiqueta(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmImprimirEtiqueta"));
    setWindowTitle(QStringLiteral("Imprimir Etiquetas"));
    setModal(true);

    cboTpForm_ = new QComboBox(this);
    cboTpForm_->setObjectName(QStringLiteral("cboTp_Form"));
    cmdOk_ = criaBotaoFigura(this, QStringLiteral("cmdOk"), iconeImprimir(),
                             QStringLiteral("Imprimir as etiquetas"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));
    faixa_ = montaDialogoFaixa(this, ctx_,
                               criaTitulo(this, QStringLiteral("Imprimir"), QStringLiteral("lblImprimir")),
                               cboTpForm_, QStringLiteral("Tipo de Formulário"), cmdOk_, cmdCancelar_);
    faixa_.de->setText(QStringLiteral("1"));
    faixa_.ate->setText(QStringLiteral("100000"));

    connect(cmdOk_, &QPushButton::clicked, this, &frmImprimirEtiqueta::cmdOk_Click);
    connect(cmdCancelar_, &QPushButton::clicked, this, &QDialog::reject);
    escPressiona(this, {cmdCancelar_});
    Form_Activate();
}

QString frmImprimirEtiqueta::nomeDoFormulario(const QString& tipo) {
    if (tipo == QLatin1String("1")) return QStringLiteral("PIMACO 6280 - LASER");
    if (tipo == QLatin1String("2")) return QStringLiteral("PIMACO - XXX - MATRICIAL");
    if (tipo == QLatin1String("3")) return QStringLiteral("PDF - A5 - LASER");
    return QStringLiteral("PDF - A4 - DESTINATÁRIO - REMETENTE - LASER");
}

void frmImprimirEtiqueta::Form_Activate() {
    const QString tipo = ctx_.etiquetas.gTipoFormulario;
    cboTpForm_->clear();
    const int numero = tipo == QLatin1String("1") || tipo == QLatin1String("2") || tipo == QLatin1String("3")
                           ? tipo.toInt()
                           : 4;
    cboTpForm_->addItem(nomeDoFormulario(tipo), numero);
    cboTpForm_->setCurrentIndex(0);
    faixa_.de->setFocus();
}

void frmImprimirEtiqueta::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!ativado_) faixa_.de->setFocus(); // the focus starts in the first range box
    ativado_ = true;
}

void frmImprimirEtiqueta::cmdOk_Click() {
    QString de, ate;
    if (!leFaixa(ctx_, faixa_, de, ate)) return;

    const DadosSessao& s = ctx_.sessao;
    const EstadoEtiquetas& e = ctx_.etiquetas;
    ReplyDocument etiquetasDoc;
    const RequestUrl urlEtiquetas = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_etiquetas"))
                                        .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                                        .add(QStringLiteral("sDc_Mot_Imp"), e.gMotivoImpressao)
                                        .add(QStringLiteral("nSeq_De"), de)
                                        .add(QStringLiteral("nSeq_Ate"), ate)
                                        .serverName(s.gServerName);
    if (!ctx_.gateway.CarregaXML(urlEtiquetas, etiquetasDoc, kFalhaInternet)) return;
    // A refusal is the server's text, not a range without labels: nothing is printed.
    if (!respostaComLinhas(ctx_, etiquetasDoc)) return;
    ReplyDocument remetenteDoc;
    const RequestUrl urlRemetente =
        ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_remetente"))
            .add(QStringLiteral("nId_Emp_Zalt"), qint64(s.gCodEmpresa))
            .add(QStringLiteral("nId_Etb_Zalt"),
                 e.gFilialRemetente ? QString::number(*e.gFilialRemetente) : QString())
            .serverName(s.gServerName);
    if (!ctx_.gateway.CarregaXML(urlRemetente, remetenteDoc, kFalhaInternet)) return;

    bool temRemetente = false;
    const RegistroRemetente remetente = leRemetente(remetenteDoc, &temRemetente);
    const std::vector<RegistroEtiqueta> etiquetas = leEtiquetas(etiquetasDoc);
    const QString tipo = e.gTipoFormulario;

    // Every stock, the dot-matrix one too: an empty range prints nothing and says so.
    if (etiquetas.empty()) {
        avisoZAlt(ctx_, QStringLiteral(" Não há Etiquetas nesse intervalo!   "));
        accept();
        return;
    }
    if (tipo == QLatin1String("2")) {
        // The dot-matrix stock: its two raw jobs, and no message when they were printed.
        const PrintOutcome saida =
            imprimeDocumento(ctx_.spooler, [&] { return etiquetasMatriciais(etiquetas); });
        if (!saida.ok) {
            avisoZAlt(ctx_, QStringLiteral("As etiquetas não foram impressas: ") + saida.error);
            return;
        }
        accept();
        return;
    }
    const bool a4 = tipo != QLatin1String("1") && tipo != QLatin1String("3");
    if (a4 && !temRemetente) {
        avisoZAlt(ctx_,
                  QStringLiteral("Escolha a Filial Remetente: não há dados do remetente para imprimir.  "));
        return;
    }
    if (imprimePagina(tipo, etiquetas, remetente)) accept();
}

bool frmImprimirEtiqueta::imprimePagina(const QString& tipo, const std::vector<RegistroEtiqueta>& etiquetas,
                                        const RegistroRemetente& remetente) {
    DocumentosPagina docs(ctx_.abreImpressoraPagina);
    bool ok;
    if (tipo == QLatin1String("1"))
        ok = imprimeEtiquetasLaser(docs, etiquetas);
    else if (tipo == QLatin1String("3"))
        ok = imprimeEtiquetasA5(docs, etiquetas);
    else
        ok = imprimeEtiquetasA4(docs, etiquetas, remetente);
    ok = docs.encerra() && ok;
    if (docs.semImpressora()) {
        avisoZAlt(ctx_, QStringLiteral("Não há impressora disponível para imprimir as etiquetas.  "));
        return false;
    }
    if (!ok) {
        avisoZAlt(ctx_, QStringLiteral("As etiquetas não foram impressas: ") + docs.erro());
        return false;
    }
    avisoZAlt(ctx_, QStringLiteral(" Etiquetas impressas com sucesso!   "));
    return true;
}

} // namespace zalt
