#include "labels/frmPesqEtiquetas.h"

#include "labels/ControlesEtiquetas.h"
#include "labels/RegistroEtiqueta.h"
#include "labels/frmExcluirEtiqueta.h"
#include "labels/frmImprimirEtiqueta.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Grade.h"
#include "shell/Icones.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zalt {

namespace {

const QString kPlaceholder = QStringLiteral("--------");
const QString kFalha = falhaInternet(QStringLiteral("0009"));

const QStringList kFormularios = {
    kPlaceholder,
    QStringLiteral("PIMACO 6280 - LASER"),
    QStringLiteral("PIMACO - XXX - MATRICIAL"),
    QStringLiteral("PDF - A5 - DESTINATÁRIO"),
    QStringLiteral("PDF - A4 - DESTINATÁRIO - REMETENTE - LASER"),
};
constexpr int kFormularioA4 = 4;

} // namespace

frmPesqEtiquetas::frmPesqEtiquetas(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmPesqEtiquetas"));
    setWindowTitle(QStringLiteral("Etiquetas"));
    setModal(true);

    auto* lblPesq = criaTitulo(this, QStringLiteral("Pesquisa de Etiquetas"), QStringLiteral("lblPesq_Dpc"));

    txtTipo_ = new QLineEdit(this);
    txtTipo_->setObjectName(QStringLiteral("txtTipo"));
    txtTipo_->setReadOnly(true);
    cboMotivo_ = new QComboBox(this);
    cboMotivo_->setObjectName(QStringLiteral("cboMotivo"));
    cboTpForm_ = new QComboBox(this);
    cboTpForm_->setObjectName(QStringLiteral("cboTp_Form"));
    cboFilialRemet_ = new QComboBox(this);
    cboFilialRemet_->setObjectName(QStringLiteral("CboFilialRemet"));
    blocoFilial_ = comRotulo(this, QStringLiteral("Filial Remetente"), cboFilialRemet_,
                             QStringLiteral("LblFilialRemet"));
    lblFilialRemet_ = blocoFilial_->findChild<QLabel*>(QStringLiteral("LblFilialRemet"));

    sprDados_ = new Grade(this);
    sprDados_->setObjectName(QStringLiteral("sprDados"));
    sprDados_->setAccessibleName(QStringLiteral("Etiquetas"));
    configuraGrade(sprDados_, {{QStringLiteral("Sequencial"), 12.62},
                               {QStringLiteral("Cep"), 12.87},
                               {QStringLiteral("Nome"), 33.35},
                               {QStringLiteral("Código"), 12.37},
                               {QStringLiteral("Endereço Nº"), 32.35},
                               {QStringLiteral("Complemento"), 21.75},
                               {QStringLiteral("Bairro"), 21.25},
                               {QStringLiteral("Município"), 19.75},
                               {QStringLiteral("UF"), 5.25},
                               {QStringLiteral("País"), 16.5}});

    cmdImprimir_ = criaBotaoFigura(this, QStringLiteral("cmdImprimir"), iconeImprimir(),
                                   QStringLiteral("Imprimir etiquetas"));
    cmdExcluir_ = criaBotaoFigura(this, QStringLiteral("cmdExcluir"), QStyle::SP_TrashIcon,
                                  QStringLiteral("Excluir etiquetas"));
    cmdVoltar_ =
        criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));

    auto* lblObs = new QLabel(QStringLiteral("* Etiquetas que não excluídas no prazo de 15 dias, serão "
                                             "excluídas automaticamente pelo sistema"),
                              this);
    lblObs->setObjectName(QStringLiteral("lblObs"));
    lblObs->setTextFormat(Qt::PlainText);

    auto* filtros = new QHBoxLayout;
    filtros->addWidget(comRotulo(this, QStringLiteral("Tipo"), txtTipo_, QStringLiteral("lblTipo")));
    filtros->addWidget(
        comRotulo(this, QStringLiteral("Motivo de Impressão"), cboMotivo_, QStringLiteral("lblMotivo")), 2);
    filtros->addWidget(
        comRotulo(this, QStringLiteral("Tipo de Formulário"), cboTpForm_, QStringLiteral("lblTpForm")), 2);
    filtros->addWidget(blocoFilial_, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir_);
    botoes->addWidget(cmdExcluir_);
    botoes->addWidget(cmdVoltar_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPesq);
    layout->addLayout(filtros);
    layout->addWidget(sprDados_, 1);
    layout->addWidget(lblObs);
    layout->addLayout(botoes);
    // Wide enough for every column, but never wider than a 1024-pixel screen: the grid scrolls.
    resize(std::min(1000, larguraNecessaria(sprDados_) + 24), 520);
    setTabOrder(txtTipo_, cboMotivo_);
    setTabOrder(cboMotivo_, cboTpForm_);
    setTabOrder(cboTpForm_, cboFilialRemet_);
    setTabOrder(cboFilialRemet_, sprDados_);
    setTabOrder(sprDados_, cmdImprimir_);
    setTabOrder(cmdImprimir_, cmdExcluir_);
    setTabOrder(cmdExcluir_, cmdVoltar_);

    connect(cboMotivo_, &QComboBox::activated, this, &frmPesqEtiquetas::cboMotivo_Click);
    connect(cboTpForm_, &QComboBox::activated, this, &frmPesqEtiquetas::cboTp_Form_Click);
    connect(cboFilialRemet_, &QComboBox::activated, this, &frmPesqEtiquetas::CboFilialRemet_Click);
    connect(cmdImprimir_, &QPushButton::clicked, this, &frmPesqEtiquetas::cmdImprimir_Click);
    connect(cmdExcluir_, &QPushButton::clicked, this, &frmPesqEtiquetas::cmdExcluir_Click);
    connect(cmdVoltar_, &QPushButton::clicked, this, &QDialog::reject);
    escPressiona(this, {cmdVoltar_});

    abreImpressao = [](frmPesqEtiquetas& janela) { frmImprimirEtiqueta(janela.ctx_, &janela).exec(); };
    abreExclusao = [](frmPesqEtiquetas& janela) { frmExcluirEtiqueta(janela.ctx_, &janela).exec(); };

    Form_Load();
    Form_Activate();
}

