/*
 * A dialog that searches duplicates and receipts and prints the ticked ones. On its first showing,
 * and on each return from another window, ativacao reloads the type and branch combos and the form
 * pictures while keeping what was chosen. cmdPesquisar_Click checks the required filters and sends
 * sel_duplicata with them. It then rebuilds the grid from the reply: one check cell per row, plus
 * text columns taken from kCampoDaColuna and linhaDaGrade. cmdImprimir_Click loads the issuer,
 * collects the ticked rows from the grid's text, and rejects any whose amount cannot be printed.
 * It then prints one page per document on a canvas from the context.
 */
#include "FrmPesqDupli.h"

#include "ControlesFinanceiro.h"
#include "ImpressaoDuplicatas.h"
#include "PesquisaClientes.h"
#include "printing/Decimal.h"
#include "server/ReplyDocument.h"
#include "shell/CaixaData.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Icones.h"
#include "shell/Grade.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace zalt {

namespace {

// The caption of information messages; exclamations go out with an empty caption.
const QString kZAlt = QStringLiteral("ZAlt");
// The shared check-column helpers use kColunaMarca, so the grid's check column must be the same
// index.
static_assert(FrmPesqDupli::ColMarca == kColunaMarca);

// One entry per grid column, in the order kCampoDaColuna follows. Width 0 hides a column that only
// carries data for printing.
std::vector<ColunaGrade> colunasGrade() {
    return {
        {QString::fromUtf8(" "), 2},
        {QString::fromUtf8("Filial"), 4.12},
        {QString::fromUtf8("Dt.de Vencimento"), 11.75},
        {QString::fromUtf8("Dt.de Emissão"), 11.5},
        {QString::fromUtf8("Nº do Documento"), 0},
        {QString::fromUtf8("Cliente"), 47},
        {QString::fromUtf8("Endereço"), 41.6},
        {QString::fromUtf8("Vlr.do Documento"), 12.75},
        {QString::fromUtf8("CEP"), 9},
        {QString::fromUtf8("Município"), 32.25},
        {QString::fromUtf8("Filial"), 9},
        {QString::fromUtf8("CNPJ / CPF"), 10.12},
        {QString::fromUtf8("I.E."), 14.75},
        {QString::fromUtf8("TP_PES"), 0},
        {QString::fromUtf8("TP_DOCTO1"), 0},
        {QString::fromUtf8("TP_DOCTO2"), 0},
        {QString::fromUtf8("ID_NR_CTL"), 0},
        {QString::fromUtf8("IC_REF_REC"), 0},
        {QString::fromUtf8("NR_DOC_NF"), 0},
        {QString::fromUtf8("Endereço Cobrança"), 41.25},
        {QString::fromUtf8("Município Cobrança"), 13.5},
        {QString::fromUtf8("Estado Cobrança"), 12.37},
        {QString::fromUtf8("CEP Cobrança"), 10.62},
    };
}

// The reply field written as text into each column (null: the column is filled otherwise).
constexpr std::array<const char*, FrmPesqDupli::kColunas> kCampoDaColuna = {
    nullptr,      "SG_FIL", "DT_VNC_DOC_FMA", "DT_EMS_DOC", "NR_DOC",     "NM_CLI_ETB",
    "DC_LG_CPL",  nullptr,  "CD_CEP",         "NM_MUN",     "SG_UF",      nullptr,
    "CD_ICR_EST", nullptr,  "TIPO_DOCTO",     "ID_TIP_DOC", nullptr,      nullptr,
    "NR_DOC_NF",  "EG_COB", "MUN_COB",        "ES_COB",     "CD_CEP_COB",
};

// A grid row from one reply row; a field the row lacks reads as empty.
std::array<QString, FrmPesqDupli::kColunas> linhaDaGrade(const pugi::xml_node& r) {
    std::array<QString, FrmPesqDupli::kColunas> c;
    for (int i = 0; i < FrmPesqDupli::kColunas; ++i)
        if (kCampoDaColuna[static_cast<std::size_t>(i)])
            c[static_cast<std::size_t>(i)] = attr(r, kCampoDaColuna[static_cast<std::size_t>(i)]);
    // An amount that does not parse becomes the default Decimal before formatting.
    const auto valor = Decimal::parsePoint(attr(r, "VL_PRN_DOC"));
    c[FrmPesqDupli::ColValor] = formatMask(valor.value_or(Decimal()), QStringLiteral("###,##0.00"));
    // Only one of the two columns is filled per row: the control number for receivables, the
    // reference for every other type.
    if (attr(r, "TIPO_DOCTO") == QLatin1String("DOCTO_RECEBER"))
        c[FrmPesqDupli::ColControle] = attr(r, "ID_NR_CTL");
    else
        c[FrmPesqDupli::ColReferencia] = attr(r, "DC_REF_REC");
    const bool cpf = attr(r, "PES_JUR") == QLatin1String("0");
    c[FrmPesqDupli::ColCnpjCpf] = cpf ? formatCpf(attr(r, "NR_CGC_CPL")) : formatCnpj(attr(r, "NR_CGC_CPL"));
    c[FrmPesqDupli::ColTipoPessoa] = cpf ? QStringLiteral("F") : QStringLiteral("J");
    return c;
}

QComboBox* criaCombo(QWidget* parent, const QString& nome, const QString& rotulo) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(nome);
    combo->setAccessibleName(rotulo);
    combo->setEditable(false); // a list to pick from only
    return combo;
}

} // namespace

