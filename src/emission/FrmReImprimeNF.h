#pragma once
// The NF reprint and cancellation window: finds one nota fiscal generated earlier by its
// number and series, then prints it again on the company's form (reprint mode) or cancels it
// on the server (cancellation mode). The mode is fixed when the window opens. A child window
// of the main window without a close box: CmdFechar is the only way out and gives the main
// window's menus back.
//
// State between two button presses: the nota fiscal of the last successful search (its
// number exactly as typed, its series code and its type code); a change of the number, a
// choice of series and a successful cancellation forget it.
#include <QPointer>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;

namespace zalt {

class Contexto;
class MDIMenu;

class FrmReImprimeNF : public QWidget {
    Q_OBJECT
public:
    enum class Modo { Reimpressao, Cancelamento };

    FrmReImprimeNF(Contexto& ctx, MDIMenu& menu, QWidget* parent = nullptr);
    ~FrmReImprimeNF() override;

    // The menu entries' opener: loads the window (both lists requested), sets the mode,
    // shows it as a child window of the main window and puts the focus in txtNF.
    static FrmReImprimeNF* abre(MDIMenu& menu, Modo modo);

    // The load: the main window's NF and label menus off, centred at the top, the series and
    // the cancellation reasons requested.
    void Form_Load();
    // The cancellation frame shown or hidden, and the title.
    void defineModo(Modo modo);
    Modo modo() const;

    // Forgets the nota fiscal found and empties what shows it.
    void LimpaTela();
    void cmdPesquisar_Click();
    void cmdSelecionar_Click(); // reprint or cancel, by mode
    void CmdFechar_Click();

    QLabel* Label5() const { return label5_; }
    QLineEdit* txtNF() const { return txtNF_; }
    QComboBox* cboSerie() const { return cboSerie_; }
    QPushButton* cmdPesquisar() const { return cmdPesquisar_; }
    QLabel* LBLCliente() const { return lblCliente_; }
    QLabel* LblTipoNf() const { return lblTipoNf_; }
    QLabel* LblDtEm() const { return lblDtEm_; }
    QGroupBox* FrmCancelaNF() const { return frmCancelaNF_; }
    QRadioButton* OptionReimp(int i) const { return i == 0 ? optionReimp0_ : optionReimp1_; }
    QComboBox* CboMot_Can() const { return cboMotCan_; }
    QPushButton* cmdSelecionar() const { return cmdSelecionar_; }
    QPushButton* CmdFechar() const { return cmdFechar_; }

    // The nota fiscal of the last successful search: number as typed (null: none selected),
    // series code, type code.
    QString notaSelecionada() const { return nota_; }
    QString serieSelecionada() const { return serieNota_; }
    QString tipoNotaSelecionada() const { return tipoNf_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Ocupado;

    void centra();
    void carregaListas();
    void carregaMotivos();
    void reimprime();
    void cancela();
    void aviso(const QString& texto, bool comTitulo = true);

    Contexto& ctx_;
    MDIMenu& menu_;
    QPointer<QMdiSubWindow> subjanela_;
    QLabel* label5_;
    QGroupBox* frmDados_;
    QLineEdit* txtNF_;
    QComboBox* cboSerie_;
    QPushButton* cmdPesquisar_;
    QLabel* lblCliente_;
    QLabel* lblTipoNf_;
    QLabel* lblDtEm_;
    QGroupBox* frmCancelaNF_;
    QButtonGroup* opcoes_;
    QRadioButton* optionReimp0_;
    QRadioButton* optionReimp1_;
    QComboBox* cboMotCan_;
    QPushButton* cmdSelecionar_;
    QPushButton* cmdFechar_;
    QString nota_;      // LBLNOTA's caption: the number as typed; empty: none selected
    QString serieNota_; // LBLNOTA's tag: the series code
    QString tipoNf_;    // LblTipoNf's tag: the type code, sent with the cancellation
    bool fechando_ = false;
    int ocupado_ = 0;
};

} // namespace zalt
