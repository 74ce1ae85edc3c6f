#pragma once
// The cheque window: the user picks one of the company's bank accounts, types the cheque's
// number, series, amount, payee, deposit date and a note; "Imprimir" checks the entries, asks
// the server whether the cheque was already issued, prints it on the dot-matrix printer and
// records it on the server.
//
// A cheque is printed before it is recorded. When the record fails, the window keeps the
// cheque's values and remembers that this cheque (bank, number, series) is already on paper:
// the next "Imprimir" for it only records it, and says so, so no second leaf is printed.
#include "printing/Decimal.h"
#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zalt {

class CaixaData;
class Contexto;

class frmCheque : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaximoObservacao = 250;

    // Loads the bank accounts and puts the server date in the deposit date.
    explicit frmCheque(Contexto& ctx, QWidget* parent = nullptr);

    QLabel* lblImprimir() const { return lblImprimir_; }
    QComboBox* cboBancoAgConta() const { return cboBancoAgConta_; }
    QLineEdit* txtNumeroCheque() const { return txtNumeroCheque_; }
    QLineEdit* txtSerie() const { return txtSerie_; }
    QLineEdit* txtValor() const { return txtValor_; }
    QLineEdit* txtFavorecido() const { return txtFavorecido_; }
    CaixaData* txtDtDeposito() const { return txtDtDeposito_; }
    QPlainTextEdit* txtObservacao() const { return txtObservacao_; }
    QPushButton* cmdImprimir() const { return cmdImprimir_; }
    QPushButton* cmdCancelar() const { return cmdCancelar_; }

    // What the duplicate check found. Falhou: the request failed (the gateway has said so).
    enum class Validacao { Livre, JaEmitido, Falhou };
    Validacao ValidaCheque();
    // Empties number, amount, payee and note; bank, series and deposit date stay.
    void LimpaCampos();

    // The leave rules, run when the user leaves each box.
    void txtNumeroCheque_LostFocus();
    void txtSerie_LostFocus();
    void txtValor_LostFocus();
    void txtDtDeposito_Completada();
    // The issue sequence.
    void cmdImprimir_Click();

    // True while a cheque printed but not recorded waits for its record.
    bool aguardaGravacao() const { return impresso_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Row k of the bank table belongs to entry k of the list; row 0 (the placeholder's) is empty.
    struct LinhaBanco {
        QString idPesBan, banco, agencia, conta, nrOfiBan;
    };
    // The cheque as printed: what the record sends.
    struct Cheque {
        qint64 banco = 0;
        QString agencia, conta, numero, serie, valor, favorecido, data, observacao;
        bool mesmoCheque(const Cheque& o) const {
            return banco == o.banco && agencia == o.agencia && conta == o.conta && numero == o.numero &&
                   serie == o.serie;
        }
    };

    void Carrega_CboBancoAgConta();
    const LinhaBanco& linhaEscolhida() const;
    qint64 bancoEscolhido() const;
    void mostraDuplicado(const QString& primeiraLinha);
    bool recusa(const QString& texto, QWidget* foco);
    bool validaParaEmitir(Cheque& cheque, qint64& nrOfiBan);
    bool grava(const Cheque& cheque);

    Contexto& ctx_;
    QLabel* lblImprimir_;
    QComboBox* cboBancoAgConta_;
    QLineEdit* txtNumeroCheque_;
    QLineEdit* txtSerie_;
    QLineEdit* txtValor_;
    QLineEdit* txtFavorecido_;
    CaixaData* txtDtDeposito_;
    QPlainTextEdit* txtObservacao_;
    QPushButton* cmdImprimir_;
    QPushButton* cmdCancelar_;
    std::vector<LinhaBanco> aBancoAgConta_;
    std::optional<Cheque> impresso_; // printed, its record failed
    bool emitindo_ = false;
};

} // namespace zalt
