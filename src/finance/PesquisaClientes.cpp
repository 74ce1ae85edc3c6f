/*
 * Keeps one customer search per context and routes its choice to the customer boxes of the search
 * windows. PesquisaClientes records which windows are open and keeps one pending choice per window
 * of kJanelas that is not open. A CaixaCliente registers its window through abre when it is built
 * and takes any pending choice. It then follows the escolhido signal until its destructor calls
 * fecha.
 */
#include "PesquisaClientes.h"

#include "FrmPesqCliente.h"
#include "shell/Contexto.h"

#include <QColor>
#include <QPalette>

namespace zalt {

const QStringList PesquisaClientes::kJanelas = {QStringLiteral("FrmPesqDupli"), QStringLiteral("frmPesqBoleto")};

PesquisaClientes::PesquisaClientes(Contexto& ctx) : ctx_(ctx) {}

PesquisaClientes::~PesquisaClientes() = default;

PesquisaClientes& PesquisaClientes::doContexto(Contexto& ctx) {
    // The instance is held by the context as a shared_ptr, so every window of the same context
    // gets the same search and dialog.
    if (!ctx.pesquisaClientes) ctx.pesquisaClientes = std::make_shared<PesquisaClientes>(ctx);
    return *ctx.pesquisaClientes;
}

FrmPesqCliente& PesquisaClientes::dialogo() {
    if (!dialogo_) dialogo_ = std::make_unique<FrmPesqCliente>(ctx_, *this);
    return *dialogo_;
}

void PesquisaClientes::mostra() {
    dialogo().exec();
}

void PesquisaClientes::entrega(const ClienteEscolhido& cliente) {
    for (const QString& janela : kJanelas)
        if (!abertas_.contains(janela)) pendentes_.insert(janela, cliente);
    emit escolhido(cliente);
}

std::optional<ClienteEscolhido> PesquisaClientes::abre(const QString& janela) {
    abertas_.insert(janela);
    const auto it = pendentes_.constFind(janela);
    if (it == pendentes_.constEnd()) return std::nullopt;
    const ClienteEscolhido cliente = *it;
    // Erased so the pending choice is handed over once; a second abre for the same window gets
    // nothing.
    pendentes_.erase(it);
    return cliente;
}

void PesquisaClientes::fecha(const QString& janela) {
    abertas_.remove(janela);
}

CaixaCliente::CaixaCliente(Contexto& ctx, const QString& janela, QWidget* parent)
    : QLineEdit(parent), pesquisa_(&PesquisaClientes::doContexto(ctx)), janela_(janela) {
    setObjectName(QStringLiteral("txtCliente"));
    setAccessibleName(QStringLiteral("Cliente"));
    setReadOnly(true);
    QPalette cores = palette();
    cores.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    setPalette(cores);
    // abre runs before the connect, so a choice kept while the window was closed and a later live
    // choice arrive through separate paths.
    if (const auto pendente = pesquisa_->abre(janela_)) defineCliente(*pendente);
    connect(pesquisa_.data(), &PesquisaClientes::escolhido, this, &CaixaCliente::defineCliente);
}

CaixaCliente::~CaixaCliente() {
    // The QPointer is null if the search object was destroyed first, and then nothing is called.
    if (pesquisa_) pesquisa_->fecha(janela_);
}

void CaixaCliente::defineCliente(const ClienteEscolhido& cliente) {
    id_ = cliente.id;
    setText(cliente.nome);
    setCursorPosition(0);
}

void CaixaCliente::limpa() {
    id_.clear();
    clear();
}

} // namespace zalt
