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
#include "support/HeldTransport.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedServerDialogs.h"
#include "support/ScriptedTransport.h"
#include <vector>

namespace zalt::test {

// The base URL every test context uses.
inline const QString kBaseUrlTeste = QStringLiteral("http://servidor.teste/Zuvurazev/ZaltEmissao.asp?");

// How the context's requests reach the scripted transport: called where they are made (the
// window tests' usual way; no wait notice, a time limit of kLimiteNaHoraMs), or as over a
// network, on the gateway's worker thread under the scripted wait notice, where a test can hold
// them (ContextoTeste::rede).
enum class Rede { NaHora, Retida };

struct ContextoTeste {
    explicit ContextoTeste(Settings settings = settingsTeste(), Rede modo = Rede::NaHora);

    // Room for one resend of a write after the first pause, not for a second.
    static constexpr int kLimiteNaHoraMs = 400;

    static Settings settingsTeste();

    // Fills the session as a login would.
    void logado(qint32 empresa, qint32 estabelecimento, const QString& usuario = QStringLiteral("7"),
                const QString& servidor = QStringLiteral("SRV01"),
                const QString& data = QStringLiteral("07/01/2009"));

    bool encerrado() const { return !encerramentos.empty(); }

    ScriptedTransport transport;
    HeldTransport rede{transport};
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
