#include "printing/Cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // Plain ASCII (most lines) is told several characters at a time and copied in one pass.
    std::uint64_t todos = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight characters at a time: narrowed and stored while they are told; a line that
    // turns out not to be ASCII is written again below, character by character.
    __m128i oito = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        oito = _mm_or_si128(oito, c);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(c, c));
    }
    std::uint64_t metades[2];
    std::memcpy(metades, &oito, sizeof metades);
    todos = metades[0] | metades[1];
    if ((todos & 0xFF80FF80FF80FF80ull) == 0) {
        for (; i < n; ++i)
            todos |= p[i];
        if ((todos & 0xFF80FF80FF80FF80ull) == 0) {
            for (qsizetype k = n & ~qsizetype(7); k < n; ++k)
                o[k] = static_cast<char>(p[k]);
            return;
        }
    }
    for (qsizetype k = 0; k < n; ++k)
        o[k] = encodeOne(p[k]);
#else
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
#endif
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
