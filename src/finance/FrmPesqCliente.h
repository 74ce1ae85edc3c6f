#pragma once
// The customer search dialog: finds the company's customers by part of the name and hands the
// chosen one to the customer boxes of the search windows (PesquisaClientes), then hides. It is
// never destroyed while the program runs, so it keeps its name, result and row between openings.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zalt {

class Contexto;
class PesquisaClientes;
class ReplyDocument;

class FrmPesqCliente : public QDialog {
    Q_OBJECT
public:
    FrmPesqCliente(Contexto& ctx, PesquisaClientes& destino, QWidget* parent = nullptr);

    // The customer search request; the reply loaded into xdom. False when the gateway failed
    // (it has said so).
    bool ProcuraCliente(ReplyDocument& xdom, const QString& Nm_Cli);

    void cmdPesquisar_Click();
    void cmdSelecionar_Click();
    void cmdVoltar_Click();

    QLineEdit* txtNmCli() const { return txtNmCli_; }
    QTableWidget* sprDados() const { return sprDados_; }
    QPushButton* cmdPesquisar() const { return cmdPesquisar_; }
    QPushButton* cmdSelecionar() const { return cmdSelecionar_; }
    QPushButton* cmdVoltar() const { return cmdVoltar_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void aviso(const QString& texto, bool exclamacao = false);

    Contexto& ctx_;
    PesquisaClientes& destino_;
    QLineEdit* txtNmCli_;
    QPushButton* cmdPesquisar_;
    QTableWidget* sprDados_;
    QPushButton* cmdSelecionar_;
    QPushButton* cmdVoltar_;
};

} // namespace zalt
