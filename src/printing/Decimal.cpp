#include "printing/Decimal.h"

#include <QList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zalt {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr i128 kUnit = 1000000000; // 10^Decimal::kScale
constexpr int kMaxWholeDigits = 27;
// The first magnitude out of range, in units: 10^(27 + 9).
constexpr i128 kLimite = i128(1000000000000000000) * 1000000000000000000;

// Uses of values out of range on this thread, as the watches see them.
thread_local std::uint64_t usosForaDaFaixa = 0;

i128 pow10(int n) {
    static constexpr int64_t kTabela[19] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000};
    if (n >= 0 && n < 19) return kTabela[n];
    i128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

u128 magnitude(i128 v) {
    return v < 0 ? u128(0) - u128(v) : u128(v);
}
i128 withSign(u128 m, bool negative) {
    return negative ? -i128(m) : i128(m);
}
// A magnitude with its sign, or kLimite (out of range) for a magnitude of 10^36 units or more,
// whatever 128 bits it holds.
i128 unidadesComSinal(u128 m, bool negative) {
    return m < u128(kLimite) ? withSign(m, negative) : kLimite;
}

// The text of a value out of range, seen by the open watches.
QString textoForaDaFaixa() {
    registraForaDaFaixa();
    return kTextoForaDaFaixa;
}

// n / d rounded half away from zero, d > 0.
u128 divRoundHalfUp(u128 n, u128 d) {
    if (n <= u128(UINT64_MAX) && d <= u128(UINT64_MAX)) { // the usual amounts: 64-bit division
        const uint64_t n64 = uint64_t(n), d64 = uint64_t(d);
        const uint64_t q = n64 / d64, r = n64 % d64;
        return r >= d64 - r ? q + 1 : q;
    }
    const u128 q = n / d;
    const u128 r = n % d;
    return r >= d - r ? q + 1 : q;
}

int digitValue(QChar c) {
    return c.unicode() - u'0';
}
int digitValue(char c) {
    return c - '0';
}
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
template <typename View> bool allDigits(View s) {
    return std::all_of(s.begin(), s.end(), [](auto c) { return isAsciiDigit(c); });
}

// Units of 10^-9 from the digits of the whole part and of the decimals (both plain digit
// runs, already checked); decimals past the ninth round half away from zero. More whole
// digits than the range holds give kLimite, itself out of range.
template <typename View> i128 unitsFromDigits(View whole, View decimals, bool negative) {
    std::size_t first = 0;
    while (first < std::size_t(whole.size()) && digitValue(whole[first]) == 0)
        ++first;
    if (std::size_t(whole.size()) - first > std::size_t(kMaxWholeDigits)) return kLimite;
    if (std::size_t(whole.size()) - first <= 9 && std::size_t(decimals.size()) <= std::size_t(Decimal::kScale)) {
        // The usual amounts: at most 18 digits in all, within 64 bits.
        uint64_t m = 0;
        for (std::size_t i = first; i < std::size_t(whole.size()); ++i)
            m = m * 10 + uint64_t(digitValue(whole[i]));
        for (std::size_t i = 0; i < std::size_t(Decimal::kScale); ++i)
            m = m * 10 + (i < std::size_t(decimals.size()) ? uint64_t(digitValue(decimals[i])) : 0);
        return withSign(m, negative);
    }
    u128 m = 0;
    for (std::size_t i = first; i < std::size_t(whole.size()); ++i)
        m = m * 10 + digitValue(whole[i]);
    const std::size_t places = std::size_t(decimals.size());
    for (std::size_t i = 0; i < std::size_t(Decimal::kScale); ++i)
        m = m * 10 + (i < places ? digitValue(decimals[i]) : 0);
    if (places > std::size_t(Decimal::kScale) && digitValue(decimals[Decimal::kScale]) >= 5) ++m;
    return withSign(m, negative);
}

