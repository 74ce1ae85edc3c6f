/*
 * Text helpers for replies. They escape attribute values for XML, keeping valid UTF-8 and
 * replacing bad bytes, print scaled integers as decimals, and parse, check and print dates in
 * Brazilian, ISO and US forms. Parsing goes through isValidDate, so every Date returned is a real
 * calendar day. formatBrDate has a hand-written path for in-range values and falls back to
 * snprintf otherwise.
 */
#include "replies/Formats.h"

#include <cstdio>

namespace zalt::backend {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid or encodes
// U+FFFE/U+FFFF, which XML does not allow (a conforming parser refuses a document holding one).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c0 < 0x80) return 1;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so the range starts at 0xC2.
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        len = 2, cp = c0 & 0x1Fu, min = 0x80;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        len = 3, cp = c0 & 0x0Fu, min = 0x800;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        len = 4, cp = c0 & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // `min` rejects overlong forms, for example E0 80 80, which would encode a value below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return len;
}

bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int digitsValue(std::string_view s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// Printable ASCII that an attribute value carries as it is.
constexpr bool plainAttributeByte(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

} // namespace

void appendAttributeValue(std::string& out, std::string_view value) {
    std::size_t i = 0;
    while (i < value.size()) {
        // Runs of plain bytes and valid UTF-8 sequences are copied at once (the common case).
        std::size_t end = i;
        while (end < value.size()) {
            const auto b = static_cast<unsigned char>(value[end]);
            if (plainAttributeByte(b)) {
                ++end;
            } else if (b >= 0x80) {
                const std::size_t len = utf8SequenceLength(value, end);
                // Stops the run so that the byte is handled on its own below.
                if (len == 0) break;
                end += len;
            } else {
                break;
            }
        }
        if (end > i) {
            out.append(value.data() + i, end - i);
            i = end;
            // The whole value was one run, so nothing is left.
            if (i == value.size()) break;
        }
        const char c = value[i];
        switch (c) {
        case '&':
            out += "&amp;";
            ++i;
            continue;
        case '<':
            out += "&lt;";
            ++i;
            continue;
        case '>':
            out += "&gt;";
            ++i;
            continue;
        case '"':
            out += "&quot;";
            ++i;
            continue;
        case '\'':
            out += "&apos;";
            ++i;
            continue;
        // Tab, newline and carriage return go out as character references, since an XML parser
        // normalises literal ones in an attribute to spaces.
        case '\t':
            out += "&#9;";
            ++i;
            continue;
        case '\n':
            out += "&#10;";
            ++i;
            continue;
        case '\r':
            out += "&#13;";
            ++i;
            continue;
        default:
            break;
        }
        const auto uc = static_cast<unsigned char>(c);
        // Other control bytes and DEL are dropped without a replacement.
        if (uc < 0x20 || uc == 0x7F) {
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(value, i);
        // Each bad byte becomes one U+FFFD, so a broken three-byte sequence can give up to three
        // replacements.
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(value.substr(i, len));
        i += len;
    }
}

void appendScaled(std::string& out, std::int64_t scaled, int scale) {
    const bool negative = scaled < 0;
    // Work in unsigned so that the lowest int64 value has a magnitude too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    char digits[32];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Pads so there are scale+1 digits. For -5 with scale 2 the digits become 5,0,0 and the output
    // is "-0.05".
    while (n <= scale)
        digits[n++] = '0'; // at least one digit before the point
    if (negative) out += '-';
    for (int k = n - 1; k >= 0; --k) {
        out += digits[k];
        // The point goes just before the last `scale` digits, and no point is written when scale
        // is 0.
        if (k == scale && scale > 0) out += '.';
    }
}

std::string formatScaled(std::int64_t scaled, int scale) {
    std::string s;
    appendScaled(s, scaled, scale);
    return s;
}

std::string formatScaledShortest(std::int64_t scaled, int scale) {
    std::string s = formatScaled(scaled, scale);
    if (scale <= 0) return s;
    // With scale above zero a '.' is always present, so trimming stops there: "1.50" becomes "1.5"
    // and "2.00" becomes "2".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

bool isValidDate(const Date& d) {
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int last = d.month == 2 && leap ? 29 : kDays[d.month - 1];
    return d.day <= last;
}

std::optional<Date> parseBrDate(std::string_view s) {
    // Fixed width only: "07/03/2024" passes, "7/3/2024" fails.
    if (s.size() != 10 || s[2] != '/' || s[5] != '/') return std::nullopt;
    const auto dd = s.substr(0, 2), mm = s.substr(3, 2), yyyy = s.substr(6, 4);
    // digitsValue assumes digits, so they are checked first.
    if (!allDigits(dd) || !allDigits(mm) || !allDigits(yyyy)) return std::nullopt;
    const Date d{digitsValue(yyyy), digitsValue(mm), digitsValue(dd)};
    if (!isValidDate(d)) return std::nullopt;
    return d;
}

std::optional<Date> parseIsoDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const auto yyyy = s.substr(0, 4), mm = s.substr(5, 2), dd = s.substr(8, 2);
    if (!allDigits(dd) || !allDigits(mm) || !allDigits(yyyy)) return std::nullopt;
    const Date d{digitsValue(yyyy), digitsValue(mm), digitsValue(dd)};
    if (!isValidDate(d)) return std::nullopt;
    return d;
}

std::string formatBrDate(const Date& d) {
    // Written by hand: this runs for every date of every recordset row.
    if (d.day < 0 || d.day > 99 || d.month < 0 || d.month > 99 || d.year < 0 || d.year > 9999) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
        return buf;
    }
    std::string out = "00/00/0000";
    // `digit` keeps only value % 10, so year 2024 writes 2024/1000=2, 2024/100=20→0, 202→2,
    // 2024→4.
    auto digit = [&out](std::size_t at, int value) { out[at] = static_cast<char>('0' + value % 10); };
    digit(0, d.day / 10), digit(1, d.day), digit(3, d.month / 10), digit(4, d.month);
    digit(6, d.year / 1000), digit(7, d.year / 100), digit(8, d.year / 10), digit(9, d.year);
    return out;
}

std::string formatIsoDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string formatUsShortDate(const Date& d) {
    char buf[16];
    // Day and month are unpadded: 3/7/2024.
    std::snprintf(buf, sizeof buf, "%d/%d/%04d", d.month, d.day, d.year);
    return buf;
}

std::string isoToBrDate(std::string_view iso) {
    const auto d = parseIsoDate(iso);
    // Text that is not a valid ISO date gives an empty string.
    return d ? formatBrDate(*d) : std::string();
}

} // namespace zalt::backend
