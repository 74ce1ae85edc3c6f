#pragma once
// The label print dialog: prints the labels of one range of sequence numbers under the reason in
// force on the stock chosen in the label list (both from the label state). It fetches the labels
// and the sender's data, runs the stock's layout and finishes the page-printer document before it
// says anything: success only when the document ended well. It stays open after a failed request,
// a refusal or a failed print; it closes after printing and after the no-label message.
#include "labels/ControlesEtiquetas.h"
#include "labels/RegistroEtiqueta.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zalt {

class Contexto;

class frmImprimirEtiqueta : public QDialog {
    Q_OBJECT
public:
    explicit frmImprimirEtiqueta(Contexto& ctx, QWidget* parent = nullptr);

    // The entry of each stock as this dialog shows it ("1" to "4"; any other value: stock 4).
    static QString nomeDoFormulario(const QString& tipo);

    void Form_Activate();
    void cmdOk_Click();

    QComboBox* cboTp_Form() const { return cboTpForm_; }
    QLineEdit* txtDe() const { return faixa_.de; }
    QLineEdit* txtAte() const { return faixa_.ate; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancelar() const { return cmdCancelar_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Prints on the page printer (stocks 1, 3 and 4); true when the dialog may close.
    bool imprimePagina(const QString& tipo, const std::vector<RegistroEtiqueta>& etiquetas,
                       const RegistroRemetente& remetente);

    Contexto& ctx_;
    QComboBox* cboTpForm_;
    FaixaSequencial faixa_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancelar_;
    bool ativado_ = false;
};

} // namespace zalt
