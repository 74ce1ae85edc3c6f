#pragma once
// One end-to-end client: a Contexto with the real libcurl transport (its own cookie jar, so
// its own session) against a server, through a proxy that can answer a command with a page of
// its own; message boxes recorded with scripted answers, a memory spooler, ending the program
// recorded instead of done. And the typing of a login.
#include "platform/CurlTransport.h"
#include "platform/Spooler.h"
#include "shell/Contexto.h"
#include "support/CountingBeeper.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace zalt {
class MDIMenu;
}

namespace zalt::test {

// Between the client and the server, as a proxy: every request reaches the server, but for a
// command given to trocaResposta the client gets the body given, with HTTP 200, in place of the
// server's reply (the server did the work all the same). Passes everything else through.
class Proxy : public Transport {
public:
    explicit Proxy(Transport& servidor) : servidor_(servidor) {}
    void trocaResposta(const QString& comando, const QByteArray& corpo) {
        trocas_[comando.toLower()] = corpo;
    }
    HttpReply get(const HttpRequest& request, const std::atomic<bool>& stop) override;

private:
    HttpReply troca(const QString& url, HttpReply reply) const;

    Transport& servidor_;
    QHash<QString, QByteArray> trocas_; // by command in lower case
};

struct ClienteReal {
    explicit ClienteReal(const QString& baseUrl, const TransportSettings& transporte = {});

    CurlTransport transport;
    Proxy proxy{transport}; // what the client's requests go through
    RecordingMessageBoxes boxes;
    CountingBeeper beeper;
    FixedClock clock;
    MemorySpooler spooler;
    Contexto ctx;
    std::vector<int> encerramentos; // exit code of each call to ctx.encerraPrograma
};

// The same with the raw jobs written into a print folder of its own, one file per job.
struct ClienteComPasta {
    explicit ClienteComPasta(const QString& baseUrl);
    // The file names of the jobs in the folder, in the order they were printed.
    QStringList nomesDosTrabalhos() const;
    // The jobs in the folder, in the order they were printed; the folder is emptied.
    std::vector<PrintJob> retiraTrabalhos();

    QTemporaryDir pasta;
    CurlTransport transport;
    RecordingMessageBoxes boxes;
    CountingBeeper beeper;
    FixedClock clock;
    FolderSpooler spooler;
    Contexto ctx;
};

// The action for AoAbrirModal that types the login into the modal login window as a user
// would: company, user and password, each ended with Enter.
std::function<void(QWidget*)> digitaLogin(QString empresa, QString usuario, QString senha);

// Starts the main window and logs in through its login window as a user would; true when the
// login window came and the main window then showed the user's branch.
bool entra(MDIMenu& menu, const QString& empresa, const QString& usuario, const QString& senha);

// A mouse click on a button that must be visible and enabled (a fatal failure otherwise).
void clica(QAbstractButton* botao);

} // namespace zalt::test
