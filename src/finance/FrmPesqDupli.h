#pragma once
// The duplicata search window " Duplicata/Recibo": finds the receivable documents by type, branch,
// customer and issue and due dates, lists them in a grid whose rows the user ticks, and prints the
// ticked ones as duplicatas, triplicatas or receipts on the page printer. Opened modally from the
// main window's menu; cmdVoltar unloads it.
//
// Every activation (the first showing, a return from the customer search or from another window
// of the program, not from the window's own message boxes) reloads both combos and the three
// pictures; the type and branch chosen before are chosen again by their item data.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace zalt {

class CaixaCliente;
class CaixaData;
class Contexto;

class FrmPesqDupli : public QDialog {
    Q_OBJECT
public:
    // Grid columns, from 0 (the designed column numbers less one).
    enum Coluna {
        ColMarca = 0,
        ColFilial,
        ColVencimento,
        ColEmissao,
        ColNumero,
        ColCliente,
        ColEndereco,
        ColValor,
        ColCep,
        ColMunicipio,
        ColUf,
        ColCnpjCpf,
        ColInscricao,
        ColTipoPessoa,
        ColTipoDocto1,
        ColTipoDocto2,
        ColControle,
        ColReferencia,
        ColNotaFiscal,
        ColEnderecoCobranca,
        ColMunicipioCobranca,
        ColUfCobranca,
        ColCepCobranca,
        kColunas
    };

    explicit FrmPesqDupli(Contexto& ctx, QWidget* parent = nullptr);
    ~FrmPesqDupli() override;

    // The activation: both combos and the three pictures.
    void ativacao();
    void Carrega_CboTpDocto();
    void Carrega_CboFilial();

    void cmdPesqCli_Click();
    void cmdLimpar_Click();
    void cmdPesquisar_Click();
    void cmdImprimir_Click();
    void cmdVoltar_Click();
    // A click on the header of a grid column.
    void cabecalho_Click(int coluna);

    CaixaCliente* txtCliente() const { return txtCliente_; }
    QComboBox* cboFilial() const { return cboFilial_; }
    QComboBox* cboTpDocto() const { return cboTpDocto_; }
    CaixaData* txtDtEmsDe() const { return txtDtEmsDe_; }
    CaixaData* txtDtEmsAte() const { return txtDtEmsAte_; }
    CaixaData* txtDtVncDe() const { return txtDtVncDe_; }
    CaixaData* txtDtVncAte() const { return txtDtVncAte_; }
    QTableWidget* sprDados() const { return sprDados_; }
    // The tick-all control over the check column's header ("Marcar todos").
    QToolButton* cmdMarcarTodos() const { return cmdMarcarTodos_; }
    QRadioButton* optDupl() const { return optDupl_; }
    QRadioButton* optTripl() const { return optTripl_; }
    QPushButton* cmdPesqCli() const { return cmdPesqCli_; }
    QPushButton* cmdLimpar() const { return cmdLimpar_; }
    QPushButton* cmdPesquisar() const { return cmdPesquisar_; }
    QPushButton* cmdVoltar() const { return cmdVoltar_; }
    QPushButton* cmdImprimir() const { return cmdImprimir_; }
    // The picture files found at the last activation (empty: none yet).
    QString picLogo() const { return picLogo_; }
    QString picVert() const { return picVert_; }
    QString picAss() const { return picAss_; }

    bool marcada(int linha) const;
    void marca(int linha, bool sim);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void mensagem(const QString& texto, bool exclamacao = false);
    void carregaFiguras();

    Contexto& ctx_;
    CaixaCliente* txtCliente_;
    QPushButton* cmdPesqCli_;
    QPushButton* cmdLimpar_;
    QPushButton* cmdPesquisar_;
    QComboBox* cboFilial_;
    CaixaData* txtDtEmsDe_;
    CaixaData* txtDtEmsAte_;
    QPushButton* cmdVoltar_;
    QComboBox* cboTpDocto_;
    CaixaData* txtDtVncDe_;
    CaixaData* txtDtVncAte_;
    QTableWidget* sprDados_;
    QToolButton* cmdMarcarTodos_ = nullptr;
    QRadioButton* optDupl_;
    QRadioButton* optTripl_;
    QPushButton* cmdImprimir_;
    QString picLogo_, picVert_, picAss_;
    bool mostrada_ = false;
    bool ativacaoPendente_ = false;
};

} // namespace zalt
