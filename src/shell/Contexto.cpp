#include "Contexto.h"
#include "LoginNovamente.h"
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zalt {

Contexto::Contexto(Settings settings_, Transport& transport_, MessageBoxes& boxes_, Beeper& beeper_,
                   Clock& clock_, Spooler& spooler_)
    : settings(std::move(settings_)), transport(transport_), boxes(boxes_), beeper(beeper_), clock(clock_),
      spooler(spooler_), gateway(transport_, boxes_, settings.transport.totalTimeoutMs),
      encerraPrograma(encerraProcesso) {}

Contexto::~Contexto() = default;

void Contexto::ligaDialogosDoServidor(WaitNotice* aviso, PasswordPrompt* senha) {
    gateway.setWaitNotice(aviso);
    loginNovamente_ = senha ? std::make_unique<LoginNovamente>(*this, *senha) : nullptr;
    Gateway::SessionRenewal renovacao;
    if (loginNovamente_)
        renovacao = [login = loginNovamente_.get()](const Gateway::Load& carrega) {
            return login->renova(carrega);
        };
    gateway.setSessionRenewal(std::move(renovacao));
}

void encerraProcesso(int codigo) {
    std::fflush(nullptr);
    // At once: no event loop to unwind, no window to close first, nothing to save.
    std::_Exit(codigo);
}

} // namespace zalt
