#pragma once
// The billing-order detail dialog: the shipping details of one billing order (volumes, gross
// and net weight, notes), shown from the order's grid row and saved with MANUTENCAO_OFT.
#include "printing/Decimal.h"
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zalt {

class Contexto;

// The quantity and the weights: Brazilian notation, three decimals, 0 to 9.999.999,999.
inline const QString kMascaraQuantidade = QStringLiteral("###,###,###,##0.000");

// A number box's text judged once: parsed in Brazilian notation, rounded to three decimals,
// tested against 0 and 9.999.999,999 on that rounded value.
struct NumeroDetalhe {
    enum class Estado { Valido, Vazio, Invalido, AcimaDoMaximo };
    Estado estado = Estado::Vazio;
    QString texto; // Valido: the value written with kMascaraQuantidade
};
NumeroDetalhe avaliaNumeroDetalhe(const QString& texto);

class frmManutDetOFT : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaximoObservacao = 500;

    // linha: the 12 cells of the order's grid row, in column order. aoGravar runs after a
    // save the server accepted (or whose reply was lost), before the dialog closes: the
    // billing-order window reloads its list and switches its timer on.
    frmManutDetOFT(Contexto& ctx, const QStringList& linha, std::function<void()> aoGravar,
                   QWidget* parent = nullptr);

    QLineEdit* txtOrdFat() const { return caixas_[0]; }
    QLineEdit* txtCliente() const { return caixas_[1]; }
    QLineEdit* txtEstab() const { return caixas_[2]; }
    QLineEdit* txtTpNF() const { return caixas_[3]; }
    QLineEdit* txtDtEmissao() const { return caixas_[4]; }
    QLineEdit* txtOrdCarga() const { return caixas_[5]; }
    QLineEdit* txtTransp() const { return caixas_[6]; }
    QLineEdit* txtMotorista() const { return caixas_[7]; }
    QPlainTextEdit* txtObs() const { return txtObs_; }
    QLineEdit* txtQtde() const { return txtQtde_; }
    QLineEdit* txtPesoBruto() const { return txtPesoBruto_; }
    QLineEdit* txtPesoLiquido() const { return txtPesoLiquido_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancelar() const { return cmdCancelar_; }

    // What leaving a number box does: a text that is not a number (or is empty) or one above
    // the maximum is said, replaced by "0,000" and the focus goes back to the box; a valid
    // one is rewritten with the mask.
    void numero_LostFocus(QLineEdit* caixa);
    // The save: validates the three boxes again, then sends MANUTENCAO_OFT.
    void cmdOk_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct CaixaNumero {
        QLineEdit* caixa;
        const char* invalido;     // leaving the box with a text that is not a number
        const char* maximo;       // leaving the box with a value above the maximum
        const char* obrigatorio;  // saving with the box empty
        const char* invalidoSave; // saving with a value that is not valid
    };
    const CaixaNumero* caixaNumero(const QObject* objeto) const;
    bool validaParaGravar();
    bool grava(); // true: the dialog closes

    Contexto& ctx_;
    std::function<void()> aoGravar_;
    QLineEdit* caixas_[8];
    QPlainTextEdit* txtObs_;
    QLineEdit* txtQtde_;
    QLineEdit* txtPesoBruto_;
    QLineEdit* txtPesoLiquido_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancelar_;
    std::vector<CaixaNumero> numeros_;
    bool gravando_ = false;
};

} // namespace zalt
