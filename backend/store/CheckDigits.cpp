/*
 * Builds and checks CPF and CNPJ numbers. Two modulo-11 check digits are appended to the base, and
 * the second one is computed over the base plus the first. Validation rebuilds the number from its
 * base and compares.
 */
#include "store/CheckDigits.h"

#include <stdexcept>

namespace zalt::backend {

namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Modulo-11 check digit of `digits` weighted by `weights` (same length): a remainder below 2 gives 0.
char checkDigit(std::string_view digits, const int* weights) {
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[i] - '0') * weights[i];
    // Example: for CPF base 111444777 the first sum is 162. 162 % 11 is 8, giving digit 3. The
    // second sum over 1114447773 is 204, whose remainder 6 gives 5, so the full number is
    // 11144477735.
    const int r = sum % 11;
    return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

} // namespace

std::string cpfWithCheckDigits(std::string_view base) {
    if (base.size() != 9 || !allDigits(base)) throw std::invalid_argument("CPF base must have 9 digits");
    static constexpr int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    std::string n(base);
    n += checkDigit(n, w1);
    n += checkDigit(n, w2);
    return n;
}

std::string cnpjWithCheckDigits(std::string_view base) {
    if (base.size() != 12 || !allDigits(base)) throw std::invalid_argument("CNPJ base must have 12 digits");
    static constexpr int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    std::string n(base);
    n += checkDigit(n, w1);
    n += checkDigit(n, w2);
    return n;
}

bool isValidCpf(std::string_view d) {
    if (d.size() != 11 || !allDigits(d)) return false;
    // Repeated digits pass the arithmetic: 11111111111 gets 1 and 1 as its check digits. They must
    // be refused here.
    if (d.find_first_not_of(d[0]) == std::string_view::npos) return false; // 000.000.000-00 and the like
    return cpfWithCheckDigits(d.substr(0, 9)) == d;
}

bool isValidCnpj(std::string_view d) {
    if (d.size() != 14 || !allDigits(d)) return false;
    if (d.find_first_not_of(d[0]) == std::string_view::npos) return false;
    return cnpjWithCheckDigits(d.substr(0, 12)) == d;
}

} // namespace zalt::backend
