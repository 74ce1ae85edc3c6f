#pragma once
// The billing-order window: the billing orders of the establishment that are ready for
// invoicing, reloaded every 60 seconds, and six actions on the order of the grid's current
// row: generate its nota fiscal, reload the list, cancel the order, print it, edit its
// shipping details, close. A child window of the main window without a close box: CmdFechar
// is the only way out and gives the main window's menus back. It fills the main window's
// working area and follows its size.
#include "frmMensagemAlerta.h"
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QMdiSubWindow;
class QPushButton;
class QTableWidget;
class QTimer;

namespace pugi {
class xml_node;
}

namespace zalt {

class Contexto;
class MDIMenu;

class FrmOFT : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColunas = 12;
    static constexpr int kIntervaloTimer = 60000;
    static const QString kSelecioneOrdem; // "Selecione a ordem de faturamento.     "

    FrmOFT(Contexto& ctx, MDIMenu& menu, QWidget* parent = nullptr);
    ~FrmOFT() override;

    // The menu entry's opener: the window as a child of the main window's MDI area, loaded.
    static FrmOFT* abre(MDIMenu& menu);

    // The load: busy cursor, the main window's NF and label menus off, centred at the top,
    // the list loaded, the timer running.
    void Form_Load();
    // Empties the grid and fills it from the server; keeps the order the user had chosen
    // current when it is still listed, else no row is current.
    void loadSpread();

    // The order checks (True: the order may go on). The sales observations are confirmed in
    // the alert dialog; a stock shortage is shown there and refuses the order.
    bool Seleciona_Obs_Vnd_X_Ord(const QString& ordem);
    bool Seleciona_Obs_Ord_X_Est(const QString& ordem);

    void cmdSelecionar_Click(); // NF generation
    void CmdAtualizar_Click();
    void CmdCanOft_Click();
    void cmdImprimirOF_Click();
    void cmdDetOFT_Click();
    void CmdFechar_Click();

    QTableWidget* sprDados() const { return sprDados_; }
    QTimer* Timer() const { return timer_; }
    QPushButton* cmdSelecionar() const { return cmdSelecionar_; }
    QPushButton* CmdAtualizar() const { return cmdAtualizar_; }
    QPushButton* CmdCanOft() const { return cmdCanOft_; }
    QPushButton* cmdImprimirOF() const { return cmdImprimirOF_; }
    QPushButton* cmdDetOFT() const { return cmdDetOFT_; }
    QPushButton* CmdFechar() const { return cmdFechar_; }
    // The order of the grid's current row (column 1); a null text when no row is current.
    QString ordemAtiva() const;
    // True while an action, a reload, or a box or dialog of the window is running.
    bool ocupado() const { return ocupado_ > 0; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Ocupado;

    void centra();
    void ocupaArea(); // the child window sized to the main window's working area
    void Timer_Timer();
    void preencheLinha(int linha, const pugi::xml_node& registro);
    QStringList celulasAtivas() const;
    bool verificaOrdem(const QString& comando, const QString& ordem, bool estoque);
    // The generation itself, after the checks; true when the list is to be reloaded and the
    // timer switched on.
    bool geraNotaFiscal(const QString& ordem);
    void imprimeNotaGerada(const QString& nf, const QString& serie);
    void selecioneOrdem();

    Contexto& ctx_;
    MDIMenu& menu_;
    QPointer<QMdiSubWindow> subjanela_;
    QGroupBox* frmDados_;
    QTableWidget* sprDados_;
    QTimer* timer_;
    QWidget* botoes_;
    QPushButton* cmdSelecionar_;
    QPushButton* cmdAtualizar_;
    QPushButton* cmdCanOft_;
    QPushButton* cmdImprimirOF_;
    QPushButton* cmdDetOFT_;
    QPushButton* cmdFechar_;
    TrocaAlerta alerta_;
    QString ordemEscolhida_; // the order made current (by the user, or the first listed); null: none yet
    bool preenchendo_ = false;
    bool fechando_ = false;
    int ocupado_ = 0;
};

} // namespace zalt
