#include "FrmReImprimeNF.h"

#include "ImpressaoNF.h"
#include "RespostaStatus.h"
#include "platform/QtPlatform.h"
#include "printing/KeyFilters.h"
#include "server/ReplyDocument.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Icones.h"
#include "shell/MDIMenu.h"
#include "shell/Mostrador.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace zalt {

namespace {

const QString kOK = QStringLiteral("OK");
const QString kAviso = QStringLiteral("Aviso");

// The emission date as dd/mm/yyyy when the text is a date (dd/mm/yyyy, d/m/yyyy or the ISO
// form of a recordset, with or without the time); any other text is shown as received.
QString dataEmissao(const QString& texto) {
    const QString t = texto.trimmed();
    const QString dia = t.section(u' ', 0, 0);
    QDate data;
    for (const QString& formato : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")}) {
        data = QDate::fromString(dia, formato);
        if (data.isValid()) break;
    }
    if (!data.isValid()) data = QDate::fromString(t.left(10), Qt::ISODate);
    if (data.isValid() && t.size() > 10 && t.at(10) == u'T' &&
        !QDateTime::fromString(t, Qt::ISODate).isValid())
        data = QDate();
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : texto;
}

// Unchecks every button of an exclusive group (an exclusive group keeps one checked).
void desmarcaTodos(QButtonGroup* grupo) {
    grupo->setExclusive(false);
    for (QAbstractButton* b : grupo->buttons())
        b->setChecked(false);
    grupo->setExclusive(true);
}

} // namespace

// An action of the window is running: its buttons take no click until it ends.
class FrmReImprimeNF::Ocupado {
public:
    explicit Ocupado(FrmReImprimeNF& janela) : janela_(janela) {
        if (janela_.ocupado_++ == 0)
            botoes_.emplace(&janela, std::initializer_list<QWidget*>{janela.cmdPesquisar_, janela.cmdSelecionar_,
                                                                     janela.cmdFechar_});
    }
    ~Ocupado() { --janela_.ocupado_; }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

private:
    FrmReImprimeNF& janela_;
    std::optional<ControlesDesligados> botoes_;
};

