#include "FrmOFT.h"
#include "ImpressaoNF.h"
#include "ImprimeOrdemFaturamento.h"
#include "frmManutDetOFT.h"
#include "platform/QtPlatform.h"
#include "printing/Decimal.h"
#include "server/ReplyDocument.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Grade.h"
#include "shell/Icones.h"
#include "shell/MDIMenu.h"
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace zalt {

const QString FrmOFT::kSelecioneOrdem = QStringLiteral("Selecione a ordem de faturamento.     ");

namespace {

const QString kOK = QStringLiteral("OK");
const QString kAviso = QStringLiteral("Aviso");

struct Coluna {
    const char* cabecalho;
    double largura; // in characters of the grid's font; 0: hidden
    const char* campo;
    bool numero; // formatted with the quantity mask
};

const Coluna kColunasOFT[FrmOFT::kColunas] = {
    {"Ord. Fat.", 7.5, "ID_ORD_FAT", false},
    {"Cliente", 31, "NM_PES_CPL", false},
    {"Estabelecimento", 16.12, "NM_RDU", false},
    {"Tipo de NF", 17, "DC_TIP_NF", false},
    {"Dt. Emissão", 8.12, "DT_GER_OFT", false},
    {"Ord. Carga", 7.62, "ID_ORD_CRG", false},
    {"Transportadora", 40.85, "TRANSPORTADORA", false},
    {"Motorista", 16.5, "NM_PES_MOT", false},
    {"", 0, "DC_OBS", false},
    {"", 0, "QT_ESP", true},
    {"", 0, "PESO_BRU", true},
    {"", 0, "PESO_LIQ", true},
};

// The number at the start of a reply field, read with a decimal point; reading stops at the
// first character that does not belong to it. A text without a number reads as 0.
Decimal numeroInicial(const QString& texto) {
    static const QRegularExpression inicio(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d+)?|\\.\\d+)"));
    const QRegularExpressionMatch m = inicio.match(texto);
    if (!m.hasMatch()) return Decimal();
    return Decimal::parsePoint(m.captured(0)).value_or(Decimal());
}

QString textoDoCampo(const pugi::xml_node& registro, const Coluna& coluna) {
    const pugi::xml_attribute atributo = registro.attribute(coluna.campo);
    if (!coluna.numero) return QString::fromUtf8(atributo.value());
    // A missing field shows zero, never a value of another order.
    if (!atributo) return QStringLiteral("0,000");
    return formatMask(numeroInicial(QString::fromUtf8(atributo.value())), kMascaraQuantidade);
}

// First attribute of the element's child element at that position; null when missing.
QString primeiroAtributoDoFilho(const pugi::xml_node& elemento, std::size_t filho) {
    const std::vector<pugi::xml_node> filhos = elementChildren(elemento);
    if (filho >= filhos.size() || !filhos[filho].first_attribute()) return {};
    return QString::fromUtf8(filhos[filho].first_attribute().value());
}

QString descricaoNF(const QString& nf, const QString& serie) {
    return QStringLiteral("A Nota Fiscal nº ") + nf + QStringLiteral(", série ") + serie +
           QStringLiteral(", foi gerada");
}

} // namespace

// An action of the window is running: the timer does not reload, and the buttons take no
// click (a handler's boxes and dialogs run nested event loops). A reload alone leaves the
// buttons as they are: while its request waits, the windows take no input.
class FrmOFT::Ocupado {
public:
    explicit Ocupado(FrmOFT& janela, bool desligaBotoes = true) : janela_(janela) {
        ++janela_.ocupado_;
        if (desligaBotoes) botoes_.emplace(&janela, std::initializer_list<QWidget*>{janela.botoes_});
    }
    ~Ocupado() { --janela_.ocupado_; }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

private:
    FrmOFT& janela_;
    std::optional<ControlesDesligados> botoes_;
};

