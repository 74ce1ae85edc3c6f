#pragma once
// The sales-filter label window: chooses label recipients straight from sales data by branch,
// country, state, city, product, CEP, sale date, value and quantity, lists one row per recipient,
// and prints the ticked rows two labels across on the page printer. No menu entry opens it; it
// shares nothing with the other label windows.
//
// Choosing a country fills the states (choosing a state, the cities); "<-TODAS->" (item datum -1)
// empties and disables the combos below it. Choosing from code runs the same handling. A request
// the server refuses shows the server's text, and the combo or the grid keeps what it held.
#include <QWidget>
#include <initializer_list>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace zalt {

class CaixaData;
class Contexto;
class ReplyDocument;

class FrmImprEtiq : public QWidget {
    Q_OBJECT
public:
    explicit FrmImprEtiq(Contexto& ctx, QWidget* parent = nullptr);

    void Form_Load();
    void CarregaCboFilial();
    void CarregaCboPais();
    void cboPais_Click();
    void cboEstado_Click();
    // The URL value of a combo's choice: the chosen entry's id, or, for "<-TODAS->", the ids of
    // every other entry joined by ", ".
    static QString MontaURL(const QComboBox* combo);
    void cmdPesquisar_Click();
    void cmdImprimir_Click();

    QComboBox* cboFilial() const { return cboFilial_; }
    QComboBox* cboPais() const { return cboPais_; }
    QComboBox* cboEstado() const { return cboEstado_; }
    QComboBox* cboCidade() const { return cboCidade_; }
    QLineEdit* txtProd() const { return txtProd_; }
    QLineEdit* txtCepDe() const { return txtCepDe_; }
    QLineEdit* txtCepAte() const { return txtCepAte_; }
    CaixaData* txtDtVndDe() const { return txtDtVndDe_; }
    CaixaData* txtDtVndAte() const { return txtDtVndAte_; }
    QLineEdit* txtVlrDe() const { return txtVlrDe_; }
    QLineEdit* txtVlrAte() const { return txtVlrAte_; }
    QLineEdit* txtQtde() const { return txtQtde_; }
    QLineEdit* txtQtAte() const { return txtQtAte_; }
    QRadioButton* optCep() const { return optCep_; }
    QRadioButton* optNome() const { return optNome_; }
    QTableWidget* sprDados() const { return sprDados_; }
    QPushButton* cmdPesquisar() const { return cmdPesquisar_; }
    QPushButton* cmdVoltar() const { return cmdVoltar_; }
    QPushButton* cmdImprimir() const { return cmdImprimir_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A refusal of the server in place of the rows: its text is shown (title "Alerta") and what
    // the request would have filled keeps what it held.
    bool recusado(const ReplyDocument& doc);
    // Fills a combo with "<-TODAS->" and one entry per row (name, id); false when the load failed.
    bool carregaCombo(QComboBox* combo, const QString& url, const char* nome, const char* id);
    void seleciona(QComboBox* combo, int indice);
    // The cascade one level down from the combo just chosen: the combos below it are emptied;
    // "<-TODAS->" leaves them disabled, a real entry enables the next one and fills it from the
    // server (the command with the chosen id under `chave`).
    void desce(QComboBox* escolhido, std::initializer_list<QComboBox*> abaixo, const QString& comando,
               const QString& chave, const char* nome, const char* id);
    // The filter boxes that must read as numbers; false (after the message) when one does not.
    bool filtrosNumericos();

    Contexto& ctx_;
    QComboBox* cboFilial_;
    QComboBox* cboPais_;
    QComboBox* cboEstado_;
    QComboBox* cboCidade_;
    QLineEdit* txtProd_;
    QLineEdit* txtCepDe_;
    QLineEdit* txtCepAte_;
    CaixaData* txtDtVndDe_;
    CaixaData* txtDtVndAte_;
    QLineEdit* txtVlrDe_;
    QLineEdit* txtVlrAte_;
    QLineEdit* txtQtde_;
    QLineEdit* txtQtAte_;
    QRadioButton* optCep_;
    QRadioButton* optNome_;
    QTableWidget* sprDados_;
    QPushButton* cmdPesquisar_;
    QPushButton* cmdVoltar_;
    QPushButton* cmdImprimir_;
};

} // namespace zalt
