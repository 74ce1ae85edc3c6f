#pragma once
// The label list: the labels the server keeps under one print reason for customers or suppliers
// (Contexto::gTipoCadastro), and the way into the print and deletion dialogs, which get the
// choices through the label state (Contexto::etiquetas). After either dialog closes the list
// fetches its reasons again and shows the placeholder's labels.
//
// A combo's choice handler runs whenever its entry is chosen, by the user or by this window's
// own code (seleciona), to its end before the code that chose goes on.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zalt {

class Contexto;

class frmPesqEtiquetas : public QDialog {
    Q_OBJECT
public:
    explicit frmPesqEtiquetas(Contexto& ctx, QWidget* parent = nullptr);

    // Opens the dialogs modally; tests replace them.
    std::function<void(frmPesqEtiquetas&)> abreImpressao;
    std::function<void(frmPesqEtiquetas&)> abreExclusao;

    void Form_Load();
    // Runs when the window becomes active again after one of its dialogs closed.
    void Form_Activate();
    void Carrega_Cbo_Motivo();
    void CarregaCboFilialRemet();
    void cboMotivo_Click();
    void cboTp_Form_Click();
    void CboFilialRemet_Click();
    void cmdImprimir_Click();
    void cmdExcluir_Click();

    QLineEdit* txtTipo() const { return txtTipo_; }
    QComboBox* cboMotivo() const { return cboMotivo_; }
    QComboBox* cboTp_Form() const { return cboTpForm_; }
    QComboBox* CboFilialRemet() const { return cboFilialRemet_; }
    QLabel* LblFilialRemet() const { return lblFilialRemet_; }
    QTableWidget* sprDados() const { return sprDados_; }
    QPushButton* cmdImprimir() const { return cmdImprimir_; }
    QPushButton* cmdExcluir() const { return cmdExcluir_; }
    QPushButton* cmdVoltar() const { return cmdVoltar_; }

private:
    // Selects the entry and runs the combo's choice handler, as a user's choice does.
    void seleciona(QComboBox* combo, int indice);
    // Steps 2 to 4 of the reason choice: the labels of the reason text, into the grid.
    void carregaGrade(const QString& motivo);

    Contexto& ctx_;
    QLineEdit* txtTipo_;
    QComboBox* cboMotivo_;
    QComboBox* cboTpForm_;
    QComboBox* cboFilialRemet_;
    QLabel* lblFilialRemet_;
    QWidget* blocoFilial_;
    QTableWidget* sprDados_;
    QPushButton* cmdImprimir_;
    QPushButton* cmdExcluir_;
    QPushButton* cmdVoltar_;
};

} // namespace zalt
