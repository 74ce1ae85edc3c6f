#pragma once
// Address labels: sel_filiais_remetente, sel_motivos, sel_etiquetas, exclui_etiquetas,
// sel_dados_remetente, and the sales filter's sel_filias, sel_pais, sel_estado, sel_cidade,
// sel_dados_etq. The label commands also run the housekeeping task that removes labels older
// than kLabelLifetimeDays, once per server day.

#include "commands/Registry.h"
#include "commands/Settings.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zalt::backend {

void registerLabelCommands(CommandRegistry& registry, const ServerSettings& settings);

// A number as the client writes it: digits, then at most one comma and the digits of a fraction
// (no sign, blank or thousands separator), scaled by 10^scale; more fraction digits than the scale
// give nothing.
std::optional<std::int64_t> parseBrScaled(std::string_view text, int scale);

} // namespace zalt::backend
