#pragma once
// One end-to-end client: a Contexto with the real libcurl transport (its own cookie jar, so
// its own session) against a server; message boxes recorded with scripted answers, a memory
// spooler, ending the program recorded instead of done. And the typing of a login.
#include "platform/CurlTransport.h"
#include "platform/Spooler.h"
#include "shell/Contexto.h"
#include "support/CountingBeeper.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace zalt::test {

struct ClienteReal {
    explicit ClienteReal(const QString& baseUrl);

    CurlTransport transport;
    RecordingMessageBoxes boxes;
    CountingBeeper beeper;
    FixedClock clock;
    MemorySpooler spooler;
    Contexto ctx;
    std::vector<int> encerramentos; // exit code of each call to ctx.encerraPrograma
};

// The action for AoAbrirModal that types the login into the modal login window as a user
// would: company, user and password, each ended with Enter.
std::function<void(QWidget*)> digitaLogin(QString empresa, QString usuario, QString senha);

} // namespace zalt::test
