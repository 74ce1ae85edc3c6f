// The two cheque printouts: golden transcripts (checked once by hand), and column checks written
// from the layouts' stated positions, independent of the golden files.
#include "finance/ImprimeCheque.h"
#include "nf_layouts/Transcricao.h"
#include <gtest/gtest.h>

namespace zalt {
namespace {

using testing::comparaComArquivoGolden;
using testing::linhasImpressas;
using testing::transcreve;

std::string s(const QString& t) {
    return t.toStdString();
}

QString brancos(int n) {
    return QString(n, u' ');
}

// Printed line n (from 1) of a job; the line writer's blank is column 1.
QString linha(const PrintJob& job, int n) {
    return linhasImpressas(job).value(n - 1);
}

int finaisDeLinha(const PrintJob& job) {
    return static_cast<int>(job.bytes.count("\r\n"));
}

struct Cheque {
    const char* golden;
    const char* valor;
    const char* favorecido;
    const char* data;
    const char* cidade;
};

// Small and large amounts, one real, words that wrap, a long payee and city.
const Cheque kCheques[] = {
    {"cheque-um-real", "1,00", "JOSE CARLOS PEREIRA", "05/03/2009", "São Paulo"},
    {"cheque-um-centavo", "0,01", "", "31/12/2010", "Santos"},
    {"cheque-palavras-quebram", "1.234.567,89", "DISTRIBUIDORA DE PAPEIS ALVORADA LTDA", "15/07/2009",
     "Campinas"},
    {"cheque-maior-valor", "9.999.999.999.999,99", "FAVORECIDO COM UM NOME MUITO COMPRIDO QUE PASSA DE SETENTA "
                                                   "CARACTERES NO CHEQUE",
     "01/01/2011", "São José dos Pinhais"},
};

TEST(FinanceChequeImpressao, GoldenTranscriptsOfBothLayouts) {
    for (const Cheque& c : kCheques) {
        const auto valor = QString::fromUtf8(c.valor), fav = QString::fromUtf8(c.favorecido),
                   data = QString::fromUtf8(c.data), cidade = QString::fromUtf8(c.cidade);
        const std::vector<PrintJob> jobs = {ImprimeCheque(237, valor, fav, data, cidade),
                                            ImprimeCheque(33, valor, fav, data, cidade)};
        const QString diferenca = comparaComArquivoGolden(
            QStringLiteral("fixtures/finance/") + QLatin1String(c.golden) + QStringLiteral(".txt"), transcreve(jobs));
        EXPECT_TRUE(diferenca.isEmpty()) << s(diferenca);
    }
    // Every month, in both layouts.
    std::vector<PrintJob> meses;
    for (int mes = 1; mes <= 12; ++mes) {
        const QString data = QStringLiteral("%1/%2/2009").arg(mes * 2, 2, 10, QChar(u'0')).arg(mes, 2, 10, QChar(u'0'));
        meses.push_back(ImprimeChequePadrao(QStringLiteral("100,00"), QStringLiteral("X"), data, QStringLiteral("Santos")));
        meses.push_back(ImprimeChequeBanco33(QStringLiteral("100,00"), QStringLiteral("X"), data, QStringLiteral("Santos")));
    }
    const QString diferenca = comparaComArquivoGolden(QStringLiteral("fixtures/finance/cheque-meses.txt"), transcreve(meses));
    EXPECT_TRUE(diferenca.isEmpty()) << s(diferenca);
}

TEST(FinanceChequeImpressao, BankNumber33SelectsItsOwnLayoutAndEveryOtherTheStandardOne) {
    const QString v = QStringLiteral("1.234,56"), f = QStringLiteral("A"), d = QStringLiteral("05/03/2009"),
                  m = QStringLiteral("Santos");
    const PrintJob padrao = ImprimeChequePadrao(v, f, d, m);
    const PrintJob banco33 = ImprimeChequeBanco33(v, f, d, m);
    for (qint64 banco : {0LL, 1LL, 32LL, 34LL, 237LL, 330LL, 4294967329LL /* 33 + 2^32 */})
        EXPECT_EQ(ImprimeCheque(banco, v, f, d, m).bytes, padrao.bytes) << banco;
    EXPECT_EQ(ImprimeCheque(33, v, f, d, m).bytes, banco33.bytes);
    EXPECT_NE(padrao.bytes, banco33.bytes);
    EXPECT_EQ(padrao.documentName, QStringLiteral("Impressao de Cheque"));
    EXPECT_EQ(banco33.documentName, QStringLiteral("Impressao de Cheque"));
    EXPECT_EQ(larguraValorCheque(33), 23);
    EXPECT_EQ(larguraValorCheque(237), 14);
}

// Standard layout: 1/6-inch spacing first, then SI ESC ESC "G" after the writer's blank; the
// amount right-aligned in 14 after 64 blanks on the same printed line; 18 line ends.
TEST(FinanceChequeImpressao, StandardLayoutColumns) {
    const PrintJob job = ImprimeChequePadrao(QStringLiteral("1.234,56"), QStringLiteral("MARIA SOUZA"),
                                             QStringLiteral("05/03/2009"), QStringLiteral("Santos"));
    EXPECT_TRUE(job.bytes.startsWith(QByteArrayLiteral("\x1b" "2" " \x0f\x1b\x1b" "G ")));
    EXPECT_EQ(finaisDeLinha(job), 18);
    const QString um = linha(job, 1).mid(7); // after ESC "2", the blank and the four set-up codes
    EXPECT_EQ(s(um), s(brancos(1 + 64) + QStringLiteral("      1.234,56")));
    EXPECT_EQ(s(linha(job, 3)), s(brancos(15) + QStringLiteral("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E "
                                                                 "CINQUENTA E SEIS CENT")));
    EXPECT_EQ(s(linha(job, 4)), "   AVOS");
    EXPECT_EQ(s(linha(job, 6)), "     MARIA SOUZA");
    const QString data = linha(job, 8);
    EXPECT_EQ(s(data.mid(30, 19)), "Santos             ");
    EXPECT_EQ(s(data.mid(49, 2)), "  ");
    EXPECT_EQ(s(data.mid(51, 2)), "05");
    EXPECT_EQ(s(data.mid(56, 17)), "MARCO            ");
    EXPECT_EQ(s(data.mid(75)), "2009");
    EXPECT_EQ(s(linha(job, 10)), " ");
}

// Bank-33 layout: ESC "A" 6 and the set-up codes, each after the writer's blank; "#amount#" right-aligned
// in 25 after 93 blanks; the city right-aligned against the day; the year's last two digits; 36
// line ends.
TEST(FinanceChequeImpressao, Bank33LayoutColumns) {
    const PrintJob job = ImprimeChequeBanco33(QStringLiteral("1.234,56"), QStringLiteral("MARIA SOUZA"),
                                              QStringLiteral("05/03/2009"), QStringLiteral("Santos"));
    EXPECT_TRUE(job.bytes.startsWith(QByteArrayLiteral(" \x1b" "A\x06 \x0f\x1b\x1b" "G \r\n\r\n")));
    EXPECT_EQ(finaisDeLinha(job), 36);
    EXPECT_EQ(s(linha(job, 3)), s(brancos(94) + brancos(15) + QStringLiteral("#1.234,56#")));
    EXPECT_EQ(s(linha(job, 7)), s(brancos(27) + QStringLiteral("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E "
                                                                 "CINQUENTA E SEIS CENTAVOS")));
    EXPECT_EQ(s(linha(job, 9)), " "); // the words fit one line: an empty line keeps the payee in place
    EXPECT_EQ(s(linha(job, 11)), s(brancos(13) + QStringLiteral("MARIA SOUZA")));
    const QString data = linha(job, 15);
    EXPECT_EQ(s(data.left(62)), s(brancos(62)));
    EXPECT_EQ(s(data.mid(62, 19)), "             Santos");
    EXPECT_EQ(s(data.mid(83, 2)), "05");
    EXPECT_EQ(s(data.mid(91, 17)), "MARCO            ");
    EXPECT_EQ(s(data.mid(117)), "09");
}

// The words as the amount-in-words table spells them, written out by hand.
TEST(FinanceChequeImpressao, StandardLayoutCutsTheWordsAtCharacter64) {
    struct Caso {
        const char* valor;
        const char* palavras;
        const char* linha3; // after the writer's blank and 14 blanks
        const char* linha4; // after the writer's blank
    } const casos[] = {
        {"777.000,66", "SETECENTOS E SETENTA E SETE MIL REAIS E SESSENTA E SEIS CENTAVOS",
         "SETECENTOS E SETENTA E SETE MIL REAIS E SESSENTA E SEIS CENTAVOS", ""},
        {"444,46", "QUATROCENTOS E QUARENTA E QUATRO REAIS E QUARENTA E SEIS CENTAVOS",
         "QUATROCENTOS E QUARENTA E QUATRO REAIS E QUARENTA E SEIS CENTAVO", "  S"},
        {"1.234.567,89",
         "UM MILHAO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA E SETE REAIS E OITENTA E NOVE CENTAVOS",
         "UM MILHAO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA", "   E SETE REAIS E OITENTA E NOVE CENTAVOS"},
    };
    for (const Caso& c : casos) {
        ASSERT_EQ(QString::fromLatin1(c.linha3).size(), std::min<qsizetype>(64, qstrlen(c.palavras))) << c.valor;
        const PrintJob job =
            ImprimeChequePadrao(QString::fromLatin1(c.valor), {}, QStringLiteral("01/01/2009"), {});
        EXPECT_EQ(s(linha(job, 3)), s(brancos(15) + QLatin1String(c.linha3))) << c.valor;
        EXPECT_EQ(s(linha(job, 4)), " " + std::string(c.linha4)) << c.valor;
        EXPECT_EQ(s(linha(job, 6)), "     ") << c.valor; // an empty payee: the blanks only
    }
}

// Wrapped at 90: the first line after 26 blanks; the second (and the third after one blank) on
// the next printed line after 10 blanks; with one line the next printed line stays empty.
TEST(FinanceChequeImpressao, Bank33LayoutWrapsTheWordsIntoThreeLinesAtMost) {
    struct Caso {
        const char* valor;
        const char* palavras;
        int linhas;
    } const casos[] = {
        {"1.234,56", "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS", 1},
        {"1.234.567,89",
         "UM MILHAO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA E SETE REAIS E OITENTA E NOVE CENTAVOS", 2},
        {"9.999.999.999.999,99",
         "NOVE TRILHOES, NOVECENTOS E NOVENTA E NOVE BILHOES, NOVECENTOS E NOVENTA E NOVE MILHOES, NOVECENTOS E "
         "NOVENTA E NOVE MIL, NOVECENTOS E NOVENTA E NOVE REAIS E NOVENTA E NOVE CENTAVOS",
         3},
    };
    for (const Caso& c : casos) {
        const PrintJob job =
            ImprimeChequeBanco33(QString::fromLatin1(c.valor), {}, QStringLiteral("01/01/2009"), {});
        const QString primeira = linha(job, 7), seguinte = linha(job, 9);
        EXPECT_TRUE(primeira.startsWith(brancos(27)) && primeira.at(27) != u' ') << c.valor;
        EXPECT_LE(primeira.size() - 27, 91) << c.valor;
        if (c.linhas == 1) {
            EXPECT_EQ(s(primeira.mid(27)), c.palavras);
            EXPECT_EQ(s(seguinte), " ");
        } else {
            EXPECT_TRUE(seguinte.startsWith(brancos(11)) && seguinte.at(11) != u' ') << c.valor;
            EXPECT_EQ(s(primeira.mid(27) + u' ' + seguinte.mid(11)), c.palavras) << c.valor;
        }
        EXPECT_EQ(s(linha(job, 11)), s(brancos(13))) << c.valor; // the payee stays on its line
        EXPECT_EQ(finaisDeLinha(job), 36) << c.valor;
    }
}

// The month's name and the year's form, for every month, in both layouts.
TEST(FinanceChequeImpressao, EveryMonthByNameWithoutAccents) {
    const char* const nomes[] = {"JANEIRO", "FEVEREIRO", "MARCO",    "ABRIL",   "MAIO",     "JUNHO",
                                 "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    for (int mes = 1; mes <= 12; ++mes) {
        const QString data = QStringLiteral("09/%1/2031").arg(mes, 2, 10, QChar(u'0'));
        const PrintJob padrao =
            ImprimeChequePadrao(QStringLiteral("5,00"), {}, data, QStringLiteral("Santos"));
        const PrintJob b33 = ImprimeChequeBanco33(QStringLiteral("5,00"), {}, data, QStringLiteral("Santos"));
        EXPECT_EQ(s(linha(padrao, 8).mid(56)), s(QString::fromLatin1(nomes[mes - 1]).leftJustified(17) + "  2031"));
        EXPECT_EQ(s(linha(b33, 15).mid(91)),
                  s(QString::fromLatin1(nomes[mes - 1]).leftJustified(17) + brancos(9) + QStringLiteral("31")));
    }
    EXPECT_EQ(NomeMes(0), QString());
    EXPECT_EQ(NomeMes(13), QString());
}

// Too long for their fields: the city keeps 19 characters, the payee 70, the amount its first 14
// in the standard layout.
TEST(FinanceChequeImpressao, LongValuesKeepTheirFirstCharacters) {
    const QString favorecido = QString(69, u'A') + QStringLiteral("BC");
    const QString cidade = QStringLiteral("São José dos Pinhais"); // 20 characters
    const PrintJob padrao = ImprimeChequePadrao(QStringLiteral("9.999.999.999.999,99"), favorecido,
                                                QStringLiteral("05/03/2009"), cidade);
    EXPECT_EQ(s(linha(padrao, 1).mid(7 + 65)), "9.999.999.999.");
    EXPECT_EQ(s(linha(padrao, 6).mid(5)), s(QString(69, u'A') + u'B'));
    EXPECT_EQ(s(linha(padrao, 8).mid(30, 19)), "São José dos Pinhai");
    const PrintJob b33 = ImprimeChequeBanco33(QStringLiteral("9.999.999.999.999,99"), favorecido,
                                              QStringLiteral("05/03/2009"), cidade);
    EXPECT_EQ(s(linha(b33, 3).mid(94)), s(brancos(3) + QStringLiteral("#9.999.999.999.999,99#")));
    EXPECT_EQ(s(linha(b33, 11).mid(13)), s(QString(69, u'A') + u'B'));
    EXPECT_EQ(s(linha(b33, 15).mid(62, 19)), "São José dos Pinhai");
    // Control characters typed into the payee never reach the printer as codes.
    const PrintJob comControle = ImprimeChequePadrao(QStringLiteral("5,00"),
                                                     QStringLiteral("A"
                                                                    "B"),
                                                     QStringLiteral("05/03/2009"), QStringLiteral("Santos"));
    EXPECT_EQ(s(linha(comControle, 6)), "     A B ");
}

} // namespace
} // namespace zalt