// The ASCII form of parseEitherSeparator, straight from the bytes. A byte outside ASCII is
// no digit, sign, separator or blank here, so such a text reads as nothing.
std::optional<i128> parseAsciiEitherSeparator(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t sep = s.find_first_of(".,");
    const std::string_view whole = s.substr(0, sep);
    const std::string_view decimals = sep == std::string_view::npos ? std::string_view() : s.substr(sep + 1);
    if (whole.empty() && decimals.empty()) return std::nullopt;
    if (!allDigits(whole) || !allDigits(decimals)) return std::nullopt;
    return unitsFromDigits(whole, decimals, negative);
}

// Sign, whole part and decimals of a number text, with the given decimal separator; the
// whole part may carry "." thousands separators when grouped is set.
std::optional<i128> parseNumber(const QString& text, QChar separator, bool grouped) {
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    const qsizetype sep = s.indexOf(separator);
    QStringView whole = sep < 0 ? s : s.left(sep);
    const QStringView decimals = sep < 0 ? QStringView() : s.mid(sep + 1);
    if (whole.isEmpty() && decimals.isEmpty()) return std::nullopt;
    if (!allDigits(decimals)) return std::nullopt;

    QString wholeDigits;
    if (grouped && whole.contains(u'.')) {
        const auto groups = whole.split(u'.');
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const auto n = groups[i].size();
            const bool sizeOk = i == 0 ? (n >= 1 && n <= 3) : n == 3;
            if (!sizeOk || !allDigits(groups[i])) return std::nullopt;
            wholeDigits += groups[i];
        }
    } else {
        if (!allDigits(whole)) return std::nullopt;
        wholeDigits = whole.toString();
    }
    return unitsFromDigits(QStringView(wholeDigits), decimals, negative);
}

// The decimal digits of v into the end of buf (at least 40 chars); returns where they start.
char* digitsInto(u128 v, char* end) {
    char* p = end;
    if (v <= u128(UINT64_MAX)) {
        uint64_t w = uint64_t(v);
        do {
            *--p = static_cast<char>('0' + int(w % 10));
            w /= 10;
        } while (w > 0);
        return p;
    }
    do {
        *--p = static_cast<char>('0' + int(v % 10));
        v /= 10;
    } while (v > 0);
    return p;
}

// Whole part, separator and the decimals without trailing zeros; no separator when none.
QString plainText(i128 units, QChar separator) {
    const u128 m = magnitude(units);
    char buf[96];
    char* const end = buf + sizeof buf;
    // Decimals first (right to left), without trailing zeros.
    u128 frac = m % u128(kUnit);
    char* p = end;
    if (frac != 0) {
        int places = Decimal::kScale;
        while (frac % 10 == 0) {
            frac /= 10;
            --places;
        }
        for (int i = 0; i < places; ++i) {
            *--p = static_cast<char>('0' + int(frac % 10));
            frac /= 10;
        }
        *--p = static_cast<char>(separator.unicode());
    }
    p = digitsInto(m / u128(kUnit), p);
    if (units < 0) *--p = '-';
    return QString::fromLatin1(p, end - p);
}

int clampPlaces(int places) {
    return std::clamp(places, 0, Decimal::kScale);
}

} // namespace

void registraForaDaFaixa() {
    ++usosForaDaFaixa;
}

OutOfRangeWatch::OutOfRangeWatch() : inicio_(usosForaDaFaixa) {}

bool OutOfRangeWatch::seen() const {
    return usosForaDaFaixa != inicio_;
}

Decimal Decimal::naFaixa(i128 units) {
    return units > -kLimite && units < kLimite ? Decimal(units) : outOfRange();
}

Decimal Decimal::fromInt(long long v) {
    return Decimal(i128(v) * kUnit);
}

std::optional<Decimal> Decimal::parsePoint(const QString& text) {
    const auto units = parseNumber(text, u'.', false);
    if (!units) return std::nullopt;
    return naFaixa(*units);
}

