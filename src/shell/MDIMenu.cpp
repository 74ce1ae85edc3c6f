#include "MDIMenu.h"
#include "Contexto.h"
#include "Controles.h"
#include "FrmLogon.h"
#include "TabelaImpressoras.h"
#include "VerificaDireitoAcesso.h"
#include "frmAjuda.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

namespace zalt {

const QString MDIMenu::kVersao = QStringLiteral("07/01/2009");
const QString MDIMenu::kLegendaInicial = QStringLiteral("ZALT - Ondavia");

QString MDIMenu::legenda() {
    return QStringLiteral("ZALT EMISSÕES - Ondavia - Versão de ") + kVersao +
           QStringLiteral(" - Release 17 - G");
}

namespace {

QLabel* criaPainel(QWidget* parent, const QString& nome) {
    auto* painel = new QLabel(parent);
    painel->setObjectName(nome);
    painel->setTextFormat(Qt::PlainText); // the branch name comes from the server
    painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    painel->setMinimumWidth(120);
    return painel;
}

// Windows whose activation is no move away from the main window: message boxes (they
// belong to the window that shows them), menus and tooltips.
bool janelaDoPrograma(QWidget* w) {
    if (!w->isWindow() || qobject_cast<QMessageBox*>(w)) return false;
    const Qt::WindowType tipo = w->windowType();
    return tipo != Qt::Popup && tipo != Qt::ToolTip && tipo != Qt::SplashScreen;
}

// The frame of a child window of the main window, for screen readers: named by the window's own
// accessible name, which a window whose caption is blank carries (Qt names such a frame by its
// caption alone, so it would be read as " "); else by its caption.
class SubjanelaAcessivel : public QAccessibleWidget {
public:
    explicit SubjanelaAcessivel(QMdiSubWindow* sub) : QAccessibleWidget(sub, QAccessible::Window) {}

    QString text(QAccessible::Text tipo) const override {
        const auto* sub = static_cast<const QMdiSubWindow*>(widget());
        if (tipo != QAccessible::Name) return QAccessibleWidget::text(tipo);
        if (sub->widget() && !sub->widget()->accessibleName().isEmpty())
            return sub->widget()->accessibleName();
        return QString(sub->windowTitle()).remove(QStringLiteral("[*]"));
    }
};

QAccessibleInterface* fabricaSubjanela(const QString& classe, QObject* objeto) {
    auto* sub = qobject_cast<QMdiSubWindow*>(objeto);
    if (classe != QLatin1String("QMdiSubWindow") || !sub) return nullptr;
    return new SubjanelaAcessivel(sub);
}

} // namespace

MDIMenu::MDIMenu(Contexto& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("MDIMenu"));
    setWindowTitle(kLegendaInicial);
    resize(900, 620);

    // Once for the program: the frames of the child windows named for screen readers.
    static const bool subjanelasNomeadas = [] {
        QAccessible::installFactory(fabricaSubjanela);
        return true;
    }();
    Q_UNUSED(subjanelasNomeadas)
    nomeiaCombosPeloRotulo();
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(mdiArea_);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    painel1_ = criaPainel(statusBar(), QStringLiteral("Panel1"));
    painel2_ = criaPainel(statusBar(), QStringLiteral("Panel2"));
    statusBar()->addWidget(painel1_, 3);
    statusBar()->addWidget(painel2_, 2);

    criaMenus();
    qApp->installEventFilter(this);
}

MDIMenu::~MDIMenu() {
    qApp->removeEventFilter(this);
}

QAction* MDIMenu::criaEntrada(QWidget* onde, const QString& nome, const QString& texto) {
    auto* acao = new QAction(texto, this);
    acao->setObjectName(nome);
    onde->addAction(acao);
    return acao;
}

