#pragma once
// Billing orders and notas fiscais: sel_ordem_fatu, sp_can_oft, sel_impr_ordem_fatu,
// Seleciona_Obs_Vnd_X_Ord, Seleciona_Obs_Ord_X_Est, MANUTENCAO_OFT, SP_GERA_NF, sel_gera_nf,
// SEL_SERIE_NF, SEL_MOT_CAN, SEL_NF, sp_can_nf.
//
// Rules kept by these commands:
// - An order or NF of another establishment than the session's is "not found".
// - SP_GERA_NF runs in one write transaction: it checks the order again (open, of the establishment,
//   sales billable, items present, stock available), takes the series' next number, copies the order
//   into the NF, takes the products out of the stock and marks the order invoiced ('F').
// - sp_can_nf puts the products back into the stock. With Tipo_Can "C" the order is reopened ('A'):
//   it is listed again and a new SP_GERA_NF gives it a new NF under a new number. With "S" the order
//   is cancelled ('C') and its sales are marked as not billable. So an order is invoiced exactly
//   when it has one live NF.
// - A repeated SP_GERA_NF, sp_can_nf or sp_can_oft finds the order or NF already changed and is
//   refused with a text saying so.

#include "commands/Registry.h"
#include "commands/Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

void registerEmissionCommands(CommandRegistry& registry, const ServerSettings& settings);

// A quantity or weight in the form the client shows it: thousands dots, decimal comma, up to three
// decimals ("1.234,500", "0,5", "12"); the value x1000. Nothing for anything else or above
// 9.999.999,999.
std::optional<std::int64_t> parseBrQuantity(std::string_view text);

std::string orderNotFoundText(std::int64_t order);
std::string orderInvoicedText(std::int64_t order);
std::string orderCancelledText(std::int64_t order);
std::string nfNotFoundText(std::int64_t number, std::string_view series);
std::string nfCancelledText(std::int64_t number, std::string_view series);
inline constexpr std::string_view kStockShortageText =
    "Produto(s) sem saldo no estoque. Favor alimentar o estoque.";
inline constexpr std::string_view kBlockedSaleText =
    "A venda desta Ordem de Faturamento não pode ser faturada novamente.";
inline constexpr std::string_view kReasonNotFoundText = "Motivo de cancelamento não encontrado.";
inline constexpr std::string_view kLoadOrderMismatchText =
    "A Ordem de Carga informada não confere com a da Ordem de Faturamento.";

} // namespace zalt::backend
