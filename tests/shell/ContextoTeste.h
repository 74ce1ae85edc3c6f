#pragma once
// A Contexto built from fakes, for window tests: a scripted transport that answers by
// command and records every URL, recorded message boxes, a counting beeper, a fixed clock,
// a memory spooler, the scripted wait notice and password prompt (no password queued: a login
// again is cancelled); ending the program is recorded instead of done.
#include "platform/Settings.h"
#include "platform/Spooler.h"
#include "shell/Contexto.h"
#include "support/CountingBeeper.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedServerDialogs.h"
#include "support/ScriptedTransport.h"
#include <vector>

namespace zalt::test {

// The base URL every test context uses.
inline const QString kBaseUrlTeste = QStringLiteral("http://servidor.teste/Zuvurazev/ZaltEmissao.asp?");

struct ContextoTeste {
    explicit ContextoTeste(Settings settings = settingsTeste());

    static Settings settingsTeste();

    // Fills the session as a login would.
    void logado(qint32 empresa, qint32 estabelecimento, const QString& usuario = QStringLiteral("7"),
                const QString& servidor = QStringLiteral("SRV01"),
                const QString& data = QStringLiteral("07/01/2009"));

    bool encerrado() const { return !encerramentos.empty(); }

    ScriptedTransport transport;
    RecordingMessageBoxes boxes;
    CountingBeeper beeper;
    FixedClock clock;
    MemorySpooler spooler;
    ScriptedWaitNotice aviso;
    ScriptedPasswordPrompt senha;
    Contexto ctx;
    std::vector<int> encerramentos; // exit code of each call to ctx.encerraPrograma
};

} // namespace zalt::test
