#pragma once
// The one context object every window gets: the session state, the installation's settings
// and the platform services. The application builds it from the real services
// (src/app/main.cpp); tests build it from fakes. Windows reach for nothing else.
#include "DadosSessao.h"
#include "EstadoEtiquetas.h"
#include "platform/Beeper.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/Spooler.h"
#include "platform/Transport.h"
#include "platform/PageCanvas.h"
#include "platform/PasswordPrompt.h"
#include "platform/WaitNotice.h"
#include "server/Gateway.h"
#include "server/RequestUrl.h"
#include <functional>
#include <memory>

namespace zalt {

class LoginNovamente;
class PesquisaClientes;     // src/finance: the customer search kept for the whole program
struct ChequeNaoRegistrado; // src/finance: a cheque printed whose record is still owed

class Contexto {
public:
    Contexto(Settings settings, Transport& transport, MessageBoxes& boxes, Beeper& beeper, Clock& clock,
             Spooler& spooler);
    ~Contexto();
    Contexto(const Contexto&) = delete;
    Contexto& operator=(const Contexto&) = delete;

    DadosSessao sessao; // written only by FrmLogon
    Settings settings;
    Transport& transport;
    MessageBoxes& boxes;
    Beeper& beeper;
    Clock& clock;
    Spooler& spooler;
    Gateway
        gateway; // CarregaXML over transport, showing its failures in boxes, within the settings' time limit

    // The company and user typed at the login that opened the session (FrmLogon writes them with
    // the session): the login again asks the password of these. Empty until then.
    QString empresaLogin;
    QString usuarioLogin;

    // The dialogs of the server's waits and of the login again (LoginNovamente), plugged into the
    // gateway here and nowhere else: the application's widgets, or the tests' scripted fakes.
    // Without a notice the requests wait where they are made and show nothing; without a
    // password prompt a refusal of the session goes to the window as it came.
    void ligaDialogosDoServidor(WaitNotice* aviso, PasswordPrompt* senha);

    // Kind of addressee of the labels: "C" customers, "F" suppliers; set by the main
    // window's label entries right before the label list opens; empty until then.
    QString gTipoCadastro;
    // The other choices the label windows share (EstadoEtiquetas.h).
    EstadoEtiquetas etiquetas;

    // Ends the program at once with the exit code (nothing is saved). The application's
    // action never returns; a test's action records the call and returns, so every caller
    // stops its own work right after calling it.
    std::function<void(int codigo)> encerraPrograma;

    // Opens the page printer for one document drawn on it; the name identifies the document
    // ("Nota Fiscal 123"), the paper is the document's. The application opens the installation's
    // page printer; tests give a recording canvas; empty: there is no page printer.
    PageCanvasOpener abreImpressoraPagina;

    // The customer search dialog and the customer boxes it writes to, created by the first
    // window that uses them (PesquisaClientes::doContexto) and kept while the program runs.
    std::shared_ptr<PesquisaClientes> pesquisaClientes;

    // A cheque printed whose record the server has not confirmed, kept for the run so that no
    // cheque window prints its number again before the record goes (finance/frmCheque.h).
    std::shared_ptr<ChequeNaoRegistrado> chequeNaoRegistrado;

    // A request to the server: base URL, the command key as the caller spells it, the command.
    RequestUrl pedido(const QString& chaveComando, const QString& comando) const {
        return RequestUrl(settings.baseUrl, chaveComando, comando);
    }

private:
    std::unique_ptr<LoginNovamente> loginNovamente_;
};

// The application's way to end the program: flush the standard streams and exit at once.
void encerraProcesso(int codigo);

} // namespace zalt
