#pragma once
// The program's start-up window and main window: an MDI frame with the menu bar and the
// two-panel status bar StatusBar1. iniciar() runs the start-up (version check, login);
// every activation of the window refreshes its caption and both panels.
//
// The windows that the menus open belong to other parts of the program. Each is plugged in
// with one call, registraJanela(Janela::..., opener): until then its entries stay greyed
// out. The access check of the protected entries ("EMI001"...) stays here: the opener runs
// only when the right was granted.
#include <QMainWindow>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace zalt {

class Contexto;

// The windows that the menu entries open.
enum class Janela {
    FrmOFT,                      // "&Nota Fiscal" > "&Impressão de NF", after "EMI001"
    FrmReImprimeNF_Reimpressao,  // "&Nota Fiscal" > "&ReImpressão de NF", after "EMI002"
    FrmReImprimeNF_Cancelamento, // "&Nota Fiscal" > "&Cancelamento de NF", after "EMI003"
    FrmPesqDupli,                // "&Duplicata/Recibo"
    frmPesqBoleto,               // "&Boleto Bancário"
    frmCheque,                   // "&Cheque" > "&Impressão", after "EMI005"
    frmPesqEtiquetas,            // "&Etiquetas" > "&Clientes" / "&Fornecedores" (gTipoCadastro set first)
};

class MDIMenu : public QMainWindow {
    Q_OBJECT
public:
    // Opens a window: a modal one returns when it is closed; a modeless one is added to
    // mdiArea() and returns at once.
    using AbreJanela = std::function<void(MDIMenu&)>;

    static const QString kVersao;         // "07/01/2009"
    static const QString kLegendaInicial; // "ZALT - Ondavia"
    static QString legenda();             // the caption set on every activation

    explicit MDIMenu(Contexto& ctx, QWidget* parent = nullptr);
    ~MDIMenu() override;

    // Start-up: version check, then the login window. True when the user logged in and the
    // main window is shown; false when the program was ended on the way.
    bool iniciar();
    // Version check; true: start-up goes on; false: the program was ended (outdated version).
    bool VerVersao(const QString& versao);

    void registraJanela(Janela janela, AbreJanela abre);

    // Given back by the billing-order and NF reprint/cancel windows from their close buttons.
    void HabilitaMenusNF();
    // Called by those windows when they load.
    void DesabilitaMenusNF();

    // The activation refresh: caption, printer-model panel, branch name from the server.
    // Runs by itself each time the window becomes the program's active window again.
    void ativacao();

    Contexto& contexto() { return ctx_; }
    QMdiArea* mdiArea() const { return mdiArea_; }
    QLabel* painel1() const { return painel1_; }
    QLabel* painel2() const { return painel2_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entrada {
        QAction* acao;
        Janela janela;
        QString transacao;    // access right asked first; empty: none
        QString tipoCadastro; // gTipoCadastro set first; empty: untouched
    };

    void criaMenus();
    QAction* criaEntrada(QWidget* onde, const QString& nome, const QString& legenda);
    void liga(QAction* acao, Janela janela, const QString& transacao = {}, const QString& tipoCadastro = {});
    void abre(const Entrada& entrada);
    void mostraAjuda();
    void carregaFilial();
    void focoVoltou();
    void agendaAtivacao();

    Contexto& ctx_;
    QMdiArea* mdiArea_;
    QLabel* painel1_;
    QLabel* painel2_;
    QMenu* mnuEtiquetas_ = nullptr;
    QMenu* mnuNF_ = nullptr;
    std::vector<Entrada> entradas_;
    std::map<Janela, AbreJanela> abridores_;
    // The next activation refreshes: first activation, or another window of the program
    // (not a message box) was active since the main window last was.
    bool ativacaoPendente_ = true;
    bool ativacaoAgendada_ = false;
};

} // namespace zalt