FrmOFT::FrmOFT(Contexto& ctx, MDIMenu& menu, QWidget* parent) : QWidget(parent), ctx_(ctx), menu_(menu) {
    setObjectName(QStringLiteral("FrmOFT"));
    setWindowTitle(QStringLiteral("Faturamento"));

    frmDados_ = new QGroupBox(QStringLiteral(" Ordens de Faturamento prontas para gerar Nota Fiscal "), this);
    frmDados_->setObjectName(QStringLiteral("FrmDados"));

    sprDados_ = new Grade(frmDados_);
    sprDados_->setObjectName(QStringLiteral("sprDados"));
    sprDados_->setAccessibleName(QStringLiteral("Ordens de Faturamento"));
    std::vector<ColunaGrade> colunas;
    for (const Coluna& coluna : kColunasOFT) // width 0: carries what the detail dialog shows
        colunas.push_back({QString::fromUtf8(coluna.cabecalho), coluna.largura});
    configuraGrade(sprDados_, colunas);
    connect(sprDados_, &QTableWidget::currentCellChanged, this, [this](int linha) {
        if (preenchendo_ || linha < 0) return;
        ordemEscolhida_ = sprDados_->item(linha, 0) ? sprDados_->item(linha, 0)->text() : QString();
    });
    auto* quadro = new QVBoxLayout(frmDados_);
    quadro->addWidget(sprDados_);

    botoes_ = new QWidget(this);
    botoes_->setObjectName(QStringLiteral("Botoes"));
    cmdSelecionar_ = criaBotaoFigura(botoes_, QStringLiteral("cmdSelecionar"), QStyle::SP_DialogApplyButton,
                                     QStringLiteral("Gerar Nota Fiscal"));
    cmdAtualizar_ = criaBotaoFigura(botoes_, QStringLiteral("CmdAtualizar"), QStyle::SP_BrowserReload,
                                    QStringLiteral("Atualizar a lista"));
    cmdCanOft_ = criaBotaoFigura(botoes_, QStringLiteral("CmdCanOft"), iconeCancelarDocumento(),
                                 QStringLiteral("Cancelar a Ordem de Faturamento"));
    cmdImprimirOF_ = criaBotaoFigura(botoes_, QStringLiteral("cmdImprimirOF"), iconeImprimir(),
                                     QStringLiteral("Imprimir a Ordem de Faturamento"));
    cmdDetOFT_ = criaBotaoFigura(botoes_, QStringLiteral("cmdDetOFT"), QStyle::SP_FileDialogDetailedView,
                                 QStringLiteral("Alterar os dados da Ordem de Faturamento"));
    cmdFechar_ = criaBotaoFigura(botoes_, QStringLiteral("CmdFechar"), QStyle::SP_DialogCloseButton,
                                 QStringLiteral("Fechar"));
    auto* linhaBotoes = new QHBoxLayout(botoes_);
    linhaBotoes->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {cmdSelecionar_, cmdAtualizar_, cmdCanOft_, cmdImprimirOF_, cmdDetOFT_, cmdFechar_})
        linhaBotoes->addWidget(b);
    linhaBotoes->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frmDados_, 1);
    layout->addWidget(botoes_);
    resize(1000, 420);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(kIntervaloTimer);
    connect(timer_, &QTimer::timeout, this, &FrmOFT::Timer_Timer);

    connect(cmdSelecionar_, &QPushButton::clicked, this, &FrmOFT::cmdSelecionar_Click);
    connect(cmdAtualizar_, &QPushButton::clicked, this, &FrmOFT::CmdAtualizar_Click);
    connect(cmdCanOft_, &QPushButton::clicked, this, &FrmOFT::CmdCanOft_Click);
    connect(cmdImprimirOF_, &QPushButton::clicked, this, &FrmOFT::cmdImprimirOF_Click);
    connect(cmdDetOFT_, &QPushButton::clicked, this, &FrmOFT::cmdDetOFT_Click);
    connect(cmdFechar_, &QPushButton::clicked, this, &FrmOFT::CmdFechar_Click);
    escPressiona(this, {cmdFechar_});
}