FrmPesqDupli::FrmPesqDupli(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("FrmPesqDupli"));
    setWindowTitle(QStringLiteral(" Duplicata/Recibo"));
    setModal(true);

    auto* titulo = criaTitulo(this, QStringLiteral(" Pesquisa de Documentos"));

    txtCliente_ = new CaixaCliente(ctx_, QStringLiteral("FrmPesqDupli"), this);
    auto* lblClie = criaRotulo(this, QStringLiteral("Cliente"), txtCliente_);
    lblClie->setObjectName(QStringLiteral("lblClie"));
    cmdPesqCli_ = criaBotaoFigura(this, QStringLiteral("cmdPesqCli"), QStyle::SP_FileDialogContentsView,
                                  QStringLiteral("Pesquisar cliente"));
    cmdLimpar_ = criaBotaoFigura(this, QStringLiteral("cmdLimpar"), QStyle::SP_DialogResetButton,
                                 QStringLiteral("Limpar o cliente"));
    cmdPesquisar_ = criaBotaoFigura(this, QStringLiteral("cmdPesquisar"), QStyle::SP_BrowserReload,
                                    QStringLiteral("Pesquisar documentos"));

    cboFilial_ = criaCombo(this, QStringLiteral("cboFilial"), QStringLiteral("Filial"));
    auto* lblFilial = new QLabel(QStringLiteral("Filial"), this);
    lblFilial->setObjectName(QStringLiteral("lblFilial"));
    lblFilial->setBuddy(cboFilial_);
    cboTpDocto_ = criaCombo(this, QStringLiteral("cboTpDocto"), QStringLiteral("Tipo Docto"));
    auto* lblTipo = new QLabel(QStringLiteral("Tipo Docto"), this);
    lblTipo->setBuddy(cboTpDocto_);

    auto criaData = [this](const QString& nome, const QString& rotulo) {
        auto* caixa = new CaixaData(ctx_, this);
        caixa->setObjectName(nome);
        caixa->setAccessibleName(rotulo);
        // Wide enough for a full date text plus 16 px of frame.
        caixa->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
        return caixa;
    };
    txtDtEmsDe_ = criaData(QStringLiteral("txtDtEmsDe"), QStringLiteral("Data Emissão De"));
    txtDtEmsAte_ = criaData(QStringLiteral("txtDtEmsAte"), QStringLiteral("Data Emissão Até"));
    txtDtVncDe_ = criaData(QStringLiteral("txtDtVncDe"), QStringLiteral("Data Vencto De"));
    txtDtVncAte_ = criaData(QStringLiteral("txtDtVncAte"), QStringLiteral("Data Vencto Até"));
    cmdVoltar_ =
        criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));

    sprDados_ = new Grade(this);
    sprDados_->setObjectName(QStringLiteral("sprDados"));
    configuraGrade(sprDados_, colunasGrade());
    sprDados_->setAccessibleName(QStringLiteral("Documentos"));
    espacoMarcaLinha(sprDados_, ColMarca);
    sprDados_->setMinimumSize(760, 260);
    connect(sprDados_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &FrmPesqDupli::cabecalho_Click);
    cmdMarcarTodos_ = criaMarcarTodos(sprDados_);

    optDupl_ = new QRadioButton(QStringLiteral("Duplicata"), this);
    optDupl_->setObjectName(QStringLiteral("optDupl"));
    optTripl_ = new QRadioButton(QStringLiteral("Triplicata"), this);
    optTripl_->setObjectName(QStringLiteral("optTripl"));
    auto* vias = new QButtonGroup(this);
    vias->addButton(optDupl_);
    vias->addButton(optTripl_);
    optDupl_->setChecked(true);
    cmdImprimir_ = criaBotaoFigura(this, QStringLiteral("cmdImprimir"), iconeImprimir(),
                                   QStringLiteral("Imprimir os documentos marcados"));

    auto* filtros = new QGridLayout;
    filtros->addWidget(lblClie, 0, 0);
    filtros->addWidget(txtCliente_, 0, 1, 1, 5);
    auto* botoesCliente = new QHBoxLayout;
    botoesCliente->addWidget(cmdPesqCli_);
    botoesCliente->addWidget(cmdLimpar_);
    botoesCliente->addWidget(cmdPesquisar_);
    filtros->addLayout(botoesCliente, 0, 6);
    // A row of the filters: a combo, then a date range "De ... Até ...".
    const auto linhaFiltro = [&](int linha, QLabel* rotulo, QComboBox* combo, const QString& legenda, CaixaData* de,
                                 CaixaData* ate) {
        filtros->addWidget(rotulo, linha, 0);
        filtros->addWidget(combo, linha, 1);
        filtros->addWidget(new QLabel(legenda, this), linha, 2);
        filtros->addWidget(criaRotulo(this, QStringLiteral("De"), de), linha, 3);
        auto* datas = new QHBoxLayout;
        datas->addWidget(de);
        datas->addWidget(criaRotulo(this, QStringLiteral("Até"), ate));
        datas->addWidget(ate);
        filtros->addLayout(datas, linha, 4);
    };
    linhaFiltro(1, lblFilial, cboFilial_, QStringLiteral("Data Emissão:"), txtDtEmsDe_, txtDtEmsAte_);
    filtros->addWidget(cmdVoltar_, 1, 6, Qt::AlignRight); // a picture button keeps its size
    linhaFiltro(2, lblTipo, cboTpDocto_, QStringLiteral("Data Vencto:"), txtDtVncDe_, txtDtVncAte_);
    filtros->setColumnStretch(5, 1);

    auto* rodape = new QHBoxLayout;
    rodape->addWidget(optDupl_);
    rodape->addWidget(optTripl_);
    rodape->addStretch();
    rodape->addWidget(cmdImprimir_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(filtros);
    layout->addWidget(sprDados_, 1);
    layout->addLayout(rodape);

    // Each widget's Tab goes to the next one in this list, so the tick-all button comes just
    // before the grid and the customer box is last.
    const QList<QWidget*> ordem = {cmdPesqCli_,   cmdLimpar_,  cboFilial_,      txtDtEmsDe_,
                                   txtDtEmsAte_,  cboTpDocto_, txtDtVncDe_,     txtDtVncAte_,
                                   cmdPesquisar_, cmdVoltar_,  cmdMarcarTodos_, sprDados_,
                                   optDupl_,      optTripl_,   cmdImprimir_,    txtCliente_};
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    connect(cmdPesqCli_, &QPushButton::clicked, this, &FrmPesqDupli::cmdPesqCli_Click);
    connect(cmdLimpar_, &QPushButton::clicked, this, &FrmPesqDupli::cmdLimpar_Click);
    connect(cmdPesquisar_, &QPushButton::clicked, this, &FrmPesqDupli::cmdPesquisar_Click);
    connect(cmdImprimir_, &QPushButton::clicked, this, &FrmPesqDupli::cmdImprimir_Click);
    connect(cmdVoltar_, &QPushButton::clicked, this, &FrmPesqDupli::cmdVoltar_Click);
    escPressiona(this, {cmdVoltar_});
}