void MDIMenu::criaMenus() {
    QMenuBar* barra = menuBar();

    mnuEtiquetas_ = barra->addMenu(QStringLiteral("&Etiquetas"));
    mnuEtiquetas_->setObjectName(QStringLiteral("mnuEtiquetas"));
    mnuEtiquetas_->menuAction()->setObjectName(QStringLiteral("mnuEtiquetas"));
    liga(criaEntrada(mnuEtiquetas_, QStringLiteral("mnuImprClientes"), QStringLiteral("&Clientes")),
         Janela::frmPesqEtiquetas, {}, QStringLiteral("C"));
    liga(criaEntrada(mnuEtiquetas_, QStringLiteral("mnuImprFornecedores"), QStringLiteral("&Fornecedores")),
         Janela::frmPesqEtiquetas, {}, QStringLiteral("F"));
    // The collector entries are switched off: shown greyed, they do nothing.
    criaEntrada(mnuEtiquetas_, QStringLiteral("mnuExportaColetor"),
                QStringLiteral("&Exporta arquivo para coletor"))
        ->setEnabled(false);
    criaEntrada(mnuEtiquetas_, QStringLiteral("mnuImpColetor"), QStringLiteral("&Importa arquivo do coletor"))
        ->setEnabled(false);

    mnuNF_ = barra->addMenu(QStringLiteral("&Nota Fiscal"));
    mnuNF_->setObjectName(QStringLiteral("mnuNF"));
    mnuNF_->menuAction()->setObjectName(QStringLiteral("mnuNF"));
    liga(criaEntrada(mnuNF_, QStringLiteral("mOFT"), QStringLiteral("&Impressão de NF")), Janela::FrmOFT,
         QStringLiteral("EMI001"));
    liga(criaEntrada(mnuNF_, QStringLiteral("mRINF"), QStringLiteral("&ReImpressão de NF")),
         Janela::FrmReImprimeNF_Reimpressao, QStringLiteral("EMI002"));
    mnuNF_->addSeparator()->setObjectName(QStringLiteral("NFtraco"));
    liga(criaEntrada(mnuNF_, QStringLiteral("mCNF"), QStringLiteral("&Cancelamento de NF")),
         Janela::FrmReImprimeNF_Cancelamento, QStringLiteral("EMI003"));

    liga(criaEntrada(barra, QStringLiteral("mnuDuplicata"), QStringLiteral("&Duplicata/Recibo")),
         Janela::FrmPesqDupli);
    liga(criaEntrada(barra, QStringLiteral("mnuBoleto"), QStringLiteral("&Boleto Bancário")),
         Janela::frmPesqBoleto);

    QMenu* mnuCheque = barra->addMenu(QStringLiteral("&Cheque"));
    mnuCheque->setObjectName(QStringLiteral("mnuCheque"));
    mnuCheque->menuAction()->setObjectName(QStringLiteral("mnuCheque"));
    liga(criaEntrada(mnuCheque, QStringLiteral("mnuChequeImpressao"), QStringLiteral("&Impressão")),
         Janela::frmCheque, QStringLiteral("EMI005"));

    connect(criaEntrada(barra, QStringLiteral("mnuAjuda"), QStringLiteral("&Ajuda")), &QAction::triggered,
            this, &MDIMenu::mostraAjuda);
    connect(criaEntrada(barra, QStringLiteral("mSair"), QStringLiteral("&Sair")), &QAction::triggered, this,
            [this] { ctx_.encerraPrograma(0); });
}

void MDIMenu::liga(QAction* acao, Janela janela, const QString& transacao, const QString& tipoCadastro) {
    acao->setEnabled(false); // until its window is registered
    entradas_.push_back({acao, janela, transacao, tipoCadastro});
    const std::size_t indice = entradas_.size() - 1;
    connect(acao, &QAction::triggered, this, [this, indice] { abre(entradas_[indice]); });
}

void MDIMenu::registraJanela(Janela janela, AbreJanela abreJanela) {
    abridores_[janela] = std::move(abreJanela);
    for (const Entrada& e : entradas_)
        if (e.janela == janela) e.acao->setEnabled(true);
}

void MDIMenu::abre(const Entrada& entrada) {
    const auto abridor = abridores_.find(entrada.janela);
    if (abridor == abridores_.end()) return;
    if (!entrada.tipoCadastro.isEmpty()) ctx_.gTipoCadastro = entrada.tipoCadastro;
    if (!entrada.transacao.isEmpty() && !VerificaDireitoAcesso(ctx_, entrada.transacao)) return;
    abridor->second(*this);
}

void MDIMenu::mostraAjuda() {
    frmAjuda ajuda(ctx_, this);
    ajuda.exec();
}

void MDIMenu::HabilitaMenusNF() {
    mnuEtiquetas_->menuAction()->setEnabled(true);
    mnuNF_->menuAction()->setEnabled(true);
}

