#include "commands/AllCommands.h"

#include "commands/ChequeCommands.h"
#include "commands/EmissionCommands.h"
#include "commands/BoletoCommands.h"
#include "commands/FinanceCommands.h"
#include "commands/LabelCommands.h"
#include "commands/ShellCommands.h"

namespace zalt::backend {

void registerAllCommands(CommandRegistry& registry, SessionManager& sessions,
                         const ServerSettings& settings) {
    registerShellCommands(registry, sessions, settings);
    registerEmissionCommands(registry, settings);
    registerChequeCommands(registry);
    registerFinanceCommands(registry);
    registerBoletoCommands(registry);
    registerLabelCommands(registry, settings);
}

} // namespace zalt::backend
