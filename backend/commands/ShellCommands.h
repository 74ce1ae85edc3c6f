#pragma once
// Start-up and session commands: VERSAO_ZALT_EMISSAO, LOGIN, verifica_direito_acesso,
// sel_dados_empresa.

#include "commands/Registry.h"
#include "commands/Settings.h"

namespace zalt::backend {

void registerShellCommands(CommandRegistry& registry, SessionManager& sessions,
                           const ServerSettings& settings);

inline constexpr std::string_view kLoginFailedText = "Usuário ou senha inválidos.";
inline constexpr std::string_view kOutdatedVersionStatus = "DESATUALIZADO";

} // namespace zalt::backend
