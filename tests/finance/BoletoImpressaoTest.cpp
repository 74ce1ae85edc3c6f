// The slip printout: golden transcripts of layout A and layout B (checked by hand once), and
// column checks written from the form's positions, independent of the golden files.
#include "BoletoTeste.h"
#include "finance/ImprimeBoleto.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;
using zalt::testing::comparaComArquivoGolden;
using zalt::testing::linhasImpressas;
using zalt::testing::transcreve;

namespace {

// Text of printed line n (from 1) between print columns de and ate (from 1, the writer's blank
// being column 1).
QString colunas(const QStringList& linhas, int n, int de, int ate) {
    // QStringList::value gives an empty string for a line number past the end and mid() clamps at
    // the line's end, so a range reaching past the text returns only what is printed. For example,
    // n = 5, de = 19, ate = 48 reads mid(18, 30), which is 30 characters of the fifth line.
    return linhas.value(n - 1).mid(de - 1, ate - de + 1);
}

// Dereferences the result of nossoNumeroA without a check, so each number used here must be one
// that call accepts. The agency "1234" and the default account are the ones the window tests
// script for the portfolio.
NossoNumeroA numeroA(const char* numero, const char* conta = "567890") {
    return *nossoNumeroA(QLatin1String(numero), QStringLiteral("1234"), QLatin1String(conta));
}

// Dereferences without a check, like numeroA, so the number must be one nossoNumeroB accepts.
NossoNumeroB numeroB(const char* numero) {
    return *nossoNumeroB(QLatin1String(numero));
}

// Three slips: person J with fine and interest and a reference of 250 characters; person F with
// interest only and an account with a hyphen; person J with the fine only, no reference and an
// amount that rounds.
std::vector<DocumentoBoleto> documentosA() {
    // Tests pick the slips by position, as d[0], d[1] and d[2], so the order of these rows
    // matters. Each linhaBoleto call overrides only the fields it names.
    return documentosBoleto({
        linhaBoleto({{"DC_REF_REC", referenciaLonga(250)}}),
        linhaBoleto({{"PES_JUR", "0"}, {"NR_CGC_CPL", "1234567890"}, {"NM_CLI_ETB", "Maria Aparecida Souza"},
                     {"PC_MULTA", "0"}, {"JUROS_AO_DIA", "1.5"}, {"NR_DOC", "77"}, {"CD_EXT", "F-9"},
                     {"TIPO_DOCTO", "DOCTO_RECEBER"}, {"ID_NR_CTL", "5501"}}),
        linhaBoleto({{"JUROS_AO_DIA", "0"}, {"DC_REF_REC", ""}, {"VL_PRN_DOC", "1234567.895"}}),
    });
}

// Two slips: person F with a reference of 320 characters; person J without reference.
std::vector<DocumentoBoleto> documentosB() {
    // Tests pick these by position, d[0] and d[1].
    return documentosBoleto({
        linhaBoleto({{"PES_JUR", "0"}, {"NR_CGC_CPL", "1234567890"}, {"NM_CLI_ETB", "Maria Aparecida Souza"},
                     {"DC_REF_REC", referenciaLonga(320)}}),
        linhaBoleto({{"DC_REF_REC", ""}, {"PC_MULTA", "0"}, {"JUROS_AO_DIA", "0"}}),
    });
}

// Puts the preparation job before each slip, giving prep, slip, prep, slip and so on. With three
// slips this makes six jobs, and that is the sequence the golden transcripts hold.
std::vector<PrintJob> comPreparacao(const std::vector<PrintJob>& boletos) {
    std::vector<PrintJob> jobs;
    for (const PrintJob& b : boletos) {
        jobs.push_back(trabalhoPreparacaoBoleto());
        jobs.push_back(b);
    }
    return jobs;
}

// The second slip uses an account with a hyphen, so the golden file also covers that form of
// account.
TEST(BoletoImpressao, LayoutAMatchesItsGolden) {
    const auto d = documentosA();
    const auto jobs = comPreparacao({ImprimeBoletoA(d[0], numeroA("123")), ImprimeBoletoA(d[1], numeroA("124", "56789-0")),
                                     ImprimeBoletoA(d[2], numeroA("125"))});
    // An empty result means the transcript matched the file; otherwise the difference text is
    // printed when the check fails.
    const QString diferenca = comparaComArquivoGolden(QStringLiteral("fixtures/finance/boleto-layout-a.txt"), transcreve(jobs));
    EXPECT_TRUE(diferenca.isEmpty()) << s(diferenca);
}

TEST(BoletoImpressao, LayoutBMatchesItsGolden) {
    const auto d = documentosB();
    const auto jobs = comPreparacao({ImprimeBoletoB(d[0], numeroB("123")), ImprimeBoletoB(d[1], numeroB("5"))});
    const QString diferenca = comparaComArquivoGolden(QStringLiteral("fixtures/finance/boleto-layout-b.txt"), transcreve(jobs));
    EXPECT_TRUE(diferenca.isEmpty()) << s(diferenca);
}

TEST(BoletoImpressao, EverySlipAdvancesTheFormTwentyFourLinesAfterItsPrinterCodes) {
    const auto a = documentosA();
    const auto b = documentosB();
    // The printer codes of each layout, then the first line end.
    const QByteArray inicioA(" \x1b" "2 \x0f\x1b" "G  \r\n", 11);
    const QByteArray inicioB(" \x1b" "2 \x0f\x1b" "G \r\n", 10);
    // The thirteen-digit number checks that a long slip number adds no line to the slip.
    const std::vector<std::pair<PrintJob, QByteArray>> slips = {
        {ImprimeBoletoA(a[0], numeroA("123")), inicioA},
        {ImprimeBoletoA(a[2], numeroA("9999999999999")), inicioA},
        {ImprimeBoletoB(b[0], numeroB("123")), inicioB},
        {ImprimeBoletoB(b[1], numeroB("5")), inicioB},
    };
    for (const auto& [job, inicio] : slips) {
        EXPECT_TRUE(job.documentName.isEmpty());
        // When the check fails, the first 12 bytes are shown in hex.
        EXPECT_TRUE(job.bytes.startsWith(inicio)) << job.bytes.left(12).toHex().toStdString();
        // Each slip has exactly 24 line ends, whatever its content, so the form always advances by
        // the same amount.
        EXPECT_EQ(job.bytes.count("\r\n"), 24);
        EXPECT_TRUE(job.bytes.endsWith("\r\n"));
    }
    const PrintJob preparacao = trabalhoPreparacaoBoleto();
    // The preparation job is compared byte for byte and carries no document name.
    EXPECT_EQ(preparacao.bytes, QByteArray::fromHex("200f1b4d"));
    EXPECT_TRUE(preparacao.documentName.isEmpty());
}

TEST(BoletoImpressao, LayoutAFieldsStandInTheirColumns) {
    const auto d = documentosA();
    const QStringList l = linhasImpressas(ImprimeBoletoA(d[0], numeroA("123")));
    // This guard makes the indexing below up to l[16], the 17th line, safe.
    ASSERT_GE(l.size(), 18);
    // The second line is blank up to column 101, and the due date follows it.
    EXPECT_EQ(s(colunas(l, 2, 1, 101)), std::string(101, ' '));
    EXPECT_EQ(s(colunas(l, 2, 102, 117)), "15/02/2009      ");
    EXPECT_EQ(s(colunas(l, 5, 2, 15)), "07/01/2009    ");
    EXPECT_EQ(s(colunas(l, 5, 19, 48)), "4689/1" + std::string(24, ' '));
    EXPECT_EQ(l[5].size(), 129); // the amount ends in column 128, one blank after it
    EXPECT_EQ(s(colunas(l, 6, 113, 128)), "        1.234,50");
    EXPECT_EQ(s(colunas(l, 8, 2, 80)), s(referenciaLonga(79)));
    EXPECT_EQ(s(colunas(l, 10, 2, 80)), s(referenciaLonga(237).mid(158)));
    // Column 200 lies past the end of the line, so colunas returns the rest of the line and the
    // check also proves nothing follows the text.
    EXPECT_EQ(s(colunas(l, 12, 2, 200)), "COBRAR MULTA DE 2,00% + JUROS DE 0,35 AO DIA");
    EXPECT_EQ(s(colunas(l, 13, 2, 200)), "NOSSO NUMERO: 0000000000123/9   CODIGO CLIENTE: C-0042");
    EXPECT_EQ(s(colunas(l, 15, 5, 58).trimmed()), "Comercial Ribeiro Rodrigues Ltda.");
    EXPECT_EQ(s(colunas(l, 15, 101, 118)), "12.345.678/0001-90");
    EXPECT_EQ(s(colunas(l, 16, 2, 32)), "Rua das Palmeiras, 120 - Centro");
    EXPECT_EQ(s(colunas(l, 16, 101, 105)), "I.E. ");
    EXPECT_EQ(s(colunas(l, 16, 106, 125)), "110.042.490.114     ");
    EXPECT_EQ(s(colunas(l, 17, 2, 71).trimmed()), "São Paulo - SP   04101-000");
    EXPECT_EQ(l[16].size(), 71);

    // A person F slip: the ten digits "1234567890" are padded to eleven and printed as
    // "012.345.678-90" in the CNPJ/CPF place.
    const QStringList f = linhasImpressas(ImprimeBoletoA(d[1], numeroA("124", "56789-0")));
    // With a fine of zero, the instruction line speaks of the interest only.
    EXPECT_EQ(s(colunas(f, 12, 2, 200)), "COBRAR JUROS DE 1,50 AO DIA");
    EXPECT_EQ(s(colunas(f, 13, 2, 30)), "NOSSO NUMERO: 0000000000124/8");
    EXPECT_EQ(s(colunas(f, 15, 101, 114)), "012.345.678-90");
}

TEST(BoletoImpressao, LayoutBFieldsStandInTheirColumns) {
    const auto d = documentosB();
    const QStringList l = linhasImpressas(ImprimeBoletoB(d[0], numeroB("123")));
    // This guard makes the indexing below up to l[17] safe.
    ASSERT_GE(l.size(), 19);
    EXPECT_EQ(s(colunas(l, 2, 2, 49)), "ATE O VENCIMENTO, PREFERENCIALMENTE NO SANTANDER");
    EXPECT_EQ(s(colunas(l, 3, 2, 40)), "APOS O VENCIMENTO, SOMENTE NO SANTANDER");
    EXPECT_EQ(s(colunas(l, 3, 86, 101)), "15/02/2009      ");
    EXPECT_EQ(s(colunas(l, 6, 2, 15)), "07/01/2009    ");
    EXPECT_EQ(s(colunas(l, 6, 17, 22)), "4689/1");
    EXPECT_EQ(l[6].size(), 108); // the amount ends in column 107
    EXPECT_EQ(s(colunas(l, 7, 92, 107)), "        1.234,50");
    EXPECT_EQ(s(colunas(l, 9, 2, 80)), s(referenciaLonga(79)));
    EXPECT_EQ(s(colunas(l, 12, 2, 80)), s(referenciaLonga(316).mid(237)));
    EXPECT_EQ(s(l[12]), " COBRAR MULTA DE 2,00% + JUROS DE");
    EXPECT_EQ(s(l[13]), " 0,35 AO DIA");
    EXPECT_EQ(s(colunas(l, 16, 5, 64).trimmed()), "Maria Aparecida Souza");
    EXPECT_EQ(s(colunas(l, 16, 75, 83)), "CNPJ/CPF ");
    EXPECT_EQ(s(colunas(l, 16, 84, 97)), "012.345.678-90");
    EXPECT_EQ(s(colunas(l, 17, 5, 35)), "Rua das Palmeiras, 120 - Centro");
    EXPECT_EQ(s(colunas(l, 17, 75, 79)), "I.E. ");
    EXPECT_EQ(s(colunas(l, 17, 80, 94)), "110.042.490.114");
    EXPECT_EQ(s(colunas(l, 18, 5, 30)), "São Paulo - SP   04101-000");
    EXPECT_EQ(s(colunas(l, 18, 75, 80)), "N.N.  ");
    EXPECT_EQ(s(colunas(l, 18, 81, 87)), "0000123");
    EXPECT_EQ(s(colunas(l, 18, 88, 89)), "-6");
    EXPECT_EQ(l[17].size(), 89);
}

TEST(BoletoImpressao, AmountsWiderThanTheirFieldPrintWholeEndingWhereTheFieldEnds) {
    // Layout A: line 6, the field 113 to 128; layout B: line 7, the field 92 to 107. Each line
    // ends with one blank after the amount.
    struct Caso {
        const char* valor;
        const char* impresso;
    };
    const Caso casos[] = {
        {"1234.5", "1.234,50"},
        {"9999999999.99", "9.999.999.999,99"},      // 16 characters: the field exactly
        {"99999999999.99", "99.999.999.999,99"},    // 17
        {"-99999999999.99", "-99.999.999.999,99"},  // 18
        {"123456789012345678.9", "123.456.789.012.345.678,90"},
    };
    for (const Caso& c : casos) {
        const auto d = documentosBoleto({linhaBoleto({{"VL_PRN_DOC", QLatin1String(c.valor)}})});
        const std::string impresso = c.impresso;
        // Amounts shorter than 16 characters are padded on the left to fill the field, and longer
        // ones are not padded. For example, "1.234,50" (8 characters) becomes 8 blanks and the
        // amount, while the 17-character case stays as it is.
        const std::string campo = std::string(impresso.size() < 16 ? 16 - impresso.size() : 0, ' ') + impresso;
        const QStringList a = linhasImpressas(ImprimeBoletoA(d[0], numeroA("1")));
        // The line is blank column 1, then 128 − size blanks in all, the amount ending in column
        // 128, and one blank after it. For a 16-character amount that is 112 blanks with the
        // amount in columns 113 to 128. The 26-character case starts at column 103, left of the
        // field.
        EXPECT_EQ(s(a.value(5)), std::string(1 + 128 - 1 - campo.size(), ' ') + campo + " ") << c.valor;
        const QStringList b = linhasImpressas(ImprimeBoletoB(d[0], numeroB("1")));
        // The same rule as layout A, with the amount ending in column 107.
        EXPECT_EQ(s(b.value(6)), std::string(1 + 107 - 1 - campo.size(), ' ') + campo + " ") << c.valor;
    }
}

TEST(BoletoImpressao, ReferenceTextPiecesOfSeventyNine) {
    // 79 characters print whole on the first line; the 80th stands alone on the next.
    for (int tamanho : {0, 79, 80, 400}) {
        const auto d = documentosBoleto({linhaBoleto({{"DC_REF_REC", referenciaLonga(tamanho)}})});
        const QStringList a = linhasImpressas(ImprimeBoletoA(d[0], numeroA("1")));
        const QStringList b = linhasImpressas(ImprimeBoletoB(d[0], numeroB("1")));
        const QString ref = referenciaLonga(tamanho);
        // Layout A has three reference lines (indexes 7 to 9) and layout B has four (indexes 8 to
        // 11), so the fourth piece is checked only for B.
        for (int p = 0; p < 4; ++p) {
            const QString pedaco = ref.mid(p * 79, 79);
            // An empty piece still prints one blank after the leading one. For tamanho 80, piece 1
            // is the 80th character alone and piece 2 gives "  ".
            const QString esperado = QStringLiteral(" ") + (pedaco.isEmpty() ? QStringLiteral(" ") : pedaco);
            if (p < 3) {
                EXPECT_EQ(s(a.value(7 + p)), s(esperado)) << tamanho << " A" << 5 + p;
            }
            EXPECT_EQ(s(b.value(8 + p)), s(esperado)) << tamanho << " B" << 6 + p;
        }
    }
}

// A zero fine drops the fine and a zero interest drops the interest, but when both are zero the
// full sentence prints with zeros.
TEST(BoletoImpressao, InstructionLineOfLayoutAByWhichValueIsZero) {
    struct Caso {
        const char* multa;
        const char* juros;
        const char* linha;
    };
    const Caso casos[] = {
        {"0", "0.35", "COBRAR JUROS DE 0,35 AO DIA"},
        {"2", "0", "COBRAR MULTA DE 2,00% AO DIA"},
        {"2", "0.35", "COBRAR MULTA DE 2,00% + JUROS DE 0,35 AO DIA"},
        {"0", "0", "COBRAR MULTA DE 0,00% + JUROS DE 0,00 AO DIA"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(s(instrucaoBoletoA(Decimal::fromField(QLatin1String(c.multa)), Decimal::fromField(QLatin1String(c.juros)))),
                  c.linha);
}

TEST(BoletoImpressao, AmountsAreTheServerValuesRoundedToTwoPlacesOnce) {
    // A fine of 0.004 is the 0,00 the window shows, so the line speaks of the interest only.
    const auto d = documentosBoleto({linhaBoleto(
        {{"PC_MULTA", "0.004"}, {"JUROS_AO_DIA", "1234.565"}, {"VL_PRN_DOC", "0.1"}, {"TX_JUR_DIA", "-0.005"}})});
    // 0.004 is rounded to two places when the document is read, so the fine is already zero here.
    EXPECT_TRUE(d[0].multa.isZero());
    // The expected values show halves rounding away from zero: 1234.565 becomes 1.234,57 and
    // −0.005 becomes −0,01.
    EXPECT_EQ(s(valorBoleto(d[0].jurosDia)), "1.234,57");
    EXPECT_EQ(s(valorBoleto(d[0].valor)), "0,10");
    EXPECT_EQ(s(valorBoleto(d[0].taxaJuros)), "-0,01");
    EXPECT_EQ(s(instrucaoBoletoA(d[0].multa, d[0].jurosDia)), "COBRAR JUROS DE 1.234,57 AO DIA");
}

TEST(BoletoImpressao, DataValuesNeverSendPrinterCodes) {
    // The name carries an ESC byte and the reference carries a CR LF, both inside the data.
    const auto d = documentosBoleto(
        {linhaBoleto({{"NM_CLI_ETB", QStringLiteral("Cliente\x1b@X")}, {"DC_REF_REC", QStringLiteral("linha\r\nsegunda")}})});
    for (const PrintJob& job : {ImprimeBoletoA(d[0], numeroA("1")), ImprimeBoletoB(d[0], numeroB("1"))}) {
        // Exactly two ESC bytes appear, those of the slip's opening, so the ESC inside the name
        // does not reach the printer bytes.
        EXPECT_EQ(job.bytes.count('\x1b'), 2); // ESC "2" and ESC "G" of the slip only
        // The CR LF inside the reference adds no line end, so the slip keeps its 24.
        EXPECT_EQ(job.bytes.count("\r\n"), 24);
    }
}

} // namespace
