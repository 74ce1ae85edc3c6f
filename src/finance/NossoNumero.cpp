/*
 * Computes a slip's bank number and check digit in the two slip layouts, and keeps the running
 * slip number of one print run. Text is checked by soDigitos, turned into a whole value by valor
 * and padded back by comZeros. layoutDaCarteira picks the layout. Layout A pads to 13 digits and
 * takes a modulo-10 digit over a 23-digit base. Layout B pads to 7 digits and takes a modulo-11
 * digit. NumeroBoleto keeps the typed text and steps it by its whole value.
 */
#include "NossoNumero.h"

#include <utility>

namespace zalt {

namespace {

// Empty text counts as not digits, so every caller that needs a number rejects "" here.
bool soDigitos(const QString& texto) {
    if (texto.isEmpty()) return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Whole value of a text of at most 18 digits (the caller has checked the digits).
qint64 valor(const QString& digitos) {
    // Callers cap the text at 18 digits, so the running value stays inside qint64 (eighteen nines
    // is below 2^63).
    qint64 v = 0;
    for (QChar c : digitos)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

QString comZeros(qint64 v, int largura) {
    // arg pads to at least largura but never cuts: 12345678901234 with largura 13 gives 14
    // characters, which nossoNumeroA checks by size.
    return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0'));
}

constexpr int kDigitosA = 13;
constexpr int kDigitosB = 7;
constexpr int kDigitosBase = 23;

} // namespace

std::optional<LayoutBoleto> layoutDaCarteira(const QString& nrCrtCnab) {
    const QString t = nrCrtCnab.trimmed();
    if (!soDigitos(t) || t.size() > 18) return std::nullopt;
    // Compared as a number, so "057" and "57" both give layout A.
    return valor(t) == 57 ? LayoutBoleto::A : LayoutBoleto::B;
}

std::optional<int> CalculaDVModulo10(const QString& base) {
    QString semHifens = base;
    semHifens.remove(u'-');
    // Positions 1 to 23 make the digit; whatever follows them takes no part.
    const QString digitos = semHifens.left(kDigitosBase);
    if (digitos.size() != kDigitosBase || !soDigitos(digitos)) return std::nullopt;
    int soma = 0;
    for (int i = 0; i < kDigitosBase; ++i) {
        // Position i + 1 counted from the left: even positions weigh 2.
        int produto = (digitos.at(i).unicode() - u'0') * ((i + 1) % 2 == 0 ? 2 : 1);
        // A digit 8 at an even position weighs 16, which counts as 1 + 6 = 7.
        if (produto > 9) produto = produto / 10 + produto % 10;
        soma += produto;
    }
    // A sum of 30 gives 10 - 0 = 10, returned as 0; a sum of 27 gives 3.
    const int digito = 10 - soma % 10;
    return digito == 10 ? 0 : digito;
}

std::optional<int> CalculaDVModulo11(const QString& seteDigitos) {
    if (seteDigitos.size() != kDigitosB || !soDigitos(seteDigitos)) return std::nullopt;
    int soma = 0;
    for (int i = 0; i < kDigitosB; ++i)
        soma += (seteDigitos.at(i).unicode() - u'0') * (8 - i);
    const int r = soma % 11;
    if (r == 10) return 1;
    if (r == 0 || r == 1) return 0;
    return 11 - r;
}

bool numeroBoletoValido(const QString& texto) {
    return soDigitos(texto) && texto.size() <= kDigitosA;
}

std::optional<NossoNumeroA> nossoNumeroA(const QString& numero, const QString& agencia, const QString& conta) {
    if (!soDigitos(numero) || numero.size() > 18) return std::nullopt;
    const qint64 v = valor(numero);
    // Leading zeros are dropped by valor before padding: "0042" gives 0000000000042. A value of 14
    // digits or more pads to a longer text and yields no form.
    const QString treze = comZeros(v, kDigitosA);
    if (treze.size() != kDigitosA) return std::nullopt;
    // Agency and account are appended as they stand; CalculaDVModulo10 removes their hyphens and
    // reads only the first 23 digits.
    const std::optional<int> dv = CalculaDVModulo10(treze + agencia + conta);
    if (!dv) return std::nullopt;
    return NossoNumeroA{treze, *dv, numero};
}

std::optional<NossoNumeroB> nossoNumeroB(const QString& numero) {
    if (!soDigitos(numero) || numero.size() > 18) return std::nullopt;
    // A value above 9999999 pads to 8 or more characters, which CalculaDVModulo11 refuses, so no
    // form.
    const QString sete = comZeros(valor(numero), kDigitosB);
    const std::optional<int> dv = CalculaDVModulo11(sete);
    if (!dv) return std::nullopt;
    return NossoNumeroB{sete, *dv, sete + QString::number(*dv)};
}

NumeroBoleto::NumeroBoleto(QString digitado, LayoutBoleto layout) : texto_(std::move(digitado)), layout_(layout) {
    // Only layout B rewrites the typed text, and only when it is all digits; layout A keeps
    // leading zeros as typed.
    if (layout_ == LayoutBoleto::B && soDigitos(texto_)) texto_ = comZeros(valor(texto_), kDigitosB);
}

QString NumeroBoleto::atual() const {
    return texto_;
}

QString NumeroBoleto::depoisDe(qint64 n) const {
    // Text with a non-digit never moves. Layout A "0042" after 1 gives "43"; layout B "0000042"
    // gives "0000043".
    if (n == 0 || !soDigitos(texto_)) return texto_;
    const qint64 v = valor(texto_) + n;
    return layout_ == LayoutBoleto::B ? comZeros(v, kDigitosB) : QString::number(v);
}

void NumeroBoleto::avanca() {
    texto_ = depoisDe(1);
}

} // namespace zalt
