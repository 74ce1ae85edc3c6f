#include "commands/AllCommands.h"

#include "commands/EmissionCommands.h"
#include "commands/LabelCommands.h"
#include "commands/ShellCommands.h"

namespace zalt::backend {

void registerAllCommands(CommandRegistry& registry, SessionManager& sessions,
                         const ServerSettings& settings) {
    registerShellCommands(registry, sessions, settings);
    registerEmissionCommands(registry, settings);
    registerLabelCommands(registry, settings);
}

} // namespace zalt::backend
