#pragma once
// The bank-slip search window: the user chooses a collection portfolio, optionally a branch and a
// customer, types the issue and due date ranges and searches; the documents fill the grid, the user
// ticks rows, types the number of the next slip and prints (ImpressaoBoleto). Opened modally from
// the main window's mnuBoleto. The combos are loaded when the window first shows and again after
// the customer search closes; the portfolio and the branch chosen stay chosen.
#include "DocumentoBoleto.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace zalt {

class CaixaCliente;
class CaixaData;
class Contexto;

class frmPesqBoleto : public QDialog {
    Q_OBJECT
public:
    explicit frmPesqBoleto(Contexto& ctx, QWidget* parent = nullptr);
    ~frmPesqBoleto() override;

    void Carrega_CboFilial();
    void Carrega_Cart_Cobranca();
    void chkInc_Carteira_Click();
    void cmdPesqCli_Click();
    void cmdLimpar_Click();
    void cmdPesquisar_Click();
    void cmdImprimir_Click();
    void cmdVoltar_Click();
    // A click on a header: the tick column's header ticks or unticks every row.
    void sprDados_HeaderClick(int coluna);

    QComboBox* cboCartCob() const { return cboCartCob_; }
    QComboBox* cboFilial() const { return cboFilial_; }
    CaixaCliente* txtCliente() const { return txtCliente_; }
    CaixaData* txtDtEmsDe() const { return txtDtEmsDe_; }
    CaixaData* txtDtEmsAte() const { return txtDtEmsAte_; }
    CaixaData* txtDtVncDe() const { return txtDtVncDe_; }
    CaixaData* txtDtVncAte() const { return txtDtVncAte_; }
    QCheckBox* chkInc_Carteira() const { return chkIncCarteira_; }
    QLineEdit* txtNr_Bol_Banc() const { return txtNrBolBanc_; }
    QPushButton* cmdPesqCli() const { return cmdPesqCli_; }
    QPushButton* cmdPesquisar() const { return cmdPesquisar_; }
    QPushButton* cmdLimpar() const { return cmdLimpar_; }
    QPushButton* cmdImprimir() const { return cmdImprimir_; }
    QPushButton* cmdVoltar() const { return cmdVoltar_; }
    QTableWidget* sprDados() const { return sprDados_; }
    // The tick-all control over the check column's header ("Marcar todos").
    QToolButton* cmdMarcarTodos() const { return cmdMarcarTodos_; }

    // The document of a grid row (the search's reply row).
    const DocumentoBoleto& documento(int linha) const { return documentos_.at(static_cast<std::size_t>(linha)); }
    bool marcada(int linha) const;
    void marca(int linha, bool sim);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void informa(const QString& texto);
    void adicionaLinha(const DocumentoBoleto& d);

    Contexto& ctx_;
    QComboBox* cboCartCob_;
    QComboBox* cboFilial_;
    CaixaCliente* txtCliente_;
    QPushButton* cmdPesqCli_;
    CaixaData* txtDtEmsDe_;
    CaixaData* txtDtEmsAte_;
    CaixaData* txtDtVncDe_;
    CaixaData* txtDtVncAte_;
    QCheckBox* chkIncCarteira_;
    QLineEdit* txtNrBolBanc_;
    QPushButton* cmdPesquisar_;
    QPushButton* cmdLimpar_;
    QPushButton* cmdImprimir_;
    QPushButton* cmdVoltar_;
    QTableWidget* sprDados_;
    QToolButton* cmdMarcarTodos_ = nullptr;
    std::vector<DocumentoBoleto> documentos_;
    bool carregado_ = false;
};

} // namespace zalt
