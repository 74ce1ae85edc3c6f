/*
 * Searches the server for documents whose bank slips are to be printed, and prints the ones marked
 * in the grid. The constructor builds the filter boxes, the grid and the tab order. The branch and
 * portfolio combos are filled on the first show and again after the customer search. Pesquisar
 * needs an issue-from date, a due-until date and a chosen portfolio. It sends every filter in one
 * sel_boleto request and, on a reply with rows, refills the grid and documentos_ together, so grid
 * row i always matches documentos_[i]. Imprimir hands all rows, each with its mark, to
 * imprimeBoletos and then applies what comes back.
 */
#include "frmPesqBoleto.h"

#include "ControlesFinanceiro.h"
#include "ImpressaoBoleto.h"
#include "PesquisaClientes.h"
#include "platform/QtPlatform.h"
#include "printing/KeyFilters.h"
#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "shell/CaixaData.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Icones.h"
#include "shell/Grade.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zalt {

namespace {

// Caption of every information box shown through informa.
const QString kZAlt = QStringLiteral("ZAlt");

// Fourteen columns: the blank-headed mark column and thirteen data columns, which adicionaLinha
// fills in this same order at columns 1 to 13; the numbers are the widths handed to
// configuraGrade.
const std::vector<ColunaGrade> kColunas = {
    {" ", 2},           {"Filial", 4.12},       {"Vencimento", 9},        {"Tipo Documento", 14.25},
    {"Nº Documento", 10.37}, {"Cliente", 37.75}, {"Dt.de Emissão", 9.75}, {"Endereço", 41.6},
    {"Vlr.do Documento", 12.75}, {"CEP", 10.12}, {"Município", 32.25},   {"Estado", 6},
    {"CNPJ / CPF", 9.75}, {"I.E.", 14.5},
};

// The next-slip-number box: Enter moves on to the next control and, like every key outside the
// filter (digits, Backspace, comma), is dropped with a beep. The text stays as typed.
class CaixaNumeroBoleto : public QLineEdit {
public:
    CaixaNumeroBoleto(Contexto& ctx, QWidget* parent) : QLineEdit(parent), ctx_(ctx) {
        // QLineEdit itself refuses any character past the thirteenth.
        setMaxLength(13);
        installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, ctx_.beeper, this));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Returning without the base call keeps Enter away from QLineEdit, so returnPressed is
        // never emitted from this box.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            enviaTab(this);
            ctx_.beeper.beep();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    Contexto& ctx_;
};

