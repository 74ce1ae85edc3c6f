/*
 * Fills a cheque form on a raw printer in one of two layouts. ImprimeCheque picks the layout by
 * bank number. Both layouts first take the data apart once in DadosCheque, then write fixed
 * numbers of blanks and line ends so that each value lands in its printed box. Both jobs carry
 * kNomeTrabalhoCheque.
 */
#include "ImprimeCheque.h"

#include "printing/Dinheiro.h"
#include "printing/Extenso.h"
#include "printing/RawPrint.h"
#include "printing/TextPrimitives.h"
#include <QStringList>

namespace zalt {

namespace {

const QByteArray kEspacamento16 = QByteArrayLiteral("\x1b" "2");                 // ESC "2": 1/6 inch
const QString kEspacamento672 = QStringLiteral("\x1b" "A") + QChar(6);            // ESC "A" 6: 6/72 inch
const QString kCondensadoDuplo = QStringLiteral("\x0f\x1b\x1b" "G");               // SI ESC ESC "G"

// What both layouts print, taken apart once. Data never carries a printer code.
struct DadosCheque {
    QString valor, extenso, favorecido, dia, mes, ano, cidade;

    // An amount that leDinheiro cannot read leaves extenso empty, while valor still prints as
    // typed. The date is split on '/' into day, month and year; a missing part is empty, and a
    // month outside 1 to 12 gives an empty name.
    DadosCheque(const QString& sValor, const QString& sFavorecido, const QString& sDataDeposito,
                const QString& sNmMun)
        : valor(semControle(sValor)), favorecido(semControle(sFavorecido)), cidade(semControle(sNmMun)) {
        if (const auto lido = leDinheiro(sValor))
            extenso = Extenso(*lido, QStringLiteral("REAIS"), QStringLiteral("REAL"));
        const QStringList partes = semControle(sDataDeposito).split(u'/');
        dia = partes.value(0);
        mes = NomeMes(partes.value(1).toInt());
        ano = partes.value(2);
    }
};

QString brancos(int n) {
    return QString(n, u' ');
}

QString campo(QString texto, int largura, bool direita) {
    return FormataCampo(texto, largura, direita);
}

// One line written at column 1 with that many line ends.
void linha(TrabalhoImpressao& t, QString texto, int finais) {
    t.EnviaLinhaImpressora(1, texto, finais);
}

} // namespace

QString NomeMes(int mes) {
    static const char* const nomes[] = {"JANEIRO", "FEVEREIRO", "MARCO",    "ABRIL",   "MAIO",     "JUNHO",
                                        "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(nomes[mes - 1]) : QString();
}

// Returns 23 for the bank with its own layout and 14 otherwise. ImprimeChequeBanco33 prints the
// amount between two '#' marks in a field of 25, which is 23 + 2.
int larguraValorCheque(qint64 nNr_Ofi_Ban) {
    return nNr_Ofi_Ban == kBancoLayoutProprio ? 23 : 14;
}

PrintJob ImprimeCheque(qint64 nNr_Ofi_Ban, const QString& sValor, const QString& sFavorecido,
                       const QString& sDataDeposito, const QString& sNmMun) {
    if (nNr_Ofi_Ban == kBancoLayoutProprio) return ImprimeChequeBanco33(sValor, sFavorecido, sDataDeposito, sNmMun);
    return ImprimeChequePadrao(sValor, sFavorecido, sDataDeposito, sNmMun);
}

PrintJob ImprimeChequePadrao(const QString& sValor, const QString& sFavorecido, const QString& sDataDeposito,
                             const QString& sNmMun) {
    const DadosCheque d(sValor, sFavorecido, sDataDeposito, sNmMun);
    TrabalhoImpressao t(kNomeTrabalhoCheque);
    t.escreveCodigos(kEspacamento16);
    linha(t, kCondensadoDuplo, 0);
    linha(t, brancos(64) + campo(d.valor, 14, true), 2);
    linha(t, brancos(14) + d.extenso.left(64), 1);
    // Words past 64 characters go on the next line uncut. With shorter words this line is empty,
    // but its two line ends keep the payee line in place.
    linha(t, d.extenso.size() > 64 ? brancos(2) + d.extenso.mid(64) : QString(), 2);
    linha(t, brancos(4) + d.favorecido.left(70), 2);
    linha(t,
          brancos(29) + campo(d.cidade, 19, false) + brancos(2) + campo(d.dia, 2, true) + brancos(3) +
              campo(d.mes, 17, false) + brancos(2) + d.ano,
          2);
    linha(t, QString(), 9);
    return t.take();
}

PrintJob ImprimeChequeBanco33(const QString& sValor, const QString& sFavorecido, const QString& sDataDeposito,
                              const QString& sNmMun) {
    const DadosCheque d(sValor, sFavorecido, sDataDeposito, sNmMun);
    // QuebraTexto wraps at 90 characters and marks the breaks with '\r'; only the first three
    // pieces are used.
    const QStringList palavras = QuebraTexto(d.extenso, 90).split(u'\r');
    QString continuacao; // the second wrapped line, and the third after one blank
    if (palavras.size() >= 2) continuacao = brancos(10) + palavras[1];
    if (palavras.size() >= 3) continuacao += u' ' + palavras[2];

    TrabalhoImpressao t(kNomeTrabalhoCheque);
    linha(t, kEspacamento672, 0);
    linha(t, kCondensadoDuplo, 0);
    linha(t, QString(), 2);
    linha(t, brancos(93) + campo(u'#' + d.valor + u'#', 25, true), 4);
    linha(t, brancos(26) + palavras.value(0), 2);
    linha(t, continuacao, 2);
    linha(t, brancos(12) + d.favorecido.left(70), 4);
    // In this layout the city is right-aligned, unlike in the standard layout, and the year prints
    // as its last two digits.
    linha(t,
          brancos(61) + campo(d.cidade, 19, true) + brancos(2) + campo(d.dia, 2, true) + brancos(6) +
              campo(d.mes, 17, false) + brancos(9) + d.ano.right(2),
          2);
    linha(t, QString(), 20);
    return t.take();
}

} // namespace zalt