std::optional<Decimal> Decimal::parseBrazilian(const QString& text) {
    const auto units = parseNumber(text, u',', true);
    if (!units) return std::nullopt;
    return naFaixa(*units);
}

std::optional<Decimal> Decimal::parseEitherSeparator(std::string_view utf8) {
    if (const auto units = parseAsciiEitherSeparator(utf8)) return naFaixa(*units);
    // Blanks outside ASCII around the number: the general reading.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;
    return parseBrazilian(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).replace(u'.', u','));
}

Decimal Decimal::fromField(const QString& text) {
    if (auto d = parsePoint(text)) return *d;
    if (auto d = parseBrazilian(text)) return *d;
    return Decimal();
}

// Below, every operation gives out of range for an operand out of range. Values in range
// are below 10^36 units, so a sum or difference of two stays far within 128 bits and only
// has to be placed in the range; products and quotients are checked as they are formed.

Decimal Decimal::rounded(int places) const {
    if (isOutOfRange()) return *this;
    const u128 step = u128(pow10(kScale - clampPlaces(places)));
    // Rounding up may reach 10^27.
    return naFaixa(withSign(divRoundHalfUp(magnitude(units_), step) * step, units_ < 0));
}

Decimal Decimal::truncated(int places) const {
    if (isOutOfRange()) return *this;
    const i128 step = pow10(kScale - clampPlaces(places));
    return Decimal(units_ / step * step);
}

Decimal Decimal::abs() const {
    return isNegative() ? -*this : *this;
}

long long Decimal::wholePart() const {
    const i128 whole = units_ / kUnit;
    constexpr auto lo = std::numeric_limits<long long>::min();
    constexpr auto hi = std::numeric_limits<long long>::max();
    if (!isOutOfRange() && whole >= lo && whole <= hi) return static_cast<long long>(whole);
    registraForaDaFaixa();
    if (isOutOfRange()) return 0;
    return whole < lo ? lo : hi;
}

int Decimal::compare(const Decimal& o) const {
    return units_ < o.units_ ? -1 : (units_ > o.units_ ? 1 : 0);
}

Decimal Decimal::operator+(const Decimal& o) const {
    if (isOutOfRange() || o.isOutOfRange()) return outOfRange();
    return naFaixa(units_ + o.units_);
}
Decimal Decimal::operator-(const Decimal& o) const {
    if (isOutOfRange() || o.isOutOfRange()) return outOfRange();
    return naFaixa(units_ - o.units_);
}
Decimal Decimal::operator*(long long k) const {
    i128 produto = 0;
    if (isOutOfRange() || __builtin_mul_overflow(units_, i128(k), &produto)) return outOfRange();
    return naFaixa(produto);
}
Decimal Decimal::operator-() const {
    // The range is the same on both sides of zero.
    return isOutOfRange() ? *this : Decimal(-units_);
}

Decimal Decimal::operator*(const Decimal& o) const {
    if (isOutOfRange() || o.isOutOfRange()) return outOfRange();
    // (aw + af)(bw + bf) with whole parts w and fractions f in units. Whole parts are below
    // 10^27, so only aw x bw x 10^9 can leave 128 bits; the other partial products and their
    // sum stay below 2 x 10^36 + 1.
    const u128 a = magnitude(units_), b = magnitude(o.units_);
    const u128 unit = u128(kUnit);
    const u128 aw = a / unit, af = a % unit, bw = b / unit, bf = b % unit;
    u128 m = 0;
    if (__builtin_mul_overflow(aw, bw, &m) || __builtin_mul_overflow(m, unit, &m) ||
        __builtin_add_overflow(m, aw * bf + af * bw + divRoundHalfUp(af * bf, unit), &m))
        return outOfRange();
    return naFaixa(unidadesComSinal(m, (units_ < 0) != (o.units_ < 0)));
}