// Builds one of the four filter date boxes; the width cap is a sample date's text width plus 16
// pixels of margin.
CaixaData* criaCaixaData(Contexto& ctx, QWidget* parent, const char* nome, const QString& acessivel) {
    auto* caixa = new CaixaData(ctx, parent);
    caixa->setObjectName(QLatin1String(nome));
    caixa->setAccessibleName(acessivel);
    // As wide as a date: "Até" and its box stay next to the "De" box.
    caixa->setMaximumWidth(caixa->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    return caixa;
}

// The buddy links the label to its box, so assistive tools read the label as the box's name.
QLabel* rotulo(QWidget* parent, const QString& texto, QWidget* buddy) {
    auto* l = new QLabel(texto, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

frmPesqBoleto::frmPesqBoleto(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmPesqBoleto"));
    setWindowTitle(QStringLiteral("Boleto Bancario"));
    setModal(true);

    auto* titulo = criaTitulo(this, QStringLiteral(" Pesquisa de Documentos"));

    txtDtEmsDe_ = criaCaixaData(ctx_, this, "txtDtEmsDe", QStringLiteral("Data Emissão De"));
    txtDtEmsAte_ = criaCaixaData(ctx_, this, "txtDtEmsAte", QStringLiteral("Data Emissão Até"));
    txtDtVncDe_ = criaCaixaData(ctx_, this, "txtDtVncDe", QStringLiteral("Data Vencto De"));
    txtDtVncAte_ = criaCaixaData(ctx_, this, "txtDtVncAte", QStringLiteral("Data Vencto Até"));

    cboCartCob_ = new QComboBox(this);
    cboCartCob_->setObjectName(QStringLiteral("cboCartCob"));
    cboCartCob_->setAccessibleName(QStringLiteral("Carteira Cobrança"));
    cboFilial_ = new QComboBox(this);
    cboFilial_->setObjectName(QStringLiteral("cboFilial"));
    cboFilial_->setAccessibleName(QStringLiteral("Filial"));
    txtCliente_ = new CaixaCliente(ctx_, QStringLiteral("frmPesqBoleto"), this);
    cmdPesqCli_ = criaBotaoFigura(this, QStringLiteral("cmdPesqCli"), QStyle::SP_FileDialogContentsView,
                                  QStringLiteral("Pesquisar o cliente"));

    chkIncCarteira_ = new QCheckBox(QStringLiteral("Inserir os Doctos abaixo na carteira selecionada"), this);
    chkIncCarteira_->setObjectName(QStringLiteral("chkInc_Carteira"));
    txtNrBolBanc_ = new CaixaNumeroBoleto(ctx_, this);
    txtNrBolBanc_->setObjectName(QStringLiteral("txtNr_Bol_Banc"));
    const QString legendaNumero = QStringLiteral(
        "Nr. do Próximo Boleto Bancário (sem o número da agência e sem o dígito verificador)");
    txtNrBolBanc_->setAccessibleName(legendaNumero);

    cmdPesquisar_ = criaBotaoFigura(this, QStringLiteral("cmdPesquisar"), QStyle::SP_FileDialogContentsView,
                                    QStringLiteral("Pesquisar os documentos"));
    cmdLimpar_ = criaBotaoFigura(this, QStringLiteral("cmdLimpar"), QStyle::SP_DialogResetButton,
                                 QStringLiteral("Limpar o cliente"));
    cmdImprimir_ = criaBotaoFigura(this, QStringLiteral("cmdImprimir"), iconeImprimir(),
                                   QStringLiteral("Imprimir os boletos dos documentos marcados"));
    cmdVoltar_ = criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));

    sprDados_ = new Grade(this);
    sprDados_->setObjectName(QStringLiteral("sprDados"));
    configuraGrade(sprDados_, kColunas);
    sprDados_->setAccessibleName(QStringLiteral("Documentos encontrados"));
    sprDados_->setMinimumSize(760, 240);
    // The mark column gets its own spacing, and criaMarcarTodos returns a button that takes a
    // place in the tab order below.
    espacoMarcaLinha(sprDados_, kColunaMarca);
    cmdMarcarTodos_ = criaMarcarTodos(sprDados_);

    auto* datas = new QGridLayout;
    datas->addWidget(new QLabel(QStringLiteral("Data Emissão:"), this), 0, 0);
    datas->addWidget(rotulo(this, QStringLiteral("De"), txtDtEmsDe_), 0, 1);
    datas->addWidget(txtDtEmsDe_, 0, 2);
    datas->addWidget(rotulo(this, QStringLiteral("Até"), txtDtEmsAte_), 0, 3);
    datas->addWidget(txtDtEmsAte_, 0, 4);
    datas->addWidget(new QLabel(QStringLiteral("Data Vencto:"), this), 1, 0);
    datas->addWidget(rotulo(this, QStringLiteral("De"), txtDtVncDe_), 1, 1);
    datas->addWidget(txtDtVncDe_, 1, 2);
    datas->addWidget(rotulo(this, QStringLiteral("Até"), txtDtVncAte_), 1, 3);
    datas->addWidget(txtDtVncAte_, 1, 4);
    datas->addWidget(rotulo(this, QStringLiteral("Carteira Cobrança"), cboCartCob_), 2, 0);
    datas->addWidget(cboCartCob_, 2, 1, 1, 5);
    datas->addWidget(rotulo(this, QStringLiteral("Filial"), cboFilial_), 3, 0);
    datas->addWidget(cboFilial_, 3, 1, 1, 5);
    datas->addWidget(rotulo(this, QStringLiteral("Cliente"), txtCliente_), 4, 0);
    auto* cliente = new QHBoxLayout;
    cliente->addWidget(txtCliente_, 1);
    cliente->addWidget(cmdPesqCli_);
    datas->addLayout(cliente, 4, 1, 1, 5);
    datas->setColumnStretch(5, 1); // the room left over goes to the combos and the customer box

    auto* numero = new QHBoxLayout;
    numero->addWidget(rotulo(this, legendaNumero, txtNrBolBanc_));
    numero->addWidget(txtNrBolBanc_);
    numero->addStretch();

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {cmdPesquisar_, cmdLimpar_, cmdImprimir_, cmdVoltar_})
        botoes->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(datas);
    layout->addWidget(chkIncCarteira_);
    layout->addLayout(numero);
    layout->addLayout(botoes);
    layout->addWidget(sprDados_, 1);

    // Focus runs from the issue-from date through the filters and buttons, then the mark-all
    // button, and ends at the grid; each pair is chained in turn, starting from the second entry.
    QWidget* ordem[] = {txtDtEmsDe_,  txtDtEmsAte_, txtDtVncDe_,     txtDtVncAte_,  cboCartCob_,   cboFilial_,
                        txtCliente_,  cmdPesqCli_,  chkIncCarteira_, txtNrBolBanc_, cmdPesquisar_, cmdLimpar_,
                        cmdImprimir_, cmdVoltar_,   cmdMarcarTodos_, sprDados_};
    for (std::size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    connect(chkIncCarteira_, &QCheckBox::clicked, this, &frmPesqBoleto::chkInc_Carteira_Click);
    connect(cmdPesqCli_, &QPushButton::clicked, this, &frmPesqBoleto::cmdPesqCli_Click);
    connect(cmdLimpar_, &QPushButton::clicked, this, &frmPesqBoleto::cmdLimpar_Click);
    connect(cmdPesquisar_, &QPushButton::clicked, this, &frmPesqBoleto::cmdPesquisar_Click);
    connect(cmdImprimir_, &QPushButton::clicked, this, &frmPesqBoleto::cmdImprimir_Click);
    connect(cmdVoltar_, &QPushButton::clicked, this, &frmPesqBoleto::cmdVoltar_Click);
    // A click on any column header goes to sprDados_HeaderClick with that column's index.
    connect(sprDados_->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmPesqBoleto::sprDados_HeaderClick);
    escPressiona(this, {cmdVoltar_});
}

frmPesqBoleto::~frmPesqBoleto() = default;

// The server requests run on the first show rather than in the constructor; carregado_ keeps any
// later show event from reloading the combos and moving focus back to the first date.
void frmPesqBoleto::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (carregado_) return;
    carregado_ = true;
    sincronizaGeometria(this);
    Carrega_CboFilial();
    Carrega_Cart_Cobranca();
    txtDtEmsDe_->setFocus();
}