void MDIMenu::DesabilitaMenusNF() {
    mnuEtiquetas_->menuAction()->setEnabled(false);
    mnuNF_->menuAction()->setEnabled(false);
}

bool MDIMenu::iniciar() {
    if (!VerVersao(kVersao)) return false;
    FrmLogon logon(ctx_);
    if (logon.exec() != QDialog::Accepted) return false; // the login window ended the program
    show();
    raise();
    activateWindow();
    return true;
}

bool MDIMenu::VerVersao(const QString& versao) {
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("VERSAO_ZALT_EMISSAO"))
                               .add(QStringLiteral("Versao"), versao);
    ReplyDocument doc;
    ctx_.gateway.CarregaXML(
        url, doc,
        QStringLiteral(
            "Não consegui verificar a versão do ZaltEMISSAO porque não tive acesso à internet!!!"));
    if (doc.isEmpty()) return true;
    // A reply of another shape (no status attribute where the version reply has it) is
    // passed over: no notice, start-up goes on.
    const std::vector<pugi::xml_node> filhos = elementChildren(doc.node(1));
    if (filhos.empty() || !filhos.front().first_attribute()) return true;
    if (doc.versionStatus() == QLatin1String("OK")) return true;

    const QString cr = QStringLiteral("\r");
    const QString aviso =
        QStringLiteral("          ZALTEMISSAO DESATUALIZADO ! ") + cr +
        QStringLiteral("       Data da Versão ZaltEmissao = ") + versao + cr + cr +
        QStringLiteral("       Por favor, faça a atualização no site: ") + cr + cr +
        QString(20, QLatin1Char(' ')) + ctx_.settings.updateSite + QStringLiteral(" ") + cr + cr +
        QStringLiteral("      OPÇÃO -> CENTRAL DE ATUALIZAÇÃO                   ") + cr + cr;
    ctx_.boxes.show(aviso, kProgramTitle, MsgIcon::Information);
    ctx_.encerraPrograma(1);
    return false;
}

void MDIMenu::ativacao() {
    setWindowTitle(legenda());
    const DadosSessao& s = ctx_.sessao;
    if (const std::optional<QString> impressora = impressoraConfigurada(s.gCodEmpresa, s.gIdEstabelecimento))
        painel1_->setText(*impressora);
    carregaFilial();
}

void MDIMenu::carregaFilial() {
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_empresa"))
                               .add(QStringLiteral("Id_Etb_Zalt"), qint64(ctx_.sessao.gIdEstabelecimento))
                               .serverName(ctx_.sessao.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")))) return;
    // A failed request (the gateway said so) or a recordset without rows leaves panel 2 as
    // it is: the branch of a session does not change.
    if (doc.recordsetRows().empty()) return;
    painel2_->setText(LeTexto(doc.selectSingleNode("xml/rs:data"), 0, QStringLiteral("NM_FIL")));
}

void MDIMenu::closeEvent(QCloseEvent* event) {
    event->accept();
    ctx_.encerraPrograma(0);
}

void MDIMenu::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && ativacaoPendente_) {
        ativacaoPendente_ = false;
        agendaAtivacao();
    }
    QMainWindow::changeEvent(event);
}

bool MDIMenu::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w == this || !janelaDoPrograma(w)) return false;
    if (event->type() == QEvent::WindowActivate) {
        ativacaoPendente_ = true;
    } else if (event->type() == QEvent::Hide) {
        // Some platforms give the activation back to nobody when a modal window closes:
        // once the closing is through, the focus comes back here.
        QTimer::singleShot(0, this, &MDIMenu::focoVoltou);
    }
    return false;
}

void MDIMenu::focoVoltou() {
    if (!isVisible() || QApplication::activeModalWidget()) return;
    QWidget* ativa = QApplication::activeWindow();
    if (ativa == this) {
        if (ativacaoPendente_) {
            ativacaoPendente_ = false;
            agendaAtivacao();
        }
    } else if (!ativa) {
        activateWindow();
    }
}

void MDIMenu::agendaAtivacao() {
    if (ativacaoAgendada_) return;
    ativacaoAgendada_ = true;
    // Outside the activation's own event handling: the refresh waits for the server and
    // may show the gateway's message box.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ativacaoAgendada_ = false;
            ativacao();
        },
        Qt::QueuedConnection);
}

} // namespace zalt