FrmPesqDupli::~FrmPesqDupli() = default;

void FrmPesqDupli::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing syncs geometry, runs the activation and focuses the customer search
    // button. Later showings of the same dialog skip all of that.
    if (mostrada_) return;
    mostrada_ = true;
    sincronizaGeometria(this);
    ativacao();
    cmdPesqCli_->setFocus();
}

void FrmPesqDupli::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Activation changes before the first showing are ignored; the first activation comes from
    // showEvent.
    if (event->type() != QEvent::ActivationChange || !mostrada_) return;
    if (isActiveWindow()) {
        if (ativacaoPendente_) ativacao();
        return;
    }
    // Left for another window: the activation after it reloads, unless it was one of the
    // window's own message boxes.
    QTimer::singleShot(0, this, [this] {
        if (!isActiveWindow() && !qobject_cast<QMessageBox*>(QApplication::activeWindow()))
            ativacaoPendente_ = true;
    });
}

void FrmPesqDupli::mensagem(const QString& texto, bool exclamacao) {
    // Exclamations carry an empty caption; information messages carry "ZAlt".
    ctx_.boxes.show(texto, exclamacao ? QString() : kZAlt,
                    exclamacao ? MsgIcon::Exclamation : MsgIcon::Information);
}

void FrmPesqDupli::ativacao() {
    // Cleared first, so the loads below are not triggered again by the same activation.
    ativacaoPendente_ = false;
    Carrega_CboTpDocto();
    Carrega_CboFilial();
    carregaFiguras();
}