FrmOFT::~FrmOFT() = default;

FrmOFT* FrmOFT::abre(MDIMenu& menu) {
    auto* janela = new FrmOFT(menu.contexto(), menu);
    // No close box, no system menu: CmdFechar is the way out.
    QMdiSubWindow* sub =
        menu.mdiArea()->addSubWindow(janela, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(QStringLiteral("FrmOFTSubjanela"));
    janela->subjanela_ = sub;
    // The window takes the main window's working area and follows it when the user enlarges,
    // maximises or shrinks the main window: the grid gets the room.
    menu.mdiArea()->viewport()->installEventFilter(janela);
    janela->ocupaArea();
    connect(menu.mdiArea(), &QMdiArea::subWindowActivated, janela, [janela](QMdiSubWindow* ativa) {
        if (ativa && ativa == janela->subjanela_) janela->centra();
    });
    sub->show();
    janela->Form_Load();
    return janela;
}

void FrmOFT::Form_Load() {
    BusyCursor ocupado;
    menu_.DesabilitaMenusNF();
    centra();
    timer_->start();
    loadSpread();
}

void FrmOFT::ocupaArea() {
    if (!subjanela_ || !menu_.mdiArea()) return;
    subjanela_->resize(menu_.mdiArea()->viewport()->size().expandedTo(subjanela_->minimumSizeHint()));
    centra();
}

bool FrmOFT::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && menu_.mdiArea() && watched == menu_.mdiArea()->viewport())
        ocupaArea();
    return QWidget::eventFilter(watched, event);
}

void FrmOFT::centra() {
    QWidget* moldura = subjanela_ ? static_cast<QWidget*>(subjanela_.data()) : this;
    const int largura = menu_.mdiArea() ? menu_.mdiArea()->width() : menu_.width();
    if (moldura->isWindow()) return; // outside the main window there is nothing to centre on
    moldura->move((largura - moldura->width()) / 2, 0);
}

void FrmOFT::closeEvent(QCloseEvent* event) {
    if (fechando_) {
        event->accept();
        return;
    }
    event->ignore(); // only CmdFechar closes the window
}

void FrmOFT::CmdFechar_Click() {
    if (ocupado()) return;
    menu_.HabilitaMenusNF();
    timer_->stop();
    fechando_ = true;
    if (subjanela_)
        subjanela_->close();
    else
        close();
}

void FrmOFT::Timer_Timer() {
    // No reload under an action of the window, any modal box or a request of any window
    // waiting for the server: the grid stays as the running action found it.
    if (ocupado() || QApplication::activeModalWidget() || ctx_.gateway.busy()) return;
    loadSpread();
}

void FrmOFT::CmdAtualizar_Click() {
    if (ocupado()) return;
    loadSpread();
}

QString FrmOFT::ordemAtiva() const {
    const int linha = sprDados_->currentRow();
    if (linha < 0 || linha >= sprDados_->rowCount() || !sprDados_->item(linha, 0)) return {};
    return sprDados_->item(linha, 0)->text();
}

QStringList FrmOFT::celulasAtivas() const {
    QStringList celulas;
    const int linha = sprDados_->currentRow();
    for (int c = 0; c < kColunas; ++c) {
        const QTableWidgetItem* item = linha >= 0 ? sprDados_->item(linha, c) : nullptr;
        celulas << (item ? item->text() : QString());
    }
    return celulas;
}

void FrmOFT::selecioneOrdem() {
    ctx_.boxes.show(kSelecioneOrdem, kAviso, MsgIcon::Exclamation);
}

// --- The list ------------------------------------------------------------------------------

