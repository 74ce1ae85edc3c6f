/*
 * Parses Brazilian-notation text into an integer scaled by 10^places. The whole part is checked
 * and accumulated digit by digit, and the fraction's digits are added at falling place values.
 * parseBrMoney uses two places and also refuses zero.
 */
#include "replies/BrNumbers.h"

namespace zalt::backend {

std::optional<std::int64_t> parseBrScaled(std::string_view text, int places, std::int64_t maxWhole) {
    const std::size_t comma = text.find(',');
    const std::string_view whole = text.substr(0, comma);
    const std::string_view fraction =
        comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (whole.empty() || (comma != std::string_view::npos &&
                          (fraction.empty() || fraction.size() > static_cast<std::size_t>(places))))
        return std::nullopt;
    // The whole part: plain digits, or groups of three separated by dots after a first group of 1-3.
    const bool grouped = whole.find('.') != std::string_view::npos;
    std::int64_t value = 0;
    std::size_t digitsSinceDot = 0;
    bool sawDot = false;
    for (const char ch : whole) {
        if (ch == '.') {
            // "1.234" passes, while "1234.567" (first group of four), "1..2" and ".5" fail.
            if (digitsSinceDot == 0 || (!sawDot && digitsSinceDot > 3) || (sawDot && digitsSinceDot != 3))
                return std::nullopt;
            sawDot = true;
            digitsSinceDot = 0;
            continue;
        }
        if (ch < '0' || ch > '9') return std::nullopt;
        ++digitsSinceDot;
        value = value * 10 + (ch - '0');
        // Checked on every digit, so value stays at most maxWhole before the next multiplication
        // by ten.
        if (value > maxWhole) return std::nullopt;
    }
    // The last group needs three digits too: "1.23" fails.
    if (grouped && digitsSinceDot != 3) return std::nullopt;
    std::int64_t scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    std::int64_t decimals = 0;
    std::int64_t step = scale / 10;
    for (const char ch : fraction) {
        if (ch < '0' || ch > '9') return std::nullopt;
        // "1234,5" with places 2: scale 100, step 10, decimals 50, result 123450.
        decimals += (ch - '0') * step;
        step /= 10;
    }
    return value * scale + decimals;
}

std::optional<std::int64_t> parseBrMoney(std::string_view text) {
    const auto cents = parseBrScaled(text, 2, 9'999'999'999'999);
    // "0" or "0,00" parse as 0 cents and are refused here.
    if (!cents || *cents <= 0) return std::nullopt;
    return cents;
}

} // namespace zalt::backend
