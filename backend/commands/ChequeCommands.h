#pragma once
// Cheques: sel_banco_agencia_conta (the company's bank accounts), seleciona_um_controle_cheque_emitido
// (is this cheque in the register?), adiciona_controle_cheque_emitido (records a printed cheque).
//
// Rules kept by these commands:
// - The company, establishment and user of every request are the session's; ID_ETB_ZALT of the
//   account list may be empty (every establishment of the company).
// - A cheque (company, establishment, bank, agency, account, number, series) is recorded once: a
//   second record of the same cheque is refused with chequeAlreadyIssuedText, also when two
//   requests race (the register's primary key decides).
// - Recording needs the right "EMI005", an active account of the company, VL_CH as the client
//   shows money ("1.234,56", above zero) and DT_DEP as a real date dd/mm/yyyy.

#include "commands/Registry.h"

#include <string>
#include <string_view>

namespace zalt::backend {

void registerChequeCommands(CommandRegistry& registry);

std::string chequeAlreadyIssuedText(std::string_view number, std::string_view series);
inline constexpr std::string_view kBankAccountNotFoundText = "Conta bancária não encontrada.";
inline constexpr std::string_view kBankAccountInactiveText = "A conta bancária está inativa.";

} // namespace zalt::backend