void FrmOFT::loadSpread() {
    Ocupado ocupado(*this, false);
    preenchendo_ = true;
    sprDados_->setRowCount(0); // a failed request leaves the grid empty

    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_ordem_fatu"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(ctx_.sessao.gIdEstabelecimento))
                               .serverName(ctx_.sessao.gServerName);
    ReplyDocument doc;
    const bool carregado = ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0006")));
    if (carregado && (doc.isEmpty() || !doc.selectSingleNode("xml/rs:data"))) {
        preenchendo_ = false;
        ctx_.boxes.show(QStringLiteral("Houve um problema na transferência das Ordens de Faturamento."), {},
                        MsgIcon::Exclamation);
        return;
    }
    const std::vector<pugi::xml_node> registros =
        carregado ? doc.recordsetRows() : std::vector<pugi::xml_node>{};
    sprDados_->setRowCount(int(registros.size()));
    int linhaEscolhida = -1;
    for (int linha = 0; linha < int(registros.size()); ++linha) {
        preencheLinha(linha, registros[linha]);
        if (linhaEscolhida < 0 && !ordemEscolhida_.isNull() &&
            sprDados_->item(linha, 0)->text() == ordemEscolhida_)
            linhaEscolhida = linha;
    }
    // Until an order has been current, the first row is: a list that arrives after an empty
    // or failed first load is usable at once, as a list loaded on opening is.
    if (ordemEscolhida_.isNull() && !registros.empty()) {
        linhaEscolhida = 0;
        ordemEscolhida_ = sprDados_->item(0, 0)->text();
    }
    if (linhaEscolhida >= 0) {
        sprDados_->setCurrentCell(linhaEscolhida, 0);
    } else {
        sprDados_->setCurrentCell(-1, -1);
        sprDados_->clearSelection();
    }
    preenchendo_ = false;
    sprDados_->viewport()->update();
}

void FrmOFT::preencheLinha(int linha, const pugi::xml_node& registro) {
    for (int c = 0; c < kColunas; ++c)
        sprDados_->setItem(linha, c, new QTableWidgetItem(textoDoCampo(registro, kColunasOFT[c])));
}

// --- Order checks --------------------------------------------------------------------------

bool FrmOFT::Seleciona_Obs_Vnd_X_Ord(const QString& ordem) {
    return verificaOrdem(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), ordem, false);
}

bool FrmOFT::Seleciona_Obs_Ord_X_Est(const QString& ordem) {
    return verificaOrdem(QStringLiteral("Seleciona_Obs_Ord_X_Est"), ordem, true);
}

bool FrmOFT::verificaOrdem(const QString& comando, const QString& ordem, bool estoque) {
    Ocupado ocupado(*this);
    const QString problema =
        QStringLiteral("Houve um problema para selecionar as mensagens de observação da(s) venda(s). ");
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), comando)
                               .add(QStringLiteral("Id_Etb_Zalt"), qint64(ctx_.sessao.gIdEstabelecimento))
                               .add(QStringLiteral("Id_Ord_Fat"), ordem)
                               .serverName(ctx_.sessao.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0004")))) {
        // Without this order's text the check cannot pass: no earlier text stands in for it.
        ctx_.boxes.show(
            QStringLiteral("Aconteceu um erro na busca da observação da(s) venda(s). Cancele esta "
                           "tela e tente novamente."),
            kAviso, MsgIcon::Exclamation);
        return false;
    }
    if (doc.isEmpty()) {
        ctx_.boxes.show(problema, {}, MsgIcon::Exclamation);
        return false;
    }
    if (doc.status() != kOK) {
        ctx_.boxes.show(doc.status(), {}, MsgIcon::Exclamation);
        return false;
    }
    const std::vector<pugi::xml_node> filhos = elementChildren(doc.node(1));
    const pugi::xml_attribute observacao =
        filhos.empty() ? pugi::xml_attribute() : filhos.front().attribute("OBSERVACAO");
    if (!observacao) {
        // An "OK" without the observation says nothing about the order: the check fails.
        ctx_.boxes.show(problema, {}, MsgIcon::Exclamation);
        return false;
    }
    alerta_.gMensagemAlerta = QString::fromUtf8(observacao.value());
    alerta_.gRespostaAlerta = QStringLiteral("N");
    if (alerta_.gMensagemAlerta.isEmpty()) return true;

    frmMensagemAlerta dialogo(alerta_, this);
    if (estoque) dialogo.aparenciaAviso();
    dialogo.exec();
    return !estoque && alerta_.gRespostaAlerta == QLatin1String("S");
}