FrmReImprimeNF::FrmReImprimeNF(Contexto& ctx, MDIMenu& menu, QWidget* parent)
    : QWidget(parent), ctx_(ctx), menu_(menu) {
    setObjectName(QStringLiteral("FrmReImprimeNF"));
    setWindowTitle(QStringLiteral(" "));

    label5_ = new QLabel(this);
    label5_->setObjectName(QStringLiteral("Label5"));
    QFont titulo = label5_->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.3);
    label5_->setFont(titulo);
    label5_->setAlignment(Qt::AlignCenter);

    frmDados_ = new QGroupBox(this);
    frmDados_->setObjectName(QStringLiteral("FrmDados"));

    txtNF_ = new QLineEdit(frmDados_);
    txtNF_->setObjectName(QStringLiteral("txtNF"));
    txtNF_->setAlignment(Qt::AlignRight);
    txtNF_->setMaxLength(13);
    txtNF_->installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, ctx_.beeper, txtNF_));
    // Enter moves nowhere in this box: the key is refused like any other the box does not take.
    connect(txtNF_, &QLineEdit::returnPressed, this, [this] { ctx_.beeper.beep(); });
    connect(txtNF_, &QLineEdit::textChanged, this, [this] { LimpaTela(); });

    cboSerie_ = new QComboBox(frmDados_);
    cboSerie_->setObjectName(QStringLiteral("cboSerie"));
    cboSerie_->setAccessibleName(QStringLiteral("Série"));
    cboSerie_->setEditable(false);
    connect(cboSerie_, &QComboBox::activated, this, [this] { LimpaTela(); });

    cmdPesquisar_ =
        criaBotaoFigura(frmDados_, QStringLiteral("cmdPesquisar"), QStyle::SP_FileDialogContentsView,
                        QStringLiteral("Pesquisar a Nota Fiscal"));

    lblCliente_ = criaMostrador(frmDados_, QStringLiteral("LBLCliente"), QStringLiteral("Cliente"));
    lblTipoNf_ = criaMostrador(frmDados_, QStringLiteral("LblTipoNf"), QStringLiteral("Tipo NF"));
    lblDtEm_ = criaMostrador(frmDados_, QStringLiteral("LblDtEm"), QStringLiteral("Dt.Emissão"));
    for (QLabel* mostrador : {lblCliente_, lblTipoNf_, lblDtEm_})
        mostrador->setMinimumWidth(320);

    frmCancelaNF_ = new QGroupBox(frmDados_);
    frmCancelaNF_->setObjectName(QStringLiteral("FrmCancelaNF"));
    optionReimp0_ = new QRadioButton(QStringLiteral("Cancelamento COM a opção de novo faturamento da venda."),
                                     frmCancelaNF_);
    optionReimp0_->setObjectName(QStringLiteral("OptionReimp0"));
    optionReimp1_ = new QRadioButton(QStringLiteral("Cancelamento SEM a opção de novo faturamento da venda."),
                                     frmCancelaNF_);
    optionReimp1_->setObjectName(QStringLiteral("OptionReimp1"));
    opcoes_ = new QButtonGroup(this);
    opcoes_->addButton(optionReimp0_, 0);
    opcoes_->addButton(optionReimp1_, 1);
    cboMotCan_ = new QComboBox(frmCancelaNF_);
    cboMotCan_->setObjectName(QStringLiteral("CboMot_Can"));
    cboMotCan_->setAccessibleName(QStringLiteral("Motivo do Cancelamento"));
    cboMotCan_->setEditable(false);
    auto* rotuloMotivo = new QLabel(QStringLiteral("Motivo do Cancelamento "), frmCancelaNF_);
    rotuloMotivo->setBuddy(cboMotCan_);
    auto* cancelamento = new QVBoxLayout(frmCancelaNF_);
    cancelamento->addWidget(optionReimp0_);
    cancelamento->addWidget(optionReimp1_);
    cancelamento->addWidget(rotuloMotivo);
    cancelamento->addWidget(cboMotCan_);

    auto* rotuloSerie = new QLabel(QStringLiteral("Série"), frmDados_);
    rotuloSerie->setBuddy(cboSerie_);
    auto* busca = new QFormLayout;
    busca->addRow(criaRotulo(frmDados_, QStringLiteral("Nº Nota Fiscal"), txtNF_), txtNF_);
    busca->addRow(rotuloSerie, cboSerie_);
    auto* linhaBusca = new QHBoxLayout;
    linhaBusca->addLayout(busca, 1);
    linhaBusca->addWidget(cmdPesquisar_, 0, Qt::AlignVCenter);

    auto* mostra = new QFormLayout;
    for (QLabel* mostrador : {lblCliente_, lblTipoNf_, lblDtEm_})
        mostra->addRow(new QLabel(mostrador->accessibleName(), frmDados_), mostrador);

    cmdSelecionar_ = criaBotaoFigura(frmDados_, QStringLiteral("cmdSelecionar"), QStyle::SP_DialogApplyButton,
                                     QStringLiteral("Executar"));
    cmdFechar_ = criaBotaoFigura(frmDados_, QStringLiteral("CmdFechar"), QStyle::SP_DialogCloseButton,
                                 QStringLiteral("Fechar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdSelecionar_);
    botoes->addWidget(cmdFechar_);
    botoes->addStretch();

    auto* dados = new QVBoxLayout(frmDados_);
    dados->addLayout(linhaBusca);
    dados->addLayout(mostra);
    dados->addWidget(frmCancelaNF_);
    dados->addLayout(botoes);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label5_);
    layout->addWidget(frmDados_);

    connect(cmdPesquisar_, &QPushButton::clicked, this, &FrmReImprimeNF::cmdPesquisar_Click);
    connect(cmdSelecionar_, &QPushButton::clicked, this, &FrmReImprimeNF::cmdSelecionar_Click);
    connect(cmdFechar_, &QPushButton::clicked, this, &FrmReImprimeNF::CmdFechar_Click);
    escPressiona(this, {cmdFechar_});
}