void frmPesqEtiquetas::seleciona(QComboBox* combo, int indice) {
    combo->setCurrentIndex(indice);
    if (combo == cboMotivo_)
        cboMotivo_Click();
    else if (combo == cboTpForm_)
        cboTp_Form_Click();
    else if (combo == cboFilialRemet_)
        CboFilialRemet_Click();
}

void frmPesqEtiquetas::Form_Load() {
    txtTipo_->setText(ctx_.gTipoCadastro == QLatin1String("C") ? QStringLiteral(" CLIENTES")
                                                               : QStringLiteral(" FORNECEDORES"));
    cboTpForm_->clear();
    for (int i = 0; i < kFormularios.size(); ++i)
        cboTpForm_->addItem(kFormularios[i], i);
    seleciona(cboTpForm_, 0);
    CarregaCboFilialRemet();
    Carrega_Cbo_Motivo();
}

void frmPesqEtiquetas::Form_Activate() {
    if (cboMotivo_->currentIndex() == 0) return;
    // With no entry at all (the reasons never loaded) the reason in force becomes empty.
    ctx_.etiquetas.gMotivoImpressao = cboMotivo_->currentIndex() < 0 ? QString() : cboMotivo_->currentText();
    Carrega_Cbo_Motivo();
    carregaGrade(cboMotivo_->currentIndex() < 0 ? ctx_.etiquetas.gMotivoImpressao
                                                : cboMotivo_->currentText());
}

