#pragma once
// An exact decimal for amounts, quantities and weights: a 128-bit integer of units of
// 10^-9. Parsed from the server's decimal-point text or from Brazilian notation; rounded
// half away from zero; never goes through binary floating point.
//
// The range is 27 whole digits and 9 decimals, on either side of zero. A value outside it is
// never wrapped or cut: it is a Decimal "out of range" (isOutOfRange()). Reading a number
// with more whole digits gives one, as does any operation whose result leaves the range
// (a sum, a product, a quotient, a rounding up); an operation with an out-of-range operand
// gives one too, so a total over many values carries the state to the end. Such a value has
// no sign and no order: compare only values in range.
//
// Printers check once per document, with an OutOfRangeWatch: turning an out-of-range value
// into text or into a whole number (formatMask, toPointString, toShortBrazilian, wholePart,
// and Extenso) writes kTextoForaDaFaixa in place of digits and is seen by every watch open on
// the thread, so a document that used one is not printed.
#include <QLatin1StringView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zalt {

// What an out-of-range value reads as where it is shown ("fora da faixa").
inline constexpr QLatin1StringView kTextoForaDaFaixa{"fora da faixa"};

class Decimal {
public:
    static constexpr int kScale = 9; // decimal places kept

    Decimal() = default;
    static Decimal fromInt(long long v);
    // "1234.5", "-0.25", "12", ".5" (the server's form; blanks around are ignored; a leading
    // "+" or "-"; more than 9 decimals are rounded). Anything else gives nullopt. In these
    // readings a number with more than 27 whole digits gives an out-of-range value.
    static std::optional<Decimal> parsePoint(const QString& text);
    // "1.234,5", "12,5", "1234" (Brazilian form: "." groups thousands, in groups of three,
    // "," decimals). Anything else (such as "1.5") gives nullopt.
    static std::optional<Decimal> parseBrazilian(const QString& text);
    // A decimal point or a decimal comma, without thousands grouping: "1234.5", "1234,5",
    // "-,25" (UTF-8; blanks around are ignored). Reads as parseBrazilian reads the text with
    // its points turned into commas, so a second separator makes it unreadable (nullopt).
    static std::optional<Decimal> parseEitherSeparator(std::string_view utf8);
    // Either form of a reply field: a missing, empty or unreadable text counts as 0 (a number
    // beyond the range is out of range). The point form is tried first, so "1.234" is one
    // point two three four.
    static Decimal fromField(const QString& text);

    static Decimal outOfRange() { return Decimal(kForaDaFaixa); }
    bool isOutOfRange() const { return units_ == kForaDaFaixa; }

    Decimal rounded(int places) const;   // half away from zero; places 0 to 9
    Decimal truncated(int places) const; // towards zero
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0 && !isOutOfRange(); }
    Decimal abs() const;
    // Towards zero. A whole part beyond long long saturates, an out-of-range value gives 0:
    // both are seen by the open watches.
    long long wholePart() const;
    int compare(const Decimal& o) const; // -1, 0 or 1
    bool operator==(const Decimal& o) const { return units_ == o.units_; }
    bool operator<(const Decimal& o) const { return units_ < o.units_; }
    bool operator<=(const Decimal& o) const { return units_ <= o.units_; }
    bool operator>(const Decimal& o) const { return units_ > o.units_; }
    bool operator>=(const Decimal& o) const { return units_ >= o.units_; }
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(long long k) const;
    // Exact product, rounded half away from zero to 9 decimals (price times quantity).
    Decimal operator*(const Decimal& o) const;
    // Quotient rounded half away from zero to 9 decimals; nullopt when dividing by zero.
    std::optional<Decimal> dividedBy(const Decimal& divisor) const;
    Decimal operator-() const;

    // Plain text with a point and no trailing zeros ("12.5", "3", "-0.25"): for the server.
    QString toPointString() const;
    // Shortest Brazilian text after rounding to the given places ("12,5", "3"), no grouping.
    QString toShortBrazilian(int maxPlaces) const;

private:
    friend struct DecimalMask;
    // The one value outside the range: no sum or product of values in range reaches it.
    static constexpr __int128 kForaDaFaixa =
        -static_cast<__int128>(~static_cast<unsigned __int128>(0) >> 1) - 1;
    explicit Decimal(__int128 units) : units_(units) {}
    // The value of these units; out of range when they leave the range.
    static Decimal naFaixa(__int128 units);
    __int128 units_ = 0;
};

// Sees, while it lives, whether a value out of range was turned into text or a whole number
// on this thread (see above). A printer opens one before it renders a document and asks
// seen() before anything reaches the spooler. Watches may nest.
class OutOfRangeWatch {
public:
    OutOfRangeWatch();
    bool seen() const;

private:
    std::uint64_t inicio_;
};

// Why a printer did not print a document whose watch saw a value out of range, as the windows
// show the reason of a failed print ("A Nota Fiscal nº 12 não foi impressa: Um valor ...").
inline const QString kMotivoForaDaFaixa =
    QStringLiteral("Um valor do documento está fora da faixa que o sistema consegue calcular.");

// Tells the open watches that a value out of range was used: for a conversion with a range of
// its own (the amount in words).
void registraForaDaFaixa();

// The number masks of the printouts and windows, in Brazilian notation:
//   "##,###0.00" -> "1.234,50"   "000000" -> "000123"   "#,###,##0.000" -> "0,500"
//   "#,#00" -> "5.102", "05"     "####0" -> "18" for 17.5   "#" -> "" for 0
// '0' a required digit, '#' an optional one (in the integer part, the digits from the first
// '0' on are required), ',' anywhere in the integer part: group thousands with ".", '.' the
// decimal comma followed by as many decimals as placeholders ('#' decimals drop trailing
// zeros). The value is rounded half away from zero to the mask's places; a value that
// rounds to zero never shows a minus sign. Integer digits beyond the mask are kept.
// Other characters in the mask are ignored.
QString formatMask(const Decimal& value, const QString& mask);
QString formatMask(const Decimal& value, QLatin1StringView mask);
// The same into a buffer of the caller, without allocating: the view lives as long as buf.
using MaskBuffer = std::array<char, 128>;
QLatin1StringView formatMask(const Decimal& value, QLatin1StringView mask, MaskBuffer& buf);
// Same, for a reply field's text (decimal point or comma; unreadable counts as 0).
QString formatMask(const QString& fieldText, const QString& mask);

// Character mask: each '@' takes one character of the text, filled from the right; an '@'
// left without a character prints a blank; the other mask characters print as they stand;
// characters beyond the placeholders stay in front.
//   formatCharMask("123", "@@.@@@") -> "  .123"
QString formatCharMask(const QString& text, const QString& mask);

// Documents: non-digits are dropped, the digits filled with leading zeros to 11, 14 or 8
// (the last 11, 14 or 8 digits kept when there are more), then masked. An empty text gives
// zeros ("000.000.000-00"), as every document fills them.
QString formatCpf(const QString& digits);  // "@@@.@@@.@@@-@@"
QString formatCnpj(const QString& digits); // "@@.@@@.@@@/@@@@-@@"
QString formatCep(const QString& digits);  // "@@@@@-@@@"
// The carrier's CNPJ of the notas fiscais: the digits as a whole number (leading zeros
// dropped, no zero filling) laid into "@@.@@@.@@@/@@@@-@@" from the right, so a CNPJ that
// starts with 0 prints a blank there, and an empty (or digitless) text gives only the dots,
// slash and hyphen: "  .   .   /    -  ".
QString formatCnpjTransportadora(const QString& text);

} // namespace zalt
