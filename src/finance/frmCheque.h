#pragma once
// The cheque window: the user picks one of the company's bank accounts, types the cheque's
// number, series, amount, payee, deposit date and a note; "Imprimir" checks the entries, asks
// the server whether the cheque was already issued, prints it on the dot-matrix printer and
// records it on the server.
//
// A cheque is printed before it is recorded, and a leaf is printed once. When the server refuses
// the record, the window keeps the cheque's values and remembers that this cheque (bank, number,
// series) is already on paper: the next "Imprimir" for it only records it, and says so. When the
// record cannot be confirmed (no reply within the time limit), the window says the cheque was
// printed and not recorded, and the record itself, with its request id, waits in the context
// (ChequeNaoRegistrado) to go before any other request of the cheque window.
#include "platform/Transport.h"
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

// A cheque as printed: what its record sends.
struct ChequeImpresso {
    qint64 banco = 0;
    QString agencia, conta, numero, serie, valor, favorecido, data, observacao;
    bool mesmoCheque(const ChequeImpresso& o) const {
        return banco == o.banco && agencia == o.agencia && conta == o.conta && numero == o.numero &&
               serie == o.serie;
    }
};

// A cheque on paper whose record the server has not confirmed: the record as it was sent, its
// request id with it, to be sent again before any other request of the cheque window, this one
// or the next one opened (Contexto::chequeNaoRegistrado keeps it for the run).
struct ChequeNaoRegistrado {
    ChequeImpresso cheque;
    HttpRequest registro;
};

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
    bool aguardaGravacao() const;

    // Cancelar, Esc or the close box: a cheque on paper whose record is still owed is said first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Row k of the bank table belongs to entry k of the list; row 0 (the placeholder's) is empty.
    struct LinhaBanco {
        QString idPesBan, banco, agencia, conta, nrOfiBan;
    };
    using Cheque = ChequeImpresso;
    // What became of a record sent: done; no reply (or refused for the session), so the same
    // request can go again; refused by the server.
    enum class Registro { Feito, SemResposta, Recusado };

    void Carrega_CboBancoAgConta();
    const LinhaBanco& linhaEscolhida() const;
    qint64 bancoEscolhido() const;
    void mostraDuplicado(const QString& primeiraLinha);
    bool recusa(const QString& texto, QWidget* foco);
    bool validaParaEmitir(Cheque& cheque, qint64& nrOfiBan);
    HttpRequest pedidoDeRegistro(const Cheque& cheque) const;
    Registro registra(const HttpRequest& registro);
    // Sends the record still owed, if any; false while it still gets no reply.
    bool registraPendente();
    void avisaNaoRegistrado(const Cheque& cheque);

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
    std::optional<Cheque> impresso_; // printed, its record refused
    bool emitindo_ = false;
};

} // namespace zalt
