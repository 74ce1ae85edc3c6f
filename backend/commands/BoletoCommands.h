#pragma once
// Bank slips: sel_carteira, sel_carteira_cob, sel_boleto, and the marking commands
// altera_docto_cob, altera_docto_rec, insere_car_cob, insere_car_rec.
//
// Rules kept by these commands:
// - Portfolios and documents are those of the session's company; a portfolio or document of
//   another company is "not found". The marking commands carry no company or user key: both
//   come from the session.
// - sel_boleto: ID_CRT_COB names the portfolio; IC_INC_CAR "S" also lists the documents that
//   are in no portfolio yet, "N" only those of the portfolio. Branches as sel_duplicata.
// - NR_BOL_BANC is stored as its whole value ("00123" and "123" are the same number). A number
//   another document of the same portfolio holds is refused; the same number again on the same
//   document answers "OK" and changes nothing.
// - The marking commands answer a status document ("OK" or the refusal text).

#include "commands/Registry.h"

namespace zalt::backend {

void registerBoletoCommands(CommandRegistry& registry);

} // namespace zalt::backend
