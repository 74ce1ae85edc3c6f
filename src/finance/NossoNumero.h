#pragma once
// The bank's number of a slip (nosso número) in the two forms of the slip printout, their
// check digits, and the running slip number of one print run.
//
// Layout A (CNAB portfolio 57): the slip number with 13 digits; its check digit is the
// modulo-10 digit of a base, the 13 digits followed by the portfolio's agency and account
// (hyphens removed), read over its first 23 digits. The server is told the slip number itself.
// Layout B (every other portfolio): the slip number with 7 digits; its check digit is the
// modulo-11 digit of those 7 digits. The server is told the 7 digits followed by the digit.
#include <QString>
#include <optional>

namespace zalt {

enum class LayoutBoleto { A, B };

// The layout of a portfolio by its CNAB number: 57, compared as a number, is layout A; any
// other whole number layout B; a text that is no whole number has no layout.
std::optional<LayoutBoleto> layoutDaCarteira(const QString& nrCrtCnab);

// Modulo 10 over positions 1 to 23 of the base (every "-" removed first): from the left, digits
// at odd positions count once, those at even positions twice, a two-digit product by the sum
// of its digits; the digit is 10 minus the sum modulo 10, 10 giving 0. Characters after
// position 23 take no part, so a longer agency and account still give a digit. No digit when
// the base, without hyphens, is shorter than 23 or has a non-digit among its first 23.
std::optional<int> CalculaDVModulo10(const QString& base);

// Modulo 11 over the 7 digits, weighted 8 to 2 from the left: remainder 10 gives 1, 0 and 1
// give 0, any other r gives 11 - r. No digit when the text is not exactly 7 digits.
std::optional<int> CalculaDVModulo11(const QString& seteDigitos);

// A slip number as the user may type it in the box: 1 to 13 digits, nothing else.
bool numeroBoletoValido(const QString& texto);

struct NossoNumeroA {
    QString trezeDigitos; // printed after "NOSSO NUMERO: "
    int digito = 0;       // printed after "/"
    QString marcacao;     // NR_BOL_BANC of the marking requests: the slip number as it stands
};

struct NossoNumeroB {
    QString seteDigitos; // printed after "N.N.  "
    int digito = 0;      // printed after "-"
    QString marcacao;    // NR_BOL_BANC: the 7 digits and the check digit
};

// The forms of slip number `numero` (digits) for the portfolio's agency and account; no form when
// the number has more than 13 digits or the base has no check digit (see CalculaDVModulo10).
std::optional<NossoNumeroA> nossoNumeroA(const QString& numero, const QString& agencia, const QString& conta);
// No form when the number does not fit in 7 digits.
std::optional<NossoNumeroB> nossoNumeroB(const QString& numero);

// The running slip number of one print run. The first slip carries the number as typed
// (leading zeros and all, in layout A's requests); each printed slip moves it on by one,
// written without leading zeros in layout A and with seven digits in layout B, whose 7-digit
// form replaces the number typed.
class NumeroBoleto {
public:
    NumeroBoleto(QString digitado, LayoutBoleto layout);
    // The number the next slip takes, as it stands (layout B: its 7-digit form).
    QString atual() const;
    // The number after the n-th next slip (0: atual()).
    QString depoisDe(qint64 n) const;
    void avanca();

private:
    QString texto_;
    LayoutBoleto layout_;
};

} // namespace zalt
