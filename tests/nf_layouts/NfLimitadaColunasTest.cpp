// Column checks of the limited NF layouts, written from the positions each form states
// (position 1 is the line writer's blank), independent of the golden transcripts; and the
// mended readings: decimal quantities, large IPI values, consecutive legal-text slices.
#include "nf_layouts/LayoutsLimitados.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;

namespace {

// The printed lines of the NF job (the last job); line 1 is element 0.
QStringList linhas(LayoutRawNF layout, const NfDocumentBuilder& b, const QString& nf = QStringLiteral("4711"),
                   int estabelecimento = 1) {
    const ReplyDocument reply = b.documento();
    const std::vector<PrintJob> jobs = layout(*DocumentoNF::de(reply), nf, 0, estabelecimento);
    return jobs.empty() ? QStringList() : linhasImpressas(jobs.back());
}

// Characters de to ate (counted from 1) of printed line l.
QString em(const QStringList& ls, int l, int de, int ate) {
    return ls.value(l - 1).mid(de - 1, ate - de + 1);
}

// The column of the first "X" of a line (1-based), 0 when none.
int colunaX(const QStringList& ls, int l) {
    return static_cast<int>(ls.value(l - 1).indexOf(u'X')) + 1;
}

TEST(NfLimitadaColunas, EntradaSaidaMarkStandsWhereEachFormWantsIt) {
    struct Caso {
        LayoutRawNF layout;
        int linha;
        int entrada, saida;
        int estabelecimento = 1;
    };
    const Caso casos[] = {
        {&ImprimeNFLayoutEmp821, 3, 122, 110},  {&ImprimeNFLayoutEmp3301, 3, 107, 91},
        {&ImprimeNFLayoutEmp3081, 3, 117, 99},  {&ImprimeNFLayoutEmp3681, 2, 117, 99},
        {&ImprimeNFLayoutEmp3601, 5, 123, 110}, {&ImprimeNFLayoutEtb5282, 3, 124, 110},
        {&ImprimeNFLayoutEmp3881, 4, 116, 99},  {&ImprimeNFLayoutEtb6001, 4, 116, 99},
        {&ImprimeNFLayoutEmp1521, 2, 125, 110}, {&ImprimeNFLayoutEmp4621, 2, 90, 78, 7321},
        {&ImprimeNFLayoutEmp4621, 2, 90, 78, 1},
    };
    for (const Caso& c : casos) {
        for (const auto& [valor, coluna] : {std::pair{"E", c.entrada}, {"ENTRADA", c.entrada}, {"e", c.saida},
                                            {"S", c.saida}, {"", c.saida}}) {
            const QStringList l =
                linhas(c.layout, NfDocumentBuilder().cabecalho("Ent_Sai", valor), "4711", c.estabelecimento);
            EXPECT_EQ(colunaX(l, c.linha), coluna) << "line " << c.linha << ", Ent_Sai " << valor;
        }
    }
}

TEST(NfLimitadaColunas, NfNumberAtTopAndFoot) {
    struct Caso {
        LayoutRawNF layout;
        int linha, coluna;
        int estabelecimento = 1;
    };
    const Caso casos[] = {
        {&ImprimeNFLayoutEmp821, 3, 151},  {&ImprimeNFLayoutEmp3081, 1, 142},
        {&ImprimeNFLayoutEmp3681, 1, 142}, {&ImprimeNFLayoutEmp3601, 3, 150},
        {&ImprimeNFLayoutEtb5282, 1, 150}, {&ImprimeNFLayoutEmp3881, 2, 152},
        {&ImprimeNFLayoutEmp1521, 1, 150}, {&ImprimeNFLayoutEmp4621, 1, 106, 7321},
        {&ImprimeNFLayoutEmp4621, 1, 120, 1},
    };
    for (const Caso& c : casos) {
        const QStringList l = linhas(c.layout, NfDocumentBuilder(), "4711", c.estabelecimento);
        EXPECT_EQ(em(l, c.linha, c.coluna - 1, c.coluna + 5), " 004711") << c.coluna;
        // A longer number prints whole.
        const QStringList l7 = linhas(c.layout, NfDocumentBuilder(), "1234567", c.estabelecimento);
        EXPECT_EQ(em(l7, c.linha, c.coluna, c.coluna + 6), "1234567") << c.coluna;
    }
    // The foot, counted from the end of the job.
    const struct {
        LayoutRawNF layout;
        int crlf; // line ends after the foot
        int coluna;
        int estabelecimento = 1;
    } rodapes[] = {
        {&ImprimeNFLayoutEmp821, 4, 170},  {&ImprimeNFLayoutEmp3301, 4, 142}, {&ImprimeNFLayoutEmp3081, 6, 10},
        {&ImprimeNFLayoutEmp3681, 5, 147}, {&ImprimeNFLayoutEmp3601, 3, 142}, {&ImprimeNFLayoutEtb5282, 5, 142},
        {&ImprimeNFLayoutEmp3881, 4, 10},  {&ImprimeNFLayoutEtb6001, 4, 12},  {&ImprimeNFLayoutEmp4621, 5, 97, 7321},
        {&ImprimeNFLayoutEmp4621, 5, 112},
    };
    for (const auto& r : rodapes) {
        const QStringList l = linhas(r.layout, NfDocumentBuilder(), "4711", r.estabelecimento);
        const int linha = static_cast<int>(l.size()) - r.crlf + 1;
        EXPECT_EQ(em(l, linha, 1, r.coluna + 5), QString(r.coluna - 1, u' ') + "004711") << r.coluna;
    }
}

// The first item line of the mixed document, field by field, at the positions the forms state.
TEST(NfLimitadaColunas, ItemLinesPutEveryFieldInItsBox) {
    const NfDocumentBuilder b = documentoMisto();
    struct Campo {
        int de, ate;
        const char* texto;
    };
    struct Caso {
        const char* nome;
        LayoutRawNF layout;
        int linha;
        std::vector<Campo> campos;
        int estabelecimento = 1;
    };
    const Caso casos[] = {
        {"821",
         &ImprimeNFLayoutEmp821,
         22,
         {{2, 11, "000123    "}, {15, 24, "PARAFUSO S"}, {78, 81, "5102"}, {86, 89, "1   "}, {91, 94, "000 "},
          {96, 101, "CX    "}, {102, 108, "1,500  "}, {110, 122, "        10,00"}, {123, 141, "              15,00"},
          {146, 147, "18"}, {150, 151, " 5"}, {154, 159, "  0,75"}}},
        {"3081",
         &ImprimeNFLayoutEmp3081,
         23,
         {{2, 11, "000123    "}, {13, 20, "PARAFUSO"}, {74, 77, "1   "}, {80, 83, "000 "}, {86, 89, "CX  "},
          {92, 96, "1.5  "}, {106, 117, "       10,00"}, {126, 138, "        15,00"}, {141, 142, "18"},
          {148, 149, " 5"}, {155, 160, "  0,75"}}},
        {"3681",
         &ImprimeNFLayoutEmp3681,
         21,
         {{2, 11, "000123    "}, {15, 22, "PARAFUSO"}, {86, 89, "000 "}, {93, 98, "CX    "}, {106, 112, "  1,500"},
          {120, 132, "        10,00"}, {137, 155, "              15,00"}, {158, 159, "18"}}},
        {"3301",
         &ImprimeNFLayoutEmp3301,
         19,
         {{2, 11, "000123    "}, {13, 20, "PARAFUSO"}, {73, 76, "1   "}, {78, 81, "000 "}, {84, 87, "CX  "},
          {89, 93, "1.5  "}, {96, 107, "       10,00"}, {108, 120, "        15,00"}, {123, 124, "18"},
          {128, 129, " 5"}, {131, 137, "   0,75"}}},
        {"3601",
         &ImprimeNFLayoutEmp3601,
         26,
         {{2, 11, "000123    "}, {19, 26, "PARAFUSO"}, {90, 93, "000 "}, {97, 102, "CX    "}, {110, 116, "  1,500"},
          {122, 134, "        10,00"}, {138, 156, "              15,00"}, {159, 160, "18"}}},
        {"5282",
         &ImprimeNFLayoutEtb5282,
         24,
         {{19, 26, "PARAFUSO"}, {90, 93, "000 "}, {98, 103, "CX    "}, {110, 116, "  1,500"}}},
        {"3881",
         &ImprimeNFLayoutEmp3881,
         21,
         {{3, 8, "000123"}, {12, 19, "PARAFUSO"}, {100, 103, "000 "}, {106, 109, "CX  "}, {115, 121, "  1,500"},
          {123, 134, "       10,00"}, {142, 154, "        15,00"}, {157, 158, "18"}}},
        {"1521",
         &ImprimeNFLayoutEmp1521,
         31,
         {{5, 20, "000123          "}, {23, 30, "PARAFUSO"}, {68, 71, "01  "}, {73, 76, "000 "}, {79, 82, "CX  "},
          {85, 91, "  1,500"}, {93, 110, "             10,00"}, {113, 140, "                       15,00"},
          {143, 146, "18  "}}},
        {"4621 at 7321",
         &ImprimeNFLayoutEmp4621,
         16,
         {{2, 9, "000123  "}, {13, 20, "PARAFUSO"}, {60, 63, "000 "}, {66, 68, "CX "}, {69, 75, "1,5    "},
          {76, 86, "      10,00"}, {89, 99, "      15,00"}, {102, 103, "18"}},
         7321},
        {"4621 elsewhere",
         &ImprimeNFLayoutEmp4621,
         16,
         {{2, 9, "000123  "}, {13, 20, "PARAFUSO"}, {69, 72, "000 "}, {75, 77, "CX "}, {79, 86, "1,5     "},
          {87, 99, "        10,00"}, {102, 114, "        15,00"}, {117, 118, "18"}},
         4622},
    };
    for (const Caso& c : casos) {
        const QStringList l = linhas(c.layout, b, "4711", c.estabelecimento);
        for (const Campo& f : c.campos)
            EXPECT_EQ(em(l, c.linha, f.de, f.ate), QLatin1String(f.texto)) << c.nome << " " << f.de << "-" << f.ate;
    }
}

// The server's quantity is read with its decimal point as the decimal separator and printed
// in the layout's mask; a missing quantity is 0. Layouts that print it as sent keep it.
TEST(NfLimitadaColunas, QuantitiesKeepTheirDecimalPoint) {
    struct Caso {
        const char* nome;
        LayoutRawNF layout;
        int de, ate; // the quantity's box on the item line
        const char* umEMeio;
        const char* dois;
        const char* ausente;
    };
    const Caso casos[] = {
        {"821", &ImprimeNFLayoutEmp821, 102, 108, "1,500  ", "2,000  ", "0,000  "},
        {"3681", &ImprimeNFLayoutEmp3681, 106, 112, "  1,500", "  2,000", "  0,000"},
        {"3601", &ImprimeNFLayoutEmp3601, 110, 116, "  1,500", "  2,000", "  0,000"},
        {"5282", &ImprimeNFLayoutEtb5282, 110, 116, "  1,500", "  2,000", "  0,000"},
        {"3881", &ImprimeNFLayoutEmp3881, 115, 121, "  1,500", "  2,000", "  0,000"},
        {"1521", &ImprimeNFLayoutEmp1521, 85, 91, "  1,500", "  2,000", "  0,000"},
        {"3301 as sent", &ImprimeNFLayoutEmp3301, 89, 93, "1.5  ", "2.000", "     "},
        {"3081 as sent", &ImprimeNFLayoutEmp3081, 92, 96, "1.5  ", "2.000", "     "},
    };
    for (const Caso& c : casos) {
        const auto quantidade = [&](const QString& qtde) {
            const QStringList l = linhas(c.layout, NfDocumentBuilder().parametro("QT_MAX_IT", "1").item(
                                                       {{"QTDE", qtde}, {"CD_PRO", "MARCA"}}));
            for (const QString& linha : l)
                if (linha.contains("MARCA")) return linha.mid(c.de - 1, c.ate - c.de + 1);
            return QStringLiteral("<no item line>");
        };
        EXPECT_EQ(quantidade("1.5"), QLatin1String(c.umEMeio)) << c.nome;
        EXPECT_EQ(quantidade("2.000"), QLatin1String(c.dois)) << c.nome;
        EXPECT_EQ(quantidade(QString()), QLatin1String(c.ausente)) << c.nome;
    }
}

// An IPI value of 1.000,00 or more keeps its leading digits: it ends at its box's last position
// and takes the blanks in front of it.
TEST(NfLimitadaColunas, IpiValuesNeverLoseTheirLeadingDigits) {
    struct Caso {
        const char* nome;
        LayoutRawNF layout;
        int fim; // last position of the IPI value's box
        const char* vlCabe;
        const char* cabe;
        const char* vlGrande;
        const char* grande;
        int fimGrande; // where the line ends with the larger value
    };
    const Caso casos[] = {
        {"821", &ImprimeNFLayoutEmp821, 159, "234.50", "12  234,50", "1234.50", "12 1234,50", 159},
        {"3301", &ImprimeNFLayoutEmp3301, 137, "1234.50", "12 1234,50", "12345.67", "12 12345,67", 138}, // no blank left to take: printed whole
        {"3081", &ImprimeNFLayoutEmp3081, 160, "234.50", "12     234,50", "1234.50", "12    1234,50", 160},
    };
    for (const Caso& c : casos) {
        // The end of the item line and where the line ends.
        const auto fimDaLinha = [&](const char* valor, int largura, int fim) {
            const QStringList l = linhas(c.layout, NfDocumentBuilder().parametro("QT_MAX_IT", "1").item(
                                                       {{"AQ_IPI", "12"}, {"VL_IPI", valor}, {"CD_PRO", "MARCA"}}));
            for (const QString& linha : l)
                if (linha.contains("MARCA")) {
                    EXPECT_EQ(linha.size(), fim) << c.nome << " " << valor;
                    return linha.right(largura);
                }
            return QStringLiteral("<no item line>");
        };
        const int lc = static_cast<int>(strlen(c.cabe));
        const int lg = static_cast<int>(strlen(c.grande));
        EXPECT_EQ(fimDaLinha(c.vlCabe, lc, c.fim), QLatin1String(c.cabe)) << c.nome;
        EXPECT_EQ(fimDaLinha(c.vlGrande, lg, c.fimGrande), QLatin1String(c.grande)) << c.nome;
    }
}

TEST(NfLimitadaColunas, InstallmentsOfTheWideFormsStandInTheirColumns) {
    // Company 821: installments 1 and 3 at 26-35, 51-60, 71-80; 2 and 4 at 101-110, 126-135,
    // 146-155, on the first two lines of the block.
    const NfDocumentBuilder quatro = NfDocumentBuilder().parcelas(4);
    QStringList l = linhas(&ImprimeNFLayoutEmp821, quatro);
    EXPECT_EQ(em(l, 17, 26, 35), "004711/1  ");
    EXPECT_EQ(em(l, 17, 51, 60), "13/04/2024");
    EXPECT_EQ(em(l, 17, 71, 80), "    300,00");
    EXPECT_EQ(em(l, 17, 101, 110), "004711/2  ");
    EXPECT_EQ(em(l, 18, 126, 135), "12/07/2024");
    EXPECT_EQ(em(l, 18, 1, 25), QString(25, u' '));
    // Companies 3081/3141: 18-27, 30-39, 52-61 and 84-93, 96-105, 118-127, after 16 blanks.
    l = linhas(&ImprimeNFLayoutEmp3081, quatro);
    EXPECT_EQ(em(l, 17, 1, 27), QString(17, u' ') + "004711/1  ");
    EXPECT_EQ(em(l, 17, 30, 39), "    300,00");
    EXPECT_EQ(em(l, 17, 52, 61), "13/04/2024");
    EXPECT_EQ(em(l, 18, 84, 93), "004711/4  ");
    EXPECT_EQ(em(l, 18, 118, 127), "12/07/2024");
    // Company 3681: entries start at 2, 57 and 112; amounts at 14-23, 69-78, 124-133.
    l = linhas(&ImprimeNFLayoutEmp3681, NfDocumentBuilder().parcelas(3));
    EXPECT_EQ(em(l, 16, 2, 11), "004711/1  ");
    EXPECT_EQ(em(l, 16, 57, 66), "004711/2  ");
    EXPECT_EQ(em(l, 16, 112, 121), "004711/3  ");
    EXPECT_EQ(em(l, 16, 124, 133), "    400,00");
    EXPECT_EQ(em(l, 16, 146, 155), "12/06/2024");
}

TEST(NfLimitadaColunas, TaxCreditOfCompany3681) {
    struct Caso {
        const char* emissor;
        const char* base;
        const char* credito; // positions 52-67 of the first line, or "" for the empty block
        const char* taxa;    // from position 33 of the second line
    };
    const Caso casos[] = {
        {"3681", "1000.00", "           18,60", "1,86"},
        {"541", "1000.00", "           18,60", "1,86"},
        {"2161", "1000.00", "            0,00", ""},
        {"3681", "0", "", ""},
    };
    for (const Caso& c : casos) {
        const QStringList l = linhas(&ImprimeNFLayoutEmp3681, NfDocumentBuilder()
                                                                  .parametro("QT_MAX_IT", "0")
                                                                  .cabecalho("ID_EMP_ZALT", c.emissor)
                                                                  .cabecalho("DC_OBS", "")
                                                                  .total("VL_IMPOSTO_CREDITAR", c.base));
        // The credit block takes the 5 lines before the foot's line (which ends the job with 5).
        ASSERT_EQ(l.size(), 47) << c.emissor;
        const int linha = static_cast<int>(l.size()) - 10;
        if (QLatin1String(c.credito).isEmpty()) {
            EXPECT_EQ(l.value(linha), " ") << c.emissor;
            continue;
        }
        EXPECT_EQ(l.value(linha), QString(51, u' ') + c.credito) << c.emissor;
        EXPECT_EQ(l.value(linha + 1), QString(32, u' ') + c.taxa) << c.emissor;
    }
}

TEST(NfLimitadaColunas, Company1521ShiftsTheEmissionDateAfterACpf) {
    const auto data = [](const char* tipo) {
        const QStringList l = linhas(&ImprimeNFLayoutEmp1521, NfDocumentBuilder().cabecalho("IC_TIP_PES", tipo));
        return static_cast<int>(l.value(8).indexOf("14/03/2024")) + 1;
    };
    // 3 + 110 + 3 + 28 blanks and fields after the writer's blank, then 14 or 7 blanks.
    EXPECT_EQ(data("F"), 1 + 3 + 110 + 3 + 28 + 14 + 1);
    EXPECT_EQ(data("J"), 1 + 3 + 110 + 3 + 28 + 7 + 1);
    EXPECT_EQ(data("f"), data("J"));
}

TEST(NfLimitadaColunas, Company1521PrintsTheTotalInWords) {
    const QStringList l =
        linhas(&ImprimeNFLayoutEmp1521, NfDocumentBuilder().total("VALOR_TOT_NF", "1234.56"));
    EXPECT_EQ(l.value(18), "    UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS");
    const QStringList um = linhas(&ImprimeNFLayoutEmp1521, NfDocumentBuilder().total("VALOR_TOT_NF", "1"));
    EXPECT_EQ(um.value(18), "    UM REAL");
}

// Companies 4621 and 541: legal texts and observation in consecutive slices 1-90, 91-180 and
// 181-280, each character once.
TEST(NfLimitadaColunas, Company4621SlicesTheLegalTextsWithoutRepeating) {
    QString texto;
    for (int k = 0; k < 30; ++k)
        texto += QString::number(k % 10).repeated(10);
    const QStringList l = linhas(&ImprimeNFLayoutEmp4621, NfDocumentBuilder()
                                                              .parametro("QT_MAX_IT", "1")
                                                              .cabecalho("DC_OBS", "")
                                                              .item({{"DC_TXT_LEG_NF", texto}}));
    const int fim = static_cast<int>(l.size());
    // The three slices are the lines before the foot's 6 and 5 line ends.
    EXPECT_EQ(l.value(fim - 13), u' ' + texto.mid(0, 90));
    EXPECT_EQ(l.value(fim - 12), u' ' + texto.mid(90, 90));
    EXPECT_EQ(l.value(fim - 11), u' ' + texto.mid(180, 100));
}

TEST(NfLimitadaColunas, CarrierCnpjIsZeroFilled) {
    const QStringList l =
        linhas(&ImprimeNFLayoutEmp821, NfDocumentBuilder().cabecalho("NR_CGC_CPL_TRP", "2345678000195"));
    // Line 17 of the form: the CNPJ's box starts after 1 + 76 + 22 + 2 + 8 + 13 + 6 + 2 + 4.
    bool achou = false;
    for (const QString& linha : l)
        if (linha.contains("TRANSPORTES")) {
            EXPECT_EQ(linha.mid(134, 22), QString("02.345.678/0001-95").leftJustified(22));
            achou = true;
        }
    EXPECT_TRUE(achou);
}

} // namespace