void FrmPesqDupli::Carrega_CboTpDocto() {
    // The data of the entries are the type ids: 1 for duplicatas and 12 for receipts. The
    // placeholder has 0.
    const QVariant escolhido = cboTpDocto_->currentData();
    cboTpDocto_->clear();
    cboTpDocto_->addItem(QStringLiteral("-------------"), 0);
    cboTpDocto_->addItem(QStringLiteral("DUPLICATA"), 1);
    cboTpDocto_->addItem(QStringLiteral("RECIBO"), 12);
    escolhePorDado(cboTpDocto_, escolhido);
}

void FrmPesqDupli::Carrega_CboFilial() {
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_filiais"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                               .add(QStringLiteral("UserCode"), s.gCodUsuario)
                               .serverName(s.gServerName);
    // The branch chosen stays chosen; a failed load or a refusal keeps the entries as they were.
    carregaCombo(ctx_, cboFilial_, url, QStringLiteral("<-TODAS->"), "SG_FIL", "ID_ETB_ZALT");
}

void FrmPesqDupli::carregaFiguras() {
    // With no pictures folder configured the paths found earlier are kept.
    const QString pasta = ctx_.settings.picturesFolder;
    if (pasta.isEmpty()) return;
    const std::pair<const char*, QString*> figuras[] = {
        {"LOGODUPL.jpg", &picLogo_}, {"VERTDUPL.jpg", &picVert_}, {"ASSEMITENTE.jpg", &picAss_}};
    for (const auto& [nome, destino] : figuras) {
        const QString caminho = QDir(pasta).filePath(QString::fromLatin1(nome));
        // A missing or unreadable file leaves the picture as it was.
        if (QFileInfo::exists(caminho) && !QImage(caminho).isNull()) *destino = caminho;
    }
}

void FrmPesqDupli::cmdPesqCli_Click() {
    PesquisaClientes::doContexto(ctx_).mostra();
    ativacao(); // coming back from the customer search is an activation
}

void FrmPesqDupli::cmdLimpar_Click() {
    txtCliente_->limpa();
}

void FrmPesqDupli::cmdVoltar_Click() {
    reject();
}

bool FrmPesqDupli::marcada(int linha) const {
    return linhaMarcada(sprDados_, linha);
}

void FrmPesqDupli::marca(int linha, bool sim) {
    marcaLinha(sprDados_, linha, sim);
}

void FrmPesqDupli::cabecalho_Click(int coluna) {
    marcaTodasPelaUltima(sprDados_, coluna);
}

