/*
 * Builds the raw print jobs of a bank slip in two layouts. Each slip goes through Boleto, whose
 * constructor writes the spacing and print-mode codes before any line; every line is then sent at
 * column 1 with a count of line ends. The set-up job is built separately. Data fields pass through
 * fc or comValor, so control characters are blanked and each field keeps its width.
 */
#include "ImprimeBoleto.h"

#include "printing/RawPrint.h"
#include "printing/TextPrimitives.h"

namespace zalt {

namespace {

QString brancos(int n) {
    return QString(n, u' ');
}

// FormataCampo of a data value, control characters blanked first.
QString fc(const QString& valor, int largura, bool direita = false) {
    QString texto = semControle(valor);
    return FormataCampo(texto, largura, direita);
}

// The amount right-aligned in its field after the line so far; a wider amount is never cut:
// it takes the blanks in front of it first.
QString comValor(QString linha, const Decimal& valor, int largura) {
    const QString texto = valorBoleto(valor);
    // For example, with a line of 111 blanks and a field of 16, an 18-character amount makes
    // cedeBrancosAoNumero give up 2 characters. rightJustified never cuts, so the amount stays 18
    // characters long.
    if (texto.size() > largura) cedeBrancosAoNumero(linha, texto.size() - largura);
    return linha + texto.rightJustified(largura, u' ');
}

// Piece n (from 0) of 79 characters of the reference text; " " when the text does not reach it.
QString pedacoReferencia(const QString& referencia, int n) {
    // Piece 1 is characters 79 to 157. The single blank means the line still has content when the
    // reference is short.
    const QString pedaco = semControle(referencia).mid(n * 79, 79);
    return pedaco.isEmpty() ? QStringLiteral(" ") : pedaco;
}

class Boleto {
public:
    Boleto() {
        // The byte literals are split so that the hex escape cannot swallow the letter after it,
        // and each length is given explicitly.
        trabalho_.escreveCodigos(QByteArray(" \x1b" "2", 3));
        trabalho_.escreveCodigos(QByteArray(" \x0f\x1b" "G", 4));
    }
    void linha(QString texto, int finais) { trabalho_.EnviaLinhaImpressora(1, texto, finais); }
    PrintJob take() { return trabalho_.take(); }

private:
    TrabalhoImpressao trabalho_;
};

} // namespace

PrintJob trabalhoPreparacaoBoleto() {
    TrabalhoImpressao trabalho;
    trabalho.escreveCodigos(QByteArray(" \x0f\x1b" "M", 4));
    return trabalho.take();
}

// Prints the interest alone when only the fine is zero and the fine alone when only the interest
// is zero. When both are non-zero, or both are zero, it prints the combined sentence.
QString instrucaoBoletoA(const Decimal& multa, const Decimal& jurosDia) {
    const QString m = valorBoleto(multa);
    const QString j = valorBoleto(jurosDia);
    if (multa.isZero() && !jurosDia.isZero()) return QStringLiteral("COBRAR JUROS DE ") + j + QStringLiteral(" AO DIA");
    if (jurosDia.isZero() && !multa.isZero()) return QStringLiteral("COBRAR MULTA DE ") + m + QStringLiteral("% AO DIA");
    return QStringLiteral("COBRAR MULTA DE ") + m + QStringLiteral("% + JUROS DE ") + j + QStringLiteral(" AO DIA");
}

PrintJob ImprimeBoletoA(const DocumentoBoleto& d, const NossoNumeroA& nn) {
    Boleto b;
    // The line-end counts of this slip add up to 24 (1+3+1+2+3+1+1+2+1+1+1+7), the slip's height
    // on the form, so changing one count moves every field below it.
    b.linha(QStringLiteral(" "), 1);
    b.linha(brancos(100) + fc(dataBoleto(d.vencimento), 16), 3);
    b.linha(fc(dataBoleto(d.emissao), 14) + brancos(3) + fc(d.numeroDocumento, 30), 1);
    b.linha(comValor(brancos(111), d.valor, 16) + QStringLiteral(" "), 2);
    for (int n = 0; n < 3; ++n)
        b.linha(pedacoReferencia(d.referencia, n), 1);
    b.linha(QStringLiteral(" "), 1);
    b.linha(instrucaoBoletoA(d.multa, d.jurosDia), 1);
    b.linha(QStringLiteral("NOSSO NUMERO: ") + nn.trezeDigitos + QStringLiteral("/") + QString::number(nn.digito) +
                brancos(3) + QStringLiteral("CODIGO CLIENTE: ") + semControle(d.codigoCliente),
            2);
    b.linha(brancos(3) + fc(d.cliente, 54) + brancos(42) + fc(d.cnpjCpf, 49), 1);
    b.linha(fc(d.endereco, 54) + brancos(45) + QStringLiteral("I.E. ") + fc(d.inscricao, 20), 1);
    b.linha(fc(d.municipio + QStringLiteral(" - ") + d.uf + brancos(3) + d.cep, 70), 1);
    b.linha(QStringLiteral(" "), 7);
    return b.take();
}

PrintJob ImprimeBoletoB(const DocumentoBoleto& d, const NossoNumeroB& nn) {
    Boleto b;
    // These counts also add up to 24 (1+1+3+1+2+4+1+2+1+1+1+6), with four reference lines instead
    // of three.
    b.linha(QString(), 1);
    b.linha(QStringLiteral("ATE O VENCIMENTO, PREFERENCIALMENTE NO SANTANDER"), 1);
    b.linha(QStringLiteral("APOS O VENCIMENTO, SOMENTE NO SANTANDER") + brancos(45) + fc(dataBoleto(d.vencimento), 16),
            3);
    b.linha(fc(dataBoleto(d.emissao), 14) + QStringLiteral(" ") + fc(d.numeroDocumento, 30), 1);
    b.linha(comValor(brancos(90), d.valor, 16) + QStringLiteral(" "), 2);
    for (int n = 0; n < 4; ++n)
        b.linha(pedacoReferencia(d.referencia, n), 1);
    b.linha(QStringLiteral("COBRAR MULTA DE ") + valorBoleto(d.multa) + QStringLiteral("% + JUROS DE"), 1);
    b.linha(valorBoleto(d.jurosDia) + QStringLiteral(" AO DIA"), 2);
    b.linha(brancos(3) + fc(d.cliente, 60) + brancos(10) + QStringLiteral("CNPJ/CPF ") + fc(d.cnpjCpf, 49), 1);
    b.linha(brancos(3) + fc(d.endereco, 69) + brancos(1) + QStringLiteral("I.E. ") + fc(d.inscricao, 20), 1);
    b.linha(fc(brancos(3) + d.municipio + QStringLiteral(" - ") + d.uf + brancos(3) + d.cep, 63) + brancos(10) +
                QStringLiteral("N.N.  ") + nn.seteDigitos + QStringLiteral("-") + QString::number(nn.digito),
            1);
    b.linha(QString(), 6);
    return b.take();
}

} // namespace zalt
