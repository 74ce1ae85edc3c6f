#pragma once
// The alert dialog of the order checks: the sales observations of a billing order shown for
// confirmation, or the stock shortages of its products shown as a notice. It takes its text
// from, and leaves its answer in, the values the checks exchange with it (TrocaAlerta).
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zalt {

// What the checks and the dialog exchange: the text to show and the answer, "S" (confirmed)
// or "N".
struct TrocaAlerta {
    QString gMensagemAlerta;
    QString gRespostaAlerta = QStringLiteral("N");
};

class frmMensagemAlerta : public QDialog {
    Q_OBJECT
public:
    static const QString kLegendaConfirmacao; // "Observação do(s) Pedido(s)"
    static const QString kLegendaEstoque;     // "Produto(s) sem saldo no estoque. Favor alimentar o estoque."

    // Opens in the confirmation look (cmdOk and cmdCancelar), showing troca.gMensagemAlerta.
    explicit frmMensagemAlerta(TrocaAlerta& troca, QWidget* parent = nullptr);

    // The notice look of the stock check: only cmdVoltar, and the stock caption.
    void aparenciaAviso();

    QLabel* Label1() const { return label1_; }
    QPlainTextEdit* txtMensagem() const { return txtMensagem_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancelar() const { return cmdCancelar_; }
    QPushButton* cmdVoltar() const { return cmdVoltar_; }

    // Every way of closing but cmdOk leaves the answer "N".
    void reject() override;

private:
    void aparenciaConfirmacao();
    void cmdOk_Click();
    void cmdVoltar_Click();

    TrocaAlerta& troca_;
    QLabel* label1_;
    QPlainTextEdit* txtMensagem_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancelar_;
    QPushButton* cmdVoltar_;
};

} // namespace zalt