void frmPesqEtiquetas::CarregaCboFilialRemet() {
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_filiais_remetente"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                               .add(QStringLiteral("nId_Pes_Usu"), s.gCodUsuario)
                               .serverName(s.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, kFalha)) return;
    preencheCombo(cboFilialRemet_, doc, kPlaceholder, 0, "FILIAL", "ID_ETB");
    seleciona(cboFilialRemet_, 0);
}

void frmPesqEtiquetas::Carrega_Cbo_Motivo() {
    const DadosSessao& s = ctx_.sessao;
    // The server name stands before the last key here.
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_motivos"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                               .serverName(s.gServerName)
                               .add(QStringLiteral("sIc_Ver_Eti"), ctx_.gTipoCadastro);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(
            url, doc,
            QStringLiteral(
                "ERRO    Zalt0009 - Não foi possível obter os dados da Internet. Verifique a conexão com "
                "a Internet.")))
        return;
    preencheCombo(cboMotivo_, doc, kPlaceholder, 0, "DC_MOT_IMP"); // a reason is known by its text only
    seleciona(cboMotivo_, 0);
}

void frmPesqEtiquetas::cboMotivo_Click() {
    ctx_.etiquetas.gMotivoImpressao = cboMotivo_->currentText();
    carregaGrade(ctx_.etiquetas.gMotivoImpressao);
}

void frmPesqEtiquetas::carregaGrade(const QString& motivo) {
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_etiquetas"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                               .add(QStringLiteral("sDc_Mot_Imp"), motivo)
                               .add(QStringLiteral("nSeq_De"), QString())
                               .add(QStringLiteral("nSeq_Ate"), QString())
                               .serverName(s.gServerName);
    ReplyDocument doc;
    const bool carregou = ctx_.gateway.CarregaXML(url, doc, kFalha);
    // After a failed load the grid is emptied too: what it shows always belongs to the reason in force.
    sprDados_->setRowCount(0);
    ctx_.etiquetas.gQtdeEtiquetas = 0;
    if (!carregou) return;
    // A refusal is the server's text, not a reason without labels.
    if (!respostaComLinhas(ctx_, doc)) return;
    for (const RegistroEtiqueta& r : leEtiquetas(doc)) {
        const int linha = ctx_.etiquetas.gQtdeEtiquetas++;
        sprDados_->insertRow(linha);
        const QString campos[] = {r.sequencial,  r.cep,    r.nome,      r.codigo, r.endereco,
                                  r.complemento, r.bairro, r.municipio, r.uf,     r.pais};
        for (int c = 0; c < 10; ++c)
            sprDados_->setItem(linha, c, new QTableWidgetItem(campos[c]));
    }
    if (sprDados_->rowCount() > 0) sprDados_->selectRow(0);
}

void frmPesqEtiquetas::cboTp_Form_Click() {
    blocoFilial_->setVisible(cboTpForm_->currentIndex() == kFormularioA4);
}

void frmPesqEtiquetas::CboFilialRemet_Click() {
    ctx_.etiquetas.gFilialRemetente = cboFilialRemet_->currentData().toInt();
}

void frmPesqEtiquetas::cmdImprimir_Click() {
    if (ctx_.etiquetas.gQtdeEtiquetas == 0) {
        avisoZAlt(ctx_, QStringLiteral("É necessário escolher o Motivo de Impressão.     "));
        cboMotivo_->setFocus();
        return;
    }
    if (cboTpForm_->currentIndex() <= 0) {
        avisoZAlt(ctx_, QStringLiteral("Tipo de formulário é um campo obrigatório.     "));
        cboTpForm_->setFocus();
        return;
    }
    ctx_.etiquetas.gTipoFormulario = QString::number(cboTpForm_->currentIndex());
    abreImpressao(*this);
    Form_Activate();
}

void frmPesqEtiquetas::cmdExcluir_Click() {
    abreExclusao(*this);
    Form_Activate();
}

} // namespace zalt