// Branches come from sel_filiais for this company and user, after a "<-TODAS->" entry; the text
// shown is SG_FIL and the item data is ID_ETB_ZALT, which cmdPesquisar_Click later sends.
void frmPesqBoleto::Carrega_CboFilial() {
    const DadosSessao& s = ctx_.sessao;
    carregaCombo(ctx_, cboFilial_,
                 ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_filiais"))
                     .add(QStringLiteral("ID_EMP_ZALT"), s.gCodEmpresa)
                     .add(QStringLiteral("UserCode"), s.gCodUsuario)
                     .serverName(s.gServerName),
                 QStringLiteral("<-TODAS->"), "SG_FIL", "ID_ETB_ZALT");
}

// Portfolios are filtered by company only; the "--------" entry takes index 0, which
// cmdPesquisar_Click refuses and cmdImprimir_Click turns into portfolio id 0.
void frmPesqBoleto::Carrega_Cart_Cobranca() {
    const DadosSessao& s = ctx_.sessao;
    carregaCombo(ctx_, cboCartCob_,
                 ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_carteira"))
                     .add(QStringLiteral("ID_EMP_ZALT"), s.gCodEmpresa)
                     .serverName(s.gServerName),
                 QStringLiteral("--------"), "DC_CRT_COB", "ID_CRT_COB");
}