void FrmPesqDupli::cmdPesquisar_Click() {
    // Index 0 is the placeholder entry, so a type must be chosen.
    if (cboTpDocto_->currentIndex() <= 0) {
        mensagem(QStringLiteral("Tipo de Documento Obrigatório.     "));
        cboTpDocto_->setFocus();
        return;
    }
    // Only the last due date is required; the other three dates may stay empty.
    if (txtDtVncAte_->text().isEmpty()) {
        mensagem(QStringLiteral("Data de Vencimento Obrigatória.     "));
        txtDtVncAte_->setFocus();
        return;
    }
    // Index 1 is DUPLICATA. The Duplicata/Triplicata choice only applies to duplicatas, so it is
    // hidden for receipts.
    const bool duplicata = cboTpDocto_->currentIndex() == 1;
    optDupl_->setVisible(duplicata);
    optTripl_->setVisible(duplicata);

    const DadosSessao& s = ctx_.sessao;
    // 0 is the "<-TODAS->" entry and sends an empty ID_ETB_ZALT. Any other entry sends its id.
    const int filial = cboFilial_->currentData().toInt();
    const RequestUrl url =
        ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_duplicata"))
            .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
            .add(QStringLiteral("ID_TIP_DOC"), cboTpDocto_->currentData().toInt() == 1
                                                   ? QStringLiteral("1,201,202,203,262,341,342,361")
                                                   : QStringLiteral("12"))
            .add(QStringLiteral("ID_PES_CLI"), txtCliente_->id())
            .add(QStringLiteral("ID_ETB_ZALT"), filial == 0 ? QString() : QString::number(filial))
            .add(QStringLiteral("DT_VNC_DE"), txtDtVncDe_->text())
            .add(QStringLiteral("DT_VNC_ATE"), txtDtVncAte_->text())
            .add(QStringLiteral("DT_EMS_DE"), txtDtEmsDe_->text())
            .add(QStringLiteral("DT_EMS_ATE"), txtDtEmsAte_->text())
            .add(QStringLiteral("ID_PES_USU"), s.gCodUsuario)
            .serverName(s.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")))) return;
    // A refusal (a date the server could not read, a session that ended): the grid as it was;
    // a date is named as the user sees its box.
    if (!respostaComLinhas(ctx_, doc, caixasDasDatas(txtDtVncDe_, txtDtVncAte_, txtDtEmsDe_, txtDtEmsAte_)))
        return;
    // All rows are converted before the grid is cleared, so the grid only changes once the reply
    // has passed every check.
    std::vector<std::array<QString, kColunas>> linhas;
    for (const pugi::xml_node& r : doc.recordsetRows())
        linhas.push_back(linhaDaGrade(r));

    sprDados_->setRowCount(0);
    for (const auto& campos : linhas) {
        const int r = sprDados_->rowCount();
        sprDados_->insertRow(r);
        // The check column gets a tickable cell, and columns 1 onward get plain text cells.
        sprDados_->setItem(r, ColMarca, celulaMarca(QStringLiteral("Imprimir o documento")));
        for (int c = 1; c < kColunas; ++c)
            sprDados_->setItem(r, c, new QTableWidgetItem(campos[static_cast<std::size_t>(c)]));
        // Every column from 1 on has just been given an item, so the amount cell exists.
        sprDados_->item(r, ColValor)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    focaPrimeiraLinha(sprDados_);
}

void FrmPesqDupli::cmdImprimir_Click() {
    // The issuer first, on every click, before the ticks are looked at.
    ReplyDocument doc;
    if (!carregaDadosEmpresa(ctx_, doc)) return;
    const std::vector<pugi::xml_node> emitentes = doc.recordsetRows();
    // Without a data node or an issuer row, a status other than empty or "OK" is shown as sent;
    // otherwise a generic text says nothing was printed.
    if (!doc.selectSingleNode("xml/rs:data") || emitentes.empty()) {
        const QString status = doc.status();
        mensagem(status.isEmpty() || status == QLatin1String("OK")
                     ? QStringLiteral("Os dados do emitente não foram encontrados. Nada foi impresso.")
                     : status,
                 true);
        return;
    }
    // Only the first row of the reply is used as the issuer.
    const pugi::xml_node& e = emitentes.front();
    const EmitenteDuplicata emitente{attr(e, "DC_RAZ_SOC_ETB"), attr(e, "DC_LG"),     attr(e, "NR_LG"),
                                     attr(e, "NM_BRR"),         attr(e, "NM_MUN"),    attr(e, "SG_UF"),
                                     attr(e, "NM_UF"),          attr(e, "CD_CEP"),    attr(e, "CD_ICR_EST"),
                                     attr(e, "TELEFONE"),       attr(e, "FAX"),       attr(e, "EMAIL"),
                                     attr(e, "PES_JUR"),        attr(e, "NR_CGC_CPL")};

    std::vector<DocumentoDuplicata> documentos;
    // Documents are built from the grid's cell texts, so the amount is the formatted text shown
    // and not the raw reply value.
    for (int r = 0; r < sprDados_->rowCount(); ++r) {
        if (!marcada(r)) continue;
        const auto cel = [&](int c) {
            const QTableWidgetItem* item = sprDados_->item(r, c);
            return item ? item->text() : QString();
        };
        documentos.push_back({cel(ColVencimento), cel(ColEmissao), cel(ColNumero), cel(ColCliente),
                              cel(ColEndereco), cel(ColValor), cel(ColCep), cel(ColMunicipio), cel(ColUf),
                              cel(ColCnpjCpf), cel(ColInscricao), cel(ColTipoPessoa), cel(ColTipoDocto2),
                              cel(ColReferencia), cel(ColNotaFiscal), cel(ColEnderecoCobranca),
                              cel(ColMunicipioCobranca), cel(ColUfCobranca), cel(ColCepCobranca)});
    }
    if (documentos.empty()) {
        mensagem(QStringLiteral("Selecione um documento.     "));
        return;
    }
    // A document whose amount is out of range (shown so in the grid, or too large to be
    // written in words), is not a number, or whose amount in words would be cut, stops the
    // printout before it begins.
    for (const DocumentoDuplicata& d : documentos) {
        const OutOfRangeWatch faixa;
        const bool numero = Decimal::parseBrazilian(d.valor).has_value();
        // The amount in words is only checked once the text parses as a number.
        const bool cabe = numero && extensoPreenchido(d.valor, ehTipoDuplicata(d.tipoDocumento));
        QString problema;
        if (d.valor == kTextoForaDaFaixa || faixa.seen())
            problema = QStringLiteral(" está fora da faixa que o sistema consegue calcular");
        else if (!numero)
            problema = QStringLiteral(" não é um número");
        else if (!cabe)
            problema = QStringLiteral(" por extenso não cabe nas linhas do formulário");
        if (!problema.isEmpty()) {
            mensagem(QStringLiteral("O valor do documento nº ") + d.numero + problema +
                         QStringLiteral(". Nada foi impresso."),
                     true);
            return;
        }
    }

    // The context may hold no printer opener, which is treated the same as having no printer.
    std::unique_ptr<PageCanvas> canvas =
        ctx_.abreImpressoraPagina
            ? ctx_.abreImpressoraPagina(QStringLiteral("Duplicatas e Recibos"), Paper::A4)
            : nullptr;
    if (!canvas) {
        mensagem(QStringLiteral("Não há impressora disponível para imprimir os documentos."), true);
        return;
    }
    // A picture whose file went away since the activation draws nothing.
    const auto presente = [](const QString& caminho) {
        return QFileInfo::exists(caminho) ? caminho : QString();
    };
    // Triplicata when that option is ticked, plus the company code and the three picture paths,
    // each emptied if its file has gone.
    const OpcoesDuplicata opcoes{
        optTripl_->isChecked(), ctx_.sessao.gCodEmpresa, {presente(picLogo_), presente(picVert_), presente(picAss_)}};
    for (const DocumentoDuplicata& d : documentos) {
        // A failure to draw a page or to start the next one stops the run at that document.
        if (!imprimePaginaDuplicata(*canvas, emitente, d, opcoes) || !canvas->newPage()) {
            const QString motivo = canvas->error();
            canvas->end(); // releases the printer; a document that failed halfway is not sent
            mensagem(QStringLiteral("A impressão foi interrompida no documento nº ") + d.numero +
                         QStringLiteral(": ") + motivo,
                     true);
            return;
        }
    }
    // A failing end() still leaves the printer released, with the canvas's error text shown.
    if (!canvas->end()) {
        mensagem(QStringLiteral("A impressão não foi concluída: ") + canvas->error(), true);
        return;
    }
    // The success wording follows the last printed document's type only. Ticking a duplicata and
    // then a receipt gives the receipt message.
    const QString& ultimoTipo = documentos.back().tipoDocumento;
    if (ehTipoDuplicata(ultimoTipo))
        mensagem(
            (optDupl_->isChecked() ? QStringLiteral("Duplicata(s) ") : QStringLiteral("Triplicata(s) ")) +
            QStringLiteral(" impressa(s) com sucesso!     "));
    else
        mensagem(QStringLiteral("Recibo(s) impresso(s) com sucesso!     "));
}

} // namespace zalt
