#pragma once
// An exact decimal for amounts, quantities and weights: a 128-bit integer of units of
// 10^-9. Parsed from the server's decimal-point text or from Brazilian notation; rounded
// half away from zero; never goes through binary floating point.
#include <QString>
#include <optional>

namespace zalt {

class Decimal {
public:
    static constexpr int kScale = 9; // decimal places kept

    Decimal() = default;
    static Decimal fromInt(long long v);
    // "1234.5", "-0.25", "12" (the server's form; blanks around are ignored).
    static std::optional<Decimal> parsePoint(const QString& text);
    // "1.234,5", "12,5", "1234" (Brazilian form: "." groups thousands, "," decimals).
    static std::optional<Decimal> parseBrazilian(const QString& text);
    // Either form of a reply field: a missing, empty or unreadable text counts as 0.
    static Decimal fromField(const QString& text);

    Decimal rounded(int places) const; // half away from zero
    Decimal truncated(int places) const;
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }
    Decimal abs() const;
    long long wholePart() const; // towards zero
    int compare(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return units_ == o.units_; }
    bool operator<(const Decimal& o) const { return units_ < o.units_; }
    bool operator<=(const Decimal& o) const { return units_ <= o.units_; }
    bool operator>(const Decimal& o) const { return units_ > o.units_; }
    bool operator>=(const Decimal& o) const { return units_ >= o.units_; }
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(long long k) const;
    Decimal operator-() const;

    // Plain text with a point and no trailing zeros ("12.5", "3", "-0.25"): for the server.
    QString toPointString() const;
    // Shortest Brazilian text after rounding to the given places ("12,5", "3").
    QString toShortBrazilian(int maxPlaces) const;

private:
    __int128 units_ = 0;
};

// The number masks of the printouts and windows, in Brazilian notation:
//   "##,###0.00" -> "1.234,50"   "000000" -> "000123"   "#,###,##0.000" -> "0,500"
// '0' a required digit, '#' an optional one, ',' in the integer part: group thousands with
// ".", '.' the decimal comma; the value is rounded half away from zero to the mask's places;
// a value that rounds to zero never shows a minus sign. Digits beyond the mask are kept.
QString formatMask(const Decimal& value, const QString& mask);
// Same, for a reply field's text (decimal point or comma; unreadable counts as 0).
QString formatMask(const QString& fieldText, const QString& mask);

// Documents: digits filled with leading zeros, then masked. Non-digits are dropped first;
// an empty text gives the empty mask ("   .   .   -  ").
QString formatCpf(const QString& digits);  // "@@@.@@@.@@@-@@"
QString formatCnpj(const QString& digits); // "@@.@@@.@@@/@@@@-@@"
QString formatCep(const QString& digits);  // "@@@@@-@@@"

} // namespace zalt