std::optional<Decimal> Decimal::dividedBy(const Decimal& divisor) const {
    if (divisor.units_ == 0) return std::nullopt;
    if (isOutOfRange() || divisor.isOutOfRange()) return outOfRange();
    const bool negative = (units_ < 0) != (divisor.units_ < 0);
    const u128 a = magnitude(units_), b = magnitude(divisor.units_);
    if (a <= u128(UINT64_MAX)) { // a x 10^9 fits: one division
        const u128 n = a * u128(kUnit);
        u128 q = n / b;
        if (n % b >= b - n % b) ++q;
        return naFaixa(unidadesComSinal(q, negative));
    }
    // Long division: the whole quotient of the units, then nine more decimal digits; a
    // quotient that has left the range only grows, so it stops there.
    u128 q = a / b, r = a % b;
    for (int i = 0; i < kScale; ++i) {
        if (q >= u128(kLimite)) return outOfRange();
        r *= 10;
        q = q * 10 + r / b;
        r %= b;
    }
    if (r >= b - r) ++q;
    return naFaixa(unidadesComSinal(q, negative));
}

QString Decimal::toPointString() const {
    if (isOutOfRange()) return textoForaDaFaixa();
    return plainText(units_, u'.');
}

QString Decimal::toShortBrazilian(int maxPlaces) const {
    const Decimal r = rounded(maxPlaces);
    if (r.isOutOfRange()) return textoForaDaFaixa();
    return plainText(r.units_, u',');
}

// ---------------------------------------------------------------------------------------
// Masks

struct MaskFormat {
    bool grouping = false;
    int minWholeDigits = 0;
    int places = 0;
    int minPlaces = 0; // decimals kept even when zero (up to the last '0' placeholder)
};

// The mask applied to a decimal's units.
struct DecimalMask {
    // The text, built right to left into buf; the view is valid while buf lives.
    static QLatin1StringView format(const Decimal& value, const MaskFormat& fmt, MaskBuffer& buf);
};

namespace {

template <typename Vista> MaskFormat parseMask(Vista mask) {
    MaskFormat fmt;
    bool decimals = false; // past the first '.'
    bool required = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const char16_t c = QChar(mask[i]).unicode();
        if (!decimals && c == u'.') {
            decimals = true;
        } else if (!decimals) {
            if (c == u',') fmt.grouping = true;
            if (c == u'0') required = true;
            if (required && (c == u'0' || c == u'#')) ++fmt.minWholeDigits;
        } else {
            if (c == u'0' || c == u'#') ++fmt.places;
            if (c == u'0') fmt.minPlaces = fmt.places;
        }
    }
    fmt.places = std::min(fmt.places, Decimal::kScale);
    fmt.minPlaces = std::min(fmt.minPlaces, fmt.places);
    return fmt;
}

// The format of a mask given as Latin-1 text. Layouts pass the same few literal masks over
// and over: the last ones read are kept (checked by address, length and text) and not read
// again.
MaskFormat formatoLembrado(QLatin1StringView mask) {
    struct Lembrado {
        const char* dados = nullptr;
        qsizetype tamanho = -1;
        char texto[24] = {};
        MaskFormat formato;
    };
    thread_local std::array<Lembrado, 16> lembrados;
    if (mask.size() > qsizetype(sizeof(Lembrado::texto))) return parseMask(mask);
    const auto endereco = reinterpret_cast<std::uintptr_t>(mask.data());
    Lembrado& l = lembrados[static_cast<std::size_t>((endereco * 0x9E3779B97F4A7C15ull) >> 60)];
    if (l.dados == mask.data() && l.tamanho == mask.size() &&
        std::memcmp(l.texto, mask.data(), static_cast<std::size_t>(mask.size())) == 0)
        return l.formato;
    l.dados = mask.data();
    l.tamanho = mask.size();
    std::memcpy(l.texto, mask.data(), static_cast<std::size_t>(mask.size()));
    l.formato = parseMask(mask);
    return l.formato;
}

} // namespace

QString formatMask(const Decimal& value, const QString& mask) {
    MaskBuffer buf;
    return DecimalMask::format(value, parseMask(QStringView(mask)), buf).toString();
}