FrmReImprimeNF::~FrmReImprimeNF() = default;

FrmReImprimeNF* FrmReImprimeNF::abre(MDIMenu& menu, Modo modo) {
    auto* janela = new FrmReImprimeNF(menu.contexto(), menu);
    // No close box, no system menu: CmdFechar is the way out.
    QMdiSubWindow* sub =
        menu.mdiArea()->addSubWindow(janela, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(QStringLiteral("FrmReImprimeNFSubjanela"));
    janela->subjanela_ = sub;
    janela->Form_Load();
    janela->defineModo(modo);
    sub->show();
    // Fixed border: the size of what the mode shows.
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    janela->centra();
    janela->txtNF_->setFocus();
    return janela;
}

void FrmReImprimeNF::Form_Load() {
    menu_.DesabilitaMenusNF();
    BusyCursor ocupado;
    centra();
    carregaListas();
}

void FrmReImprimeNF::defineModo(Modo modo) {
    const bool cancela = modo == Modo::Cancelamento;
    frmCancelaNF_->setVisible(cancela);
    // The cancellation runs at the click, with no question: its picture and tooltip say so,
    // unlike the confirm buttons of the other windows.
    cmdSelecionar_->setIcon(cancela ? iconeCancelarDocumento() : iconeImprimir());
    cmdSelecionar_->setAccessibleName(cancela ? QStringLiteral("Cancelar a Nota Fiscal")
                                              : QStringLiteral("Reimprimir a Nota Fiscal"));
    cmdSelecionar_->setToolTip(
        cancela ? QStringLiteral("Cancelar a Nota Fiscal (cancela ao clicar, sem pedir confirmação)")
                : QStringLiteral("Reimprimir a Nota Fiscal"));
    label5_->setText(modo == Modo::Cancelamento ? QStringLiteral("Cancelamento de Nota Fiscal")
                                                : QStringLiteral("Reimpressão de Nota Fiscal"));
    setAccessibleName(label5_->text()); // the caption is blank: the title names the window
}

FrmReImprimeNF::Modo FrmReImprimeNF::modo() const {
    return frmCancelaNF_->isVisibleTo(this) ? Modo::Cancelamento : Modo::Reimpressao;
}

void FrmReImprimeNF::centra() {
    QWidget* moldura = subjanela_ ? static_cast<QWidget*>(subjanela_.data()) : this;
    if (moldura->isWindow()) return; // outside the main window there is nothing to centre on
    const int largura = menu_.mdiArea() ? menu_.mdiArea()->width() : menu_.width();
    moldura->move((largura - moldura->width()) / 2, 0);
}

// The series, then the cancellation reasons. A reply that is not the expected recordset ends
// the load silently: the window opens with the lists as far as they were filled.
void FrmReImprimeNF::carregaListas() {
    const DadosSessao& s = ctx_.sessao;
    ReplyDocument series;
    const RequestUrl urlSeries =
        ctx_.pedido(QStringLiteral("comando"), QStringLiteral("SEL_SERIE_NF")).serverName(s.gServerName);
    if (ctx_.gateway.CarregaXML(urlSeries, series, falhaInternet(QStringLiteral("0010")))) {
        if (series.isEmpty()) {
            ctx_.boxes.show(QStringLiteral("Houve um problema na transferência das Séries da Nota Fiscal. "),
                            {}, MsgIcon::Exclamation);
            return;
        }
        if (!series.selectSingleNode("xml/rs:data")) return;
        for (const pugi::xml_node& linha : series.recordsetRows()) {
            const QString codigo = attr(linha, "CD_SER_NF").trimmed();
            // The code travels as the entry's data; the text shows it after the "|".
            cboSerie_->addItem(attr(linha, "DC_SER_NF") + QString(50, u' ') + u'|' + codigo, codigo);
        }
        cboSerie_->setCurrentIndex(-1);
    }
    series.clear();
    carregaMotivos();
}

void FrmReImprimeNF::carregaMotivos() {
    const DadosSessao& s = ctx_.sessao;
    ReplyDocument motivos;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("SEL_MOT_CAN"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .serverName(s.gServerName);
    if (!ctx_.gateway.CarregaXML(url, motivos, falhaInternet(QStringLiteral("0011")))) return;
    if (motivos.isEmpty()) {
        ctx_.boxes.show(QStringLiteral("Houve um problema na transferência dos Motivos de Cancelamento. "),
                        {}, MsgIcon::Exclamation);
        return;
    }
    if (!motivos.selectSingleNode("xml/rs:data")) return;
    for (const pugi::xml_node& linha : motivos.recordsetRows()) {
        bool inteiro = false;
        const qint64 id = attr(linha, "ID_MOT_CAN").trimmed().toLongLong(&inteiro);
        if (!inteiro) break; // a reason without a whole-number code ends the list there
        cboMotCan_->addItem(attr(linha, "DC_MOT_CAN"), id);
    }
    cboMotCan_->setCurrentIndex(-1);
}

void FrmReImprimeNF::LimpaTela() {
    lblCliente_->clear();
    lblTipoNf_->clear();
    lblDtEm_->clear();
    nota_.clear();
    serieNota_.clear();
    desmarcaTodos(opcoes_);
    cboMotCan_->setCurrentIndex(-1);
}

void FrmReImprimeNF::aviso(const QString& texto, bool comTitulo) {
    ctx_.boxes.show(texto, comTitulo ? kAviso : QString(), MsgIcon::Exclamation);
}

void FrmReImprimeNF::cmdPesquisar_Click() {
    if (ocupado_ > 0) return;
    Ocupado ocupado(*this);
    if (cboSerie_->currentIndex() < 0) {
        aviso(QStringLiteral("Selecione a série da Nota.     "));
        return;
    }
    if (txtNF_->text().isEmpty()) {
        aviso(QStringLiteral("Digite o Nº Nota !!!    "));
        return;
    }
    const QString serie = cboSerie_->currentData().toString();
    const QString numero = txtNF_->text();
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("SEL_NF"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .add(QStringLiteral("ID_NF_TORVO"), numero)
                               .add(QStringLiteral("CD_SER_NF"), serie)
                               .serverName(s.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0007")))) {
        aviso(QStringLiteral("Houve um problema na Pesquisa da Nota Fiscal !!!"));
        return;
    }
    if (!doc.selectSingleNode("xml/rs:data")) {
        // Not a recordset: a server's refusal is said as worded, anything else as a failed search.
        const QString status = doc.status();
        if (!status.isEmpty() && status != kOK)
            aviso(status, false);
        else
            aviso(QStringLiteral("Houve um problema na Pesquisa da Nota Fiscal !!!"));
        return;
    }
    const std::vector<pugi::xml_node> linhas = doc.recordsetRows();
    if (linhas.empty()) {
        aviso(QStringLiteral("Nota Fiscal não encontrada ou Cancelada !!!    "));
        return;
    }
    const pugi::xml_node& nf = linhas.front();
    lblTipoNf_->setText(attr(nf, "DC_TIP_NF"));
    tipoNf_ = attr(nf, "IC_TIP_NF");
    lblDtEm_->setText(dataEmissao(attr(nf, "DT_EMS_NF")));
    lblCliente_->setText(attr(nf, "NM_PES_CPL"));
    nota_ = numero;
    serieNota_ = serie;
    // Type "D": the cancellation type cannot be changed (a choice made before stays).
    const bool podeEscolher = tipoNf_ != QLatin1String("D");
    optionReimp0_->setEnabled(podeEscolher);
    optionReimp1_->setEnabled(podeEscolher);
}

void FrmReImprimeNF::cmdSelecionar_Click() {
    if (ocupado_ > 0) return;
    Ocupado ocupado(*this);
    if (cboSerie_->currentIndex() < 0) {
        aviso(QStringLiteral("Selecione a série da Nota "));
        return;
    }
    if (txtNF_->text().isEmpty()) {
        aviso(QStringLiteral("Digite o Nº Nota !!!"));
        return;
    }
    if (serieNota_.isEmpty()) {
        aviso(QStringLiteral("Preencha o campo Nro da NF e a série e clique em pesquisar!!!"));
        return;
    }
    if (modo() == Modo::Reimpressao)
        reimprime();
    else
        cancela();
}

void FrmReImprimeNF::reimprime() {
    const DadosSessao& s = ctx_.sessao;
    const QString nf = nota_;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_gera_nf"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .add(QStringLiteral("ID_NF_TORVO"), nf)
                               .add(QStringLiteral("CD_SER_NF"), serieNota_)
                               .serverName(s.gServerName);
    ReplyDocument doc;
    if (!pedeStatusOk(ctx_, url, QStringLiteral("0008"),
                      QStringLiteral("Houve um problema na transferência dos dados da Nota Fiscal !!!"),
                      QStringLiteral("Houve um problema na transferência dos dados da Nota Fiscal nº ") + nf +
                          QStringLiteral(". "),
                      doc))
        return;

    const ResultadoImpressaoNF impressao = imprimeNFDaSessao(ctx_, TabelaLayoutNF::Reimpressao, doc, nf);
    using Estado = ResultadoImpressaoNF::Estado;
    switch (impressao.estado) {
    case Estado::Impressa:
    case Estado::SemLayout: // no layout for this company and establishment: nothing to print, nothing said
        return;
    case Estado::Falhou:
        ctx_.boxes.show(QStringLiteral("A Nota Fiscal nº ") + nf + QStringLiteral(" não foi impressa: ") +
                            impressao.motivo,
                        kAviso, MsgIcon::Information);
        return;
    }
}

void FrmReImprimeNF::cancela() {
    if (opcoes_->checkedId() < 0) {
        aviso(QStringLiteral("Selecione o Tipo de Cancelamento !!!"));
        return;
    }
    if (cboMotCan_->currentIndex() < 0) {
        aviso(QStringLiteral("Selecione o Motivo do Cancelamento !!!"));
        return;
    }
    const DadosSessao& s = ctx_.sessao;
    const QString nf = nota_;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sp_can_nf"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .add(QStringLiteral("IC_TIP_NF"), tipoNf_)
                               .add(QStringLiteral("ID_NF_TORVO"), nf)
                               .add(QStringLiteral("CD_SER_NF"), serieNota_)
                               .add(QStringLiteral("id_mot_can"), cboMotCan_->currentData().toLongLong())
                               .add(QStringLiteral("id_pes_usu"), s.gCodUsuario)
                               .add(QStringLiteral("Tipo_Can"),
                                    optionReimp1_->isChecked() ? QStringLiteral("S") : QStringLiteral("C"))
                               .serverName(s.gServerName);
    ReplyDocument doc;
    if (!pedeStatusOk(ctx_, url, QStringLiteral("0009"),
                      QStringLiteral("Favor verificar se a Nota Fiscal foi cancelada. "),
                      QStringLiteral("Houve um problema no Cancelamento da Nota Fiscal nº ") + nf +
                          QStringLiteral(". "),
                      doc))
        return;
    ctx_.boxes.show(QStringLiteral("Nota fiscal cancelada com sucesso"), kAviso, MsgIcon::Information);
    LimpaTela();
}

void FrmReImprimeNF::closeEvent(QCloseEvent* event) {
    if (fechando_) {
        event->accept();
        return;
    }
    event->ignore(); // only CmdFechar closes the window
}

void FrmReImprimeNF::CmdFechar_Click() {
    if (ocupado_ > 0) return;
    menu_.HabilitaMenusNF();
    fechando_ = true;
    if (subjanela_)
        subjanela_->close();
    else
        close();
}

} // namespace zalt
