#pragma once
// Pictures of the buttons that the style's standard icons do not say well: drawn here in
// full colour, so that no enabled button looks disabled.
#include <QIcon>

namespace zalt {

// A printer with a printed sheet: printing a document (a billing order, an NF reprint).
QIcon iconeImprimir();
// A document with a red cross: cancelling a document (a billing order, a nota fiscal). It is
// unlike the confirm pictures (a check mark) of the other windows' buttons.
QIcon iconeCancelarDocumento();

} // namespace zalt
