#pragma once
// Brazilian taxpayer numbers: CPF (11 digits) and CNPJ (14 digits), each ending in two check
// digits computed modulo 11.

#include <string>
#include <string_view>

namespace zalt::backend {

// The full number (digits only) for the first 9 (CPF) or 12 (CNPJ) digits; throws
// std::invalid_argument for anything else.
std::string cpfWithCheckDigits(std::string_view nineDigits);
std::string cnpjWithCheckDigits(std::string_view twelveDigits);

bool isValidCpf(std::string_view digits);
bool isValidCnpj(std::string_view digits);

} // namespace zalt::backend
