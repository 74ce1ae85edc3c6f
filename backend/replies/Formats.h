#pragma once
// Text forms of values in replies: escaped attribute values, decimals, dates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

// Appends `value` escaped for a double-quoted XML attribute. Tab, LF and CR become character
// references so they survive attribute normalisation; other control characters, which XML 1.0
// cannot carry, are dropped; invalid UTF-8 sequences and U+FFFE/U+FFFF (not XML characters)
// become U+FFFD.
void appendAttributeValue(std::string& out, std::string_view value);

// A decimal held as a scaled whole number: (123456, 2) -> "1234.56"; point, no thousands separator.
std::string formatScaled(std::int64_t scaled, int scale);
void appendScaled(std::string& out, std::int64_t scaled, int scale);
// The same without trailing zeros after the point: (1800, 2) -> "18", (750, 2) -> "7.5".
std::string formatScaledShortest(std::int64_t scaled, int scale);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

bool isValidDate(const Date& d);
std::optional<Date> parseBrDate(std::string_view ddmmyyyy);  // strict "dd/mm/yyyy", a real date
std::optional<Date> parseIsoDate(std::string_view yyyymmdd); // strict "yyyy-mm-dd"
std::string formatBrDate(const Date& d);                     // "07/01/2009"
std::string formatIsoDate(const Date& d);                    // "2009-01-07"
std::string formatUsShortDate(const Date& d); // month/day/year without leading zeros: "1/7/2009"
// A stored ISO date as dd/mm/yyyy; anything that is not an ISO date gives the empty text.
std::string isoToBrDate(std::string_view iso);

} // namespace zalt::backend
