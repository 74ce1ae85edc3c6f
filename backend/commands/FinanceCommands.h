#pragma once
// Financial documents: sel_filiais, Sel_Cliente, sel_duplicata.
//
// Rules kept by these commands:
// - Each names the keys that must be the session's (company, user, server name).
// - sel_filiais lists the branches the user may see; sel_duplicata finds documents of those
//   branches only, so a branch the user may not see gives no rows.
// - Sel_Cliente's Filtro matches a part of the name; every character of it stands for itself
//   (LIKE wildcards escaped) and the "|" the client sends for "&" is turned back first; a Filtro
//   holding a control character is refused (store/LikePattern).
// - sel_duplicata: ID_TIP_DOC is a comma-separated list of whole numbers; ID_PES_CLI and
//   ID_ETB_ZALT are whole numbers or empty (any); the four dates are dd/mm/yyyy or empty (an open
//   bound); anything else is refused with a status text naming the key.

#include "commands/Registry.h"
#include "replies/Formats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

void registerFinanceCommands(CommandRegistry& registry);

// "1,201,262" -> {1, 201, 262}; nothing when empty or when a piece is not a whole number.
std::optional<std::vector<std::int64_t>> parseWholeNumberList(std::string_view text);

std::string invalidDateText(std::string_view key);

// A date key: empty is an open bound; otherwise a real date written dd/mm/yyyy, else refused.
std::optional<Date> optionalDate(const Request& req, std::string_view key);

struct DocumentFilter;
// The due and issue date bounds of the document searches (DT_VNC_DE, DT_VNC_ATE, DT_EMS_DE,
// DT_EMS_ATE), each read by optionalDate.
void readDateBounds(const Request& req, DocumentFilter& filter);

} // namespace zalt::backend