void frmPesqBoleto::informa(const QString& texto) {
    ctx_.boxes.show(texto, kZAlt, MsgIcon::Information);
}

void frmPesqBoleto::chkInc_Carteira_Click() {
    // The clicked signal follows the user's click, and isChecked already holds the new state:
    // checking the box explains it, unchecking it says nothing.
    if (!chkIncCarteira_->isChecked()) return;
    informa(QStringLiteral("Esta opção só deverá ser selecionada quando se deseja incluir, no momento da impressão do "
                           "boleto, um documento que esteja sem carteira de cobrança associada. A carteira a ser "
                           "associada é a selecionada no combo acima.      "));
}

void frmPesqBoleto::cmdPesqCli_Click() {
    PesquisaClientes::doContexto(ctx_).mostra();
    // Back from the customer search the window is active again: the combos are loaded anew,
    // each keeping the portfolio and the branch the user had chosen.
    Carrega_CboFilial();
    Carrega_Cart_Cobranca();
}

// Only the customer is cleared; the dates, combos, grid and mark state stay as they were.
void frmPesqBoleto::cmdLimpar_Click() {
    txtCliente_->limpa();
}

void frmPesqBoleto::cmdVoltar_Click() {
    close();
}

// The mark is read from the grid cell itself; documentos_ holds no mark.
bool frmPesqBoleto::marcada(int linha) const {
    return linhaMarcada(sprDados_, linha);
}

void frmPesqBoleto::marca(int linha, bool sim) {
    marcaLinha(sprDados_, linha, sim);
}

void frmPesqBoleto::sprDados_HeaderClick(int coluna) {
    marcaTodasPelaUltima(sprDados_, coluna);
}

// Appends at the end of the grid and of documentos_ in the same step; this pairing is what lets a
// row index find its document.
void frmPesqBoleto::adicionaLinha(const DocumentoBoleto& d) {
    const int linha = sprDados_->rowCount();
    sprDados_->insertRow(linha);
    sprDados_->setItem(linha, kColunaMarca, celulaMarca(QStringLiteral("Imprimir o boleto")));
    const QString textos[] = {d.filial,   d.vencimento, d.tipoDocumento,  d.numeroDocumento, d.cliente,
                              d.emissao,  d.endereco,   valorBoleto(d.valor), d.cep,         d.municipio,
                              d.uf,       d.cnpjCpf,    d.inscricao};
    for (int c = 0; c < static_cast<int>(std::size(textos)); ++c) {
        auto* item = new QTableWidgetItem(textos[c]);
        // No ItemIsEditable flag, so the data cells can be selected but never edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        sprDados_->setItem(linha, c + 1, item);
    }
    documentos_.push_back(d);
}

