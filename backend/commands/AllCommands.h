#pragma once
// Registers every command group of the server.

#include "commands/Registry.h"
#include "commands/Settings.h"

namespace zalt::backend {

void registerAllCommands(CommandRegistry& registry, SessionManager& sessions, const ServerSettings& settings);

} // namespace zalt::backend
