#pragma once
// Numbers in the form the client shows them (Brazilian notation): thousands dots in groups of
// three, a decimal comma.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zalt::backend {

// "1.234,56", "1234,5", "0,05", "12": the value x10^places. The whole part is plain digits or
// groups of three after a first group of one to three; a comma needs at least one and at most
// `places` decimals. No sign, blank or other character. Nothing for anything else or for a whole
// part above maxWhole (at most 999.999.999.999.999).
std::optional<std::int64_t> parseBrScaled(std::string_view text, int places, std::int64_t maxWhole);

// An amount of money: two decimals at most, above zero, up to 9.999.999.999.999,99; in cents.
std::optional<std::int64_t> parseBrMoney(std::string_view text);

} // namespace zalt::backend