// --- NF generation -------------------------------------------------------------------------

void FrmOFT::cmdSelecionar_Click() {
    if (ocupado()) return;
    Ocupado ocupado(*this);
    timer_->stop();
    const QString ordem = ordemAtiva();
    if (ordem.isNull()) {
        selecioneOrdem();
        return;
    }
    if (!Seleciona_Obs_Vnd_X_Ord(ordem)) return;
    if (!Seleciona_Obs_Ord_X_Est(ordem)) return;
    if (!geraNotaFiscal(ordem)) return;
    loadSpread();
    timer_->start();
}

bool FrmOFT::geraNotaFiscal(const QString& ordem) {
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("COMANDO"), QStringLiteral("SP_GERA_NF"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .add(QStringLiteral("ID_ORD_FAT"), ordem)
                               .add(QStringLiteral("ID_PES"), s.gCodUsuario)
                               .serverName(s.gServerName);
    ReplyDocument geracao;
    if (!ctx_.gateway.CarregaXML(url, geracao, falhaInternet(QStringLiteral("0004")))) {
        ctx_.boxes.show(
            QStringLiteral("Favor verificar se a Nota Fiscal foi gerada. Caso tenha sido gerada, utilize "
                           "a tela de Reimpressão de Nota Fiscal. "),
            kAviso, MsgIcon::Exclamation);
        return true;
    }
    if (geracao.isEmpty()) {
        ctx_.boxes.show(QStringLiteral("Houve um problema para gerar a Nota Fiscal. "), {},
                        MsgIcon::Exclamation);
        return false;
    }
    if (geracao.status() != kOK) {
        ctx_.boxes.show(geracao.status(), {}, MsgIcon::Exclamation);
        return false;
    }
    const QString nf = primeiroAtributoDoFilho(geracao.node(1), 0);
    const QString serie = primeiroAtributoDoFilho(geracao.node(1), 1);
    if (nf.isEmpty() || serie.isEmpty()) {
        // The server generated the NF but did not say which: nothing can be fetched to print.
        ctx_.boxes.show(
            QStringLiteral("A Nota Fiscal foi gerada, mas a resposta do servidor não informou o número "
                           "e a série da Nota Fiscal. Utilize a tela de Reimpressão de Nota Fiscal. "),
            kAviso, MsgIcon::Exclamation);
        return true;
    }
    imprimeNotaGerada(nf, serie);
    return true;
}

void FrmOFT::imprimeNotaGerada(const QString& nf, const QString& serie) {
    const DadosSessao& s = ctx_.sessao;
    const QString naoImpressa =
        descricaoNF(nf, serie) +
        QStringLiteral(
            " e não foi impressa. Ela pode ser impressa pela tela de Reimpressão de Nota Fiscal. ");
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_gera_nf"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .add(QStringLiteral("ID_NF_TORVO"), nf)
                               .add(QStringLiteral("CD_SER_NF"), serie)
                               .serverName(s.gServerName);
    ReplyDocument dados;
    if (!ctx_.gateway.CarregaXML(url, dados, falhaInternet(QStringLiteral("0005")))) {
        ctx_.boxes.show(QStringLiteral("Houve um problema na transferência dos dados da Nota Fiscal nº ") +
                            nf + QStringLiteral(". Utilize a tela de Reimpressão de Nota Fiscal."),
                        kAviso, MsgIcon::Exclamation);
        ctx_.boxes.show(naoImpressa, kAviso, MsgIcon::Information);
        return;
    }
    if (dados.isEmpty() || dados.status() != kOK) {
        ctx_.boxes.show(
            dados.isEmpty()
                ? QStringLiteral("Houve um problema na transferência dos dados da Nota Fiscal nº ") + nf +
                      QStringLiteral(". ")
                : dados.status(),
            {}, MsgIcon::Exclamation);
        ctx_.boxes.show(naoImpressa, kAviso, MsgIcon::Information);
        return;
    }

    const ResultadoImpressaoNF impressao = imprimeNFDaSessao(ctx_, TabelaLayoutNF::Geracao, dados, nf);
    using Estado = ResultadoImpressaoNF::Estado;
    QString aviso;
    switch (impressao.estado) {
    case Estado::Impressa:
        return;
    case Estado::SemLayout:
        aviso =
            descricaoNF(nf, serie) + QStringLiteral(". Não há layout de impressão de Nota Fiscal para esta "
                                                    "empresa e estabelecimento: ela não foi impressa. ");
        break;
    case Estado::Falhou:
        aviso = descricaoNF(nf, serie) + QStringLiteral(", mas a impressão falhou: ") + impressao.motivo +
                QStringLiteral(" Ela pode ser impressa pela tela de Reimpressão de Nota Fiscal. ");
        break;
    }
    ctx_.boxes.show(aviso, kAviso, MsgIcon::Information);
}

// --- Order actions -------------------------------------------------------------------------

void FrmOFT::CmdCanOft_Click() {
    if (ocupado()) return;
    Ocupado ocupado(*this);
    const QString ordem = ordemAtiva();
    if (ordem.isNull()) {
        selecioneOrdem();
        return;
    }
    const int linha = sprDados_->currentRow();
    const QString ordemCarga = sprDados_->item(linha, 5) ? sprDados_->item(linha, 5)->text() : QString();
    if (ctx_.boxes.show(QStringLiteral("Confirma o cancelamento da Ordem de Faturamento nº ") + ordem +
                            QStringLiteral(" ?     "),
                        kAviso, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;

    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sp_can_oft"))
                               .add(QStringLiteral("id_etb_zalt"), qint64(ctx_.sessao.gIdEstabelecimento))
                               .add(QStringLiteral("id_ord_fat"), ordem)
                               .add(QStringLiteral("id_ord_crg"), ordemCarga)
                               .serverName(ctx_.sessao.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0003")))) {
        ctx_.boxes.show(QStringLiteral("Favor verificar se a Ordem de Faturamento nº ") + ordem +
                            QStringLiteral(" foi cancelada. "),
                        kAviso, MsgIcon::Exclamation);
        return;
    }
    if (doc.isEmpty()) {
        ctx_.boxes.show(QStringLiteral("Houve um problema no Cancelamento da Ordem de Faturamento nº ") +
                            ordem + QStringLiteral(". "),
                        {}, MsgIcon::Exclamation);
        return;
    }
    if (doc.status() != kOK) {
        ctx_.boxes.show(doc.status(), {}, MsgIcon::Exclamation);
        return;
    }
    ctx_.boxes.show(QStringLiteral("Ordem de Faturamento cancelada.      "), QStringLiteral("Aviso "),
                    MsgIcon::Information);
    loadSpread();
}

void FrmOFT::cmdImprimirOF_Click() {
    if (ocupado()) return;
    Ocupado ocupado(*this);
    const QString ordem = ordemAtiva();
    if (ordem.isNull()) {
        selecioneOrdem();
        return;
    }
    if (!Seleciona_Obs_Vnd_X_Ord(ordem)) return;
    imprimeOrdemFaturamento(ctx_, ordem, this);
}

void FrmOFT::cmdDetOFT_Click() {
    if (ocupado()) return;
    Ocupado ocupado(*this);
    const QString ordem = ordemAtiva();
    if (ordem.isNull()) {
        selecioneOrdem();
        return;
    }
    // The dialog shows the order current when the button was pressed, whatever happens to
    // the grid meanwhile.
    const QStringList linha = celulasAtivas();
    if (!Seleciona_Obs_Vnd_X_Ord(ordem)) return;
    frmManutDetOFT detalhe(
        ctx_, linha,
        [this] {
            loadSpread();
            timer_->start();
        },
        this);
    detalhe.exec();
}

} // namespace zalt
