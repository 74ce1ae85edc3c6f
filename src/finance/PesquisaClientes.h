#pragma once
// The customer search of the program and where its choice goes.
//
// One customer search dialog (FrmPesqCliente) serves every search window and is kept, hidden,
// while the program runs: the next opening shows the last name typed, the last result and the last
// row. The customer chosen in it goes to the customer box of every search window that takes one,
// whichever window opened the dialog; a window that is not open gets it when it next opens.
//
// A search window plugs in with its customer box alone:
//   txtCliente_ = new CaixaCliente(ctx, QStringLiteral("frmPesqBoleto"), this);
//   connect(cmdPesqCli_, &QPushButton::clicked, this, [this] {
//       PesquisaClientes::doContexto(ctx_).mostra(); ... });
#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace zalt {

class Contexto;
class FrmPesqCliente;

struct ClienteEscolhido {
    QString nome; // NM_PES_CPL
    QString id;   // ID_PES_CLI, what the search windows send as their customer
    friend bool operator==(const ClienteEscolhido&, const ClienteEscolhido&) = default;
};

class PesquisaClientes : public QObject {
    Q_OBJECT
public:
    // The windows whose customer box takes the chosen customer, open or not.
    static const QStringList kJanelas; // "FrmPesqDupli", "frmPesqBoleto"

    explicit PesquisaClientes(Contexto& ctx);
    ~PesquisaClientes() override;

    // The context's one instance, created on first use.
    static PesquisaClientes& doContexto(Contexto& ctx);

    // Shows the dialog modally, centred on the screen; returns when it hides.
    void mostra();
    // The dialog, created on first use.
    FrmPesqCliente& dialogo();

    // The dialog's choice: every open customer box shows it at once (escolhido), and every window
    // of kJanelas that is not open keeps it for its next opening.
    void entrega(const ClienteEscolhido& cliente);

    // A window's customer box opened: from now on it is reached by escolhido(); gives the customer
    // chosen while the window was not open, once.
    std::optional<ClienteEscolhido> abre(const QString& janela);
    // The window was unloaded: the next choice is kept for it again.
    void fecha(const QString& janela);
    bool aberta(const QString& janela) const { return abertas_.contains(janela); }

signals:
    void escolhido(const ClienteEscolhido& cliente);

private:
    Contexto& ctx_;
    std::unique_ptr<FrmPesqCliente> dialogo_;
    QSet<QString> abertas_;
    QHash<QString, ClienteEscolhido> pendentes_;
};

// The read-only customer box of a search window: its text the customer's name, id() the
// customer's id (what the window sends). It is written only by the customer search and emptied
// by limpa(); it belongs to the window named, for as long as it lives.
class CaixaCliente : public QLineEdit {
    Q_OBJECT
public:
    CaixaCliente(Contexto& ctx, const QString& janela, QWidget* parent = nullptr);
    ~CaixaCliente() override;

    QString id() const { return id_; }
    void defineCliente(const ClienteEscolhido& cliente);
    void limpa();

private:
    QPointer<PesquisaClientes> pesquisa_;
    QString janela_;
    QString id_;
};

} // namespace zalt