void frmPesqBoleto::cmdPesquisar_Click() {
    // The checks run in this order, and each failure focuses its own box; the issue-until and
    // due-from dates may be left empty.
    if (txtDtEmsDe_->text().isEmpty()) {
        informa(QStringLiteral("Data Emissão De é Obrigatório.     "));
        txtDtEmsDe_->setFocus();
        return;
    }
    if (txtDtVncAte_->text().isEmpty()) {
        informa(QStringLiteral("Data de Vencimento Obrigatória.     "));
        txtDtVncAte_->setFocus();
        return;
    }
    // Index 0 is the "--------" entry, and -1 means the combo is empty, so both count as no
    // portfolio.
    if (cboCartCob_->currentIndex() <= 0) {
        informa(QStringLiteral("Carteira Cobrança é um campo obrigatório.     "));
        cboCartCob_->setFocus();
        return;
    }
    const DadosSessao& s = ctx_.sessao;
    // An id of 0 becomes an empty parameter rather than "0"; for example a branch whose data is 12
    // sends "12", while an entry whose data reads as 0 sends an empty ID_ETB_ZALT.
    auto datum = [](const QComboBox* combo) {
        const qint64 id = combo->currentData().toLongLong();
        return id == 0 ? QString() : QString::number(id);
    };
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_boleto"))
                               .add(QStringLiteral("ID_EMP_ZALT"), s.gCodEmpresa)
                               .add(QStringLiteral("ID_PES_CLI"), txtCliente_->id())
                               .add(QStringLiteral("ID_ETB_ZALT"), datum(cboFilial_))
                               .add(QStringLiteral("ID_CRT_COB"), datum(cboCartCob_))
                               .add(QStringLiteral("DT_VNC_DE"), txtDtVncDe_->text())
                               .add(QStringLiteral("DT_VNC_ATE"), txtDtVncAte_->text())
                               .add(QStringLiteral("DT_EMS_DE"), txtDtEmsDe_->text())
                               .add(QStringLiteral("DT_EMS_ATE"), txtDtEmsAte_->text())
                               .add(QStringLiteral("ID_PES_USU"), s.gCodUsuario)
                               .add(QStringLiteral("IC_INC_CAR"), chkIncCarteira_->isChecked() ? QStringLiteral("S")
                                                                                              : QStringLiteral("N"))
                               .serverName(s.gServerName);
    ReplyDocument doc;
    {
        // The busy cursor lasts only for the request, so it is restored before any message
        // appears; when CarregaXML fails, the grid keeps its earlier rows.
        BusyCursor ocupado;
        if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")))) return;
    }
    // A refusal (a date the server could not read, a session that ended) is not "no document":
    // its text, a date named as the user sees its box, and the grid as it was.
    if (!respostaComLinhas(ctx_, doc, caixasDasDatas(txtDtVncDe_, txtDtVncAte_, txtDtEmsDe_, txtDtEmsAte_)))
        return;
    // The old results are dropped only once the reply has passed the checks above, and both
    // containers are emptied together to keep rows and documents paired.
    sprDados_->setRowCount(0);
    documentos_.clear();
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    const int n = static_cast<int>(doc.recordsetRows().size());
    // With no rows, the grid stays empty and the user sees an exclamation box.
    if (n == 0) {
        ctx_.boxes.show(QStringLiteral("Não foi encontrado nenhum documento para esta pesquisa. "), {},
                        MsgIcon::Exclamation);
        return;
    }
    // Each document is read by its row index under the rs:data node, so grid order follows the
    // reply's order.
    for (int i = 0; i < n; ++i)
        adicionaLinha(leDocumentoBoleto(dados, i));
    focaPrimeiraLinha(sprDados_);
}

void frmPesqBoleto::cmdImprimir_Click() {
    std::vector<LinhaBoleto> linhas;
    // All rows are passed, marked or not, with row i read through documento(i).
    for (int i = 0; i < sprDados_->rowCount(); ++i)
        linhas.push_back(LinhaBoleto{documento(i), marcada(i)});
    // Nothing is checked here: a missing portfolio goes as id 0 and the number box as typed, and
    // imprimeBoletos decides and reports through its focus result.
    const PedidoBoletos pedido{cboCartCob_->currentIndex() <= 0 ? 0 : cboCartCob_->currentData().toLongLong(),
                               txtNrBolBanc_->text(), chkIncCarteira_->isChecked()};
    const ResultadoBoletos r = imprimeBoletos(ctx_, pedido, linhas);
    // Printed rows lose their mark, so the next Imprimir does not pass them as marked again.
    for (int linha : r.impressas)
        marca(linha, false);
    // The number box is emptied only when imprimeBoletos asks for it; otherwise it keeps its text.
    if (r.esvaziaNumero) txtNrBolBanc_->clear();
    if (r.foco == ResultadoBoletos::Foco::Carteira) cboCartCob_->setFocus();
    if (r.foco == ResultadoBoletos::Foco::Numero) txtNrBolBanc_->setFocus();
}

} // namespace zalt
