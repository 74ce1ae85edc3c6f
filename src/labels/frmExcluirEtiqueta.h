#pragma once
// The label deletion dialog: asks the server to delete the labels of one range of sequence numbers
// under the reason in force (from the label state), without a confirmation question. A reply whose
// status is not "OK" shows the server's text and keeps the dialog open; a reply without a status
// counts as done.
#include "labels/ControlesEtiquetas.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zalt {

class Contexto;

class frmExcluirEtiqueta : public QDialog {
    Q_OBJECT
public:
    explicit frmExcluirEtiqueta(Contexto& ctx, QWidget* parent = nullptr);

    void Form_Activate();
    void cmdOk_Click();

    QComboBox* cboMotivo() const { return cboMotivo_; }
    QLineEdit* txtDe() const { return faixa_.de; }
    QLineEdit* txtAte() const { return faixa_.ate; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancelar() const { return cmdCancelar_; }

private:
    Contexto& ctx_;
    QComboBox* cboMotivo_;
    FaixaSequencial faixa_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancelar_;
};

} // namespace zalt