QString formatMask(const Decimal& value, QLatin1StringView mask) {
    MaskBuffer buf;
    return DecimalMask::format(value, parseMask(mask), buf).toString();
}

QLatin1StringView formatMask(const Decimal& value, QLatin1StringView mask, MaskBuffer& buf) {
    return DecimalMask::format(value, formatoLembrado(mask), buf);
}

QLatin1StringView DecimalMask::format(const Decimal& value, const MaskFormat& fmt, MaskBuffer& buf) {
    const Decimal r = value.rounded(fmt.places);
    if (r.isOutOfRange()) {
        registraForaDaFaixa();
        return kTextoForaDaFaixa; // static text: outlives any buffer
    }
    const u128 m = magnitude(r.units_);
    const bool cabe64 = m <= u128(UINT64_MAX);
    const u128 whole = cabe64 ? u128(uint64_t(m) / uint64_t(kUnit)) : m / u128(kUnit);

    // Built right to left: decimals (down to minPlaces where zero), comma, grouped whole part.
    char* const end = buf.data() + buf.size();
    char* p = end;
    const uint64_t resto = cabe64 ? uint64_t(m) % uint64_t(kUnit) : uint64_t(m % u128(kUnit));
    uint64_t frac = resto / uint64_t(pow10(Decimal::kScale - fmt.places));
    int places = fmt.places;
    while (places > fmt.minPlaces && frac % 10 == 0) {
        frac /= 10;
        --places;
    }
    for (int i = 0; i < places; ++i) {
        *--p = static_cast<char>('0' + int(frac % 10));
        frac /= 10;
    }
    if (places > 0) *--p = ',';

    char digits[48];
    char* const dEnd = digits + sizeof digits;
    char* d = whole == 0 ? dEnd : digitsInto(whole, dEnd);
    while (dEnd - d < fmt.minWholeDigits)
        *--d = '0';
    const qsizetype n = dEnd - d;
    for (qsizetype i = n - 1, k = 0; i >= 0; --i, ++k) {
        if (fmt.grouping && k > 0 && k % 3 == 0) *--p = '.';
        *--p = d[i];
    }
    if (r.isNegative()) *--p = '-';
    return QLatin1StringView(p, end - p);
}

QString formatMask(const QString& fieldText, const QString& mask) {
    return formatMask(Decimal::fromField(fieldText), mask);
}

QString formatCharMask(const QString& text, const QString& mask) {
    QString out = mask;
    qsizetype next = text.size() - 1;
    for (qsizetype i = mask.size() - 1; i >= 0; --i) {
        if (mask[i] != u'@') continue;
        out[i] = next >= 0 ? text[next--] : QChar(u' ');
    }
    if (next >= 0) out.prepend(text.left(next + 1));
    return out;
}

namespace {

QString digitsOnly(const QString& text) {
    QString out;
    for (QChar c : text)
        if (isAsciiDigit(c)) out += c;
    return out;
}

QString zeroFilled(const QString& text, int length) {
    return (QString(length, u'0') + digitsOnly(text)).right(length);
}

const QString kCpfMask = QStringLiteral("@@@.@@@.@@@-@@");
const QString kCnpjMask = QStringLiteral("@@.@@@.@@@/@@@@-@@");
const QString kCepMask = QStringLiteral("@@@@@-@@@");

} // namespace

QString formatCpf(const QString& digits) {
    return formatCharMask(zeroFilled(digits, 11), kCpfMask);
}
QString formatCnpj(const QString& digits) {
    return formatCharMask(zeroFilled(digits, 14), kCnpjMask);
}
QString formatCep(const QString& digits) {
    return formatCharMask(zeroFilled(digits, 8), kCepMask);
}

QString formatCnpjTransportadora(const QString& text) {
    QString digits = digitsOnly(text);
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return formatCharMask(digits, kCnpjMask);
}

} // namespace zalt
