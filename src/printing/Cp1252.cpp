#include "printing/Cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zalt {

namespace {

// Characters of the bytes 0x80 to 0x9F; 0 marks a byte without a character.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

char encodeOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighTable.size(); ++i)
        if (kHighTable[i] != 0 && kHighTable[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QByteArray toCp1252(const QString& text) {
    QByteArray out;
    appendCp1252(out, text);
    return out;
}

void appendCp1252(QByteArray& out, QStringView text) {
    const qsizetype antes = out.size();
    const qsizetype n = text.size();
    out.resize(antes + n);
    char* o = out.data() + antes;
    const char16_t* p = text.utf16();
    // Plain ASCII (most lines) is told four characters at a time and copied in one pass.
    std::uint64_t todos = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t quatro;
        std::memcpy(&quatro, p + i, sizeof quatro);
        todos |= quatro;
    }
    for (; i < n; ++i)
        todos |= p[i];
    if ((todos & 0xFF80FF80FF80FF80ull) == 0) {
        for (qsizetype i = 0; i < n; ++i)
            o[i] = static_cast<char>(p[i]);
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        o[i] = encodeOne(p[i]);
}

QString fromCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        char16_t c = u;
        if (u >= 0x80 && u <= 0x9F && kHighTable[u - 0x80] != 0) c = kHighTable[u - 0x80];
        out.append(QChar(c));
    }
    return out;
}

} // namespace zalt
