// Column checks of the reference-line layouts written from the positions their page tables
// state, independent of the golden files: the NF number, the Entrada/Saída mark, the first
// item row, the products total and the foot. Line 1 is the NF job's first printed line;
// column 1 is the line writer's blank.
#include "nf_layouts/FamiliaReferenciaFixtures.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;

namespace {

// One expected field: a 1-based printed line and a 1-based column of the NF job, where column 1 is
// the line writer's blank. confere reads exactly strlen(texto) characters from that point, so
// trailing blanks in texto are checked as well.
struct Posicao {
    int linha;
    int coluna;
    const char* texto; // as it must stand there, padding included
};

struct Colunas {
    const char* layout;
    Posicao nf;
    Posicao marcaSaida;
    int colunaMarcaEntrada;
    std::vector<Posicao> item;
    Posicao totalProdutos;
    std::optional<Posicao> rodape;
};

// The document: Ent_Sai "S", a CNPJ, QT_MAX_IT 6, two products (the first: code 000123,
// 12 units of 18.90, ICMS 18, IPI 5 % = 11.34), three installments, NF 45.
// clang-format off
const Colunas kColunas[] = {
    {"Emp1361", {1, 125, "000045"}, {1, 90, "X"}, 104,
     {{22, 2, "000123 "}, {22, 12, "PARAFUSO"}, {22, 78, " 12,000"}, {22, 89, "    18,90"},
      {22, 101, "           226,80"}, {22, 120, " 0,00"}, {22, 125, "18,00"}, {22, 130, "5,00 "}},
     {30, 113, "                  288,05"}, Posicao{52, 123, "000045"}},
    {"Emp2041", {4, 162, "000045"}, {5, 121, "X"}, 131,
     {{25, 6, "000123    "}, {25, 19, "PARAFUSO"}, {25, 82, "A           000"}, {25, 106, "    12,000"},
      {25, 118, "          18,90"}, {25, 136, "            226,80"}, {25, 158, "18,00 5,00"},
      {25, 172, "11,34          "}},
     {31, 141, "                   288,05"}, Posicao{53, 162, "000045"}},
    {"Etb3341", {1, 142, "000045"}, {3, 106, "X"}, 119,
     {{18, 6, "000123 "}, {18, 16, "PARAFUSO"}, {18, 88, "000"}, {18, 94, "CX   "}, {18, 102, " 12,000"},
      {18, 122, "    18,90"}, {18, 136, "           226,80"}, {18, 159, "18"}},
     {28, 123, "                  288,05"}, Posicao{47, 137, "000045"}},
    {"Etb3381", {1, 120, "000045"}, {2, 90, "X"}, 103,
     {{17, 2, "000123 "}, {17, 11, "PARAFUSO"}, {17, 75, "000"}, {17, 80, "CX   "}, {17, 87, " 12,000"},
      {17, 98, "    18,90"}, {17, 110, "           226,80"}, {17, 135, "18"}},
     {27, 110, "                  288,05"}, Posicao{46, 122, "000045"}},
    {"Etb3383", {1, 122, "000045"}, {2, 105, "X"}, 118,
     {{18, 6, "000123 "}, {18, 16, "PARAFUSO"}, {18, 76, "000"}, {18, 82, "CX   "}, {18, 88, " 12,000"},
      {18, 102, "    18,90"}, {18, 116, "           226,80"}, {18, 136, "18"}},
     {27, 113, "                288,05"}, Posicao{45, 124, "000045"}},
    {"Emp2321", {41, 2, "FAT: 000045    , N/PED: 58231"}, {3, 89, "X"}, 101,
     {{20, 2, "PARAFUSO"}, {20, 74, "000"}, {20, 81, "CX   "}, {20, 89, " 12,000"}, {20, 99, "    18,90"},
      {20, 109, "           226,80"}, {20, 128, "18"}},
     {29, 107, "                  288,05"}, std::nullopt},
    {"Emp1581", {1, 122, "000045"}, {3, 96, "X"}, 109,
     {{19, 6, "000123 "}, {19, 18, "PARAFUSO"}, {19, 86, "000"}, {19, 92, "CX "}, {19, 96, " 12    "},
      {19, 103, "    18,90"}, {19, 113, "           226,80"}, {19, 133, "18"}},
     {28, 109, "                288,05"}, Posicao{51, 124, "000045"}},
    {"Emp2801", {1, 156, "000045"}, {2, 111, "X"}, 128,
     {{18, 2, "000123 "}, {18, 13, "PARAFUSO"}, {18, 108, "000 "}, {18, 114, "CX      "}, {18, 123, " 12     "},
      {18, 133, "        18,90"}, {18, 147, "       226,80"}, {18, 162, "18"}},
     {26, 130, "                            288,05"}, Posicao{48, 134, "000045"}},
    {"Emp2421A", {3, 122, "000045"}, {4, 87, "X"}, 110,
     {{25, 6, "PARAFUSO"}, {25, 76, "000   "}, {25, 84, "CX "}, {25, 88, "  12,000"}, {25, 97, "      18,90"},
      {25, 109, "            226,80"}, {25, 129, "18  "}},
     {33, 100, "                  288,05"}, Posicao{56, 122, "000045"}},
    {"Emp2421B", {3, 142, "000045"}, {4, 107, "X"}, 118,
     {{28, 9, "PARAFUSO"}, {28, 58, "A         "}, {28, 74, "000   "}, {28, 82, "CX "}, {28, 86, "  12,000"},
      {28, 95, "           18,90"}, {28, 118, "            226,80"}, {28, 141, "18   5       11,34"}},
     {35, 126, "                        288,05"}, Posicao{59, 142, "000045"}},
};
// clang-format on

const LayoutReferencia& layout(const char* nome) {
    // Linear search by name over layoutsReferencia(). An unknown name throws with that name as the
    // message, so a misspelt row in a table fails the test and shows which name was wrong.
    for (const LayoutReferencia& l : layoutsReferencia())
        if (QLatin1String(l.nome) == QLatin1String(nome)) return l;
    throw std::runtime_error(nome);
}

// Prints the document with the layout's own empresa and estabelecimento and returns the printed
// lines of the second job only. Any job count other than two gives an empty list, so every later
// check of that layout fails rather than reading the wrong job.
QStringList linhas(const LayoutReferencia& l, const NfDocumentBuilder& b,
                   const QString& nf = QStringLiteral("45")) {
    const ReplyDocument reply = b.documento();
    const std::vector<PrintJob> jobs =
        l.layout(DocumentoNF::de(reply).value(), nf, l.empresa, l.estabelecimento);
    return jobs.size() == 2 ? linhasImpressas(jobs[1]) : QStringList();
}

// Returns a builder rather than a document, so a case can chain cabecalho or item before linhas
// builds it.
NfDocumentBuilder documento() {
    return std::move(NfDocumentBuilder().parametro("QT_MAX_IT", "6").itens(2).parcelas(3));
}

// Slices the expected text's width out of the line. For {1, 125, "000045"} it compares characters
// 124 to 129 of element 0. A missing line or a short one yields a shorter string and is reported
// with layout, line and column.
void confere(const QStringList& ls, const Posicao& p, const char* layout) {
    const QString t = QString::fromUtf8(p.texto);
    EXPECT_EQ(ls.value(p.linha - 1).mid(p.coluna - 1, t.size()), t)
        << layout << " line " << p.linha << " column " << p.coluna;
}

TEST(NfLayoutReferenciaColunas, FieldsStandWhereThePageTablesPutThem) {
    for (const Colunas& c : kColunas) {
        const LayoutReferencia& l = layout(c.layout);
        const QStringList ls = linhas(l, documento());
        confere(ls, c.nf, c.layout);
        confere(ls, c.marcaSaida, c.layout);
        // Exactly one X on the mark line also proves the Entrada box stays blank for an outgoing
        // NF.
        EXPECT_EQ(ls.value(c.marcaSaida.linha - 1).count(u'X'), 1) << c.layout;
        for (const Posicao& p : c.item)
            confere(ls, p, c.layout);
        confere(ls, c.totalProdutos, c.layout);
        // The trimmed comparison requires the foot line to hold the number and nothing else.
        if (c.rodape) {
            confere(ls, *c.rodape, c.layout);
            EXPECT_EQ(ls.value(c.rodape->linha - 1).trimmed(), QStringLiteral("000045")) << c.layout;
        }

        // An incoming NF moves only the X.
        const QStringList entrada = linhas(l, documento().cabecalho("Ent_Sai", "E"));
        // Same line as the Saída mark; only the column changes to colunaMarcaEntrada.
        confere(entrada, {c.marcaSaida.linha, c.colunaMarcaEntrada, "X"}, c.layout);
        EXPECT_EQ(entrada.value(c.marcaSaida.linha - 1).count(u'X'), 1) << c.layout;
        // Lowercase "e", "S" and an empty value must all keep the X in the Saída column, so only
        // "E" selects Entrada here.
        for (const char* outra : {"e", "S", ""}) {
            const QStringList s = linhas(l, documento().cabecalho("Ent_Sai", outra));
            confere(s, c.marcaSaida, c.layout);
        }
    }
}

// The issue date follows the recipient's document, which a CPF and a CNPJ may fit differently.
TEST(NfLayoutReferenciaColunas, IssueDateColumnAfterACpfAndAfterACnpj) {
    // The two columns differ only for Emp2041 (160 and 166), Etb3381 (117 and 119) and Emp2801
    // (150 and 146); the other layouts print the date in one place for both.
    struct Caso {
        const char* layout;
        int linha;
        int colunaCpf;
        int colunaCnpj;
    };
    const Caso casos[] = {{"Emp1361", 10, 123, 123}, {"Emp2041", 13, 160, 166}, {"Etb3341", 9, 143, 143},
                          {"Etb3381", 9, 117, 119},  {"Etb3383", 9, 126, 126},  {"Emp2321", 10, 122, 122},
                          {"Emp1581", 11, 122, 122}, {"Emp2801", 10, 150, 146}, {"Emp2421A", 13, 125, 125},
                          {"Emp2421B", 12, 144, 144}};
    for (const Caso& c : casos) {
        const LayoutReferencia& l = layout(c.layout);
        const QStringList cnpj = linhas(l, documento());
        confere(cnpj, {c.linha, c.colunaCnpj, "14/03/2024"}, c.layout);
        EXPECT_TRUE(cnpj.value(c.linha - 1).contains(QStringLiteral("04.252.011/0001-10"))) << c.layout;
        // Person type "F" with the short CGC_CPF "123" must print left-filled to eleven digits and
        // masked as 000.000.001-23 on the date's line.
        const QStringList cpf =
            linhas(l, documento().cabecalho("IC_TIP_PES", "F").cabecalho("CGC_CPF", "123"));
        confere(cpf, {c.linha, c.colunaCpf, "14/03/2024"}, c.layout);
        EXPECT_TRUE(cpf.value(c.linha - 1).contains(QStringLiteral("000.000.001-23"))) << c.layout;
    }
}

// After exactly nine installments the grid writes no closing line: the first item row keeps
// its line and its columns, as with eight.
TEST(NfLayoutReferenciaColunas, NineInstallmentsLeaveTheItemRowsInPlace) {
    // terceiraLinhaDaGrade is the 1-based third line of the installment grid. item repeats that
    // layout's first item field from kColunas, so a shift of the rows shows up here.
    struct Caso {
        const char* layout;
        int terceiraLinhaDaGrade;
        Posicao item;
    };
    const Caso casos[] = {{"Etb3341", 17, {18, 6, "000123 "}},
                          {"Etb3381", 16, {17, 2, "000123 "}},
                          {"Etb3383", 17, {18, 6, "000123 "}},
                          {"Emp2321", 18, {20, 2, "PARAFUSO"}}};
    for (const Caso& c : casos) {
        const LayoutReferencia& l = layout(c.layout);
        // The due date expected on the grid's third line differs between eight and nine
        // installments, while the item row must stay where it is in both cases.
        for (const auto& [parcelas, vencimento] : {std::pair{8, "09/11/2024"}, std::pair{9, "09/12/2024"}}) {
            const QStringList ls =
                linhas(l, NfDocumentBuilder().parametro("QT_MAX_IT", "6").itens(2).parcelas(parcelas));
            confere(ls, c.item, c.layout);
            EXPECT_TRUE(ls.value(c.terceiraLinhaDaGrade - 1).contains(QLatin1String(vencimento)))
                << c.layout << " " << parcelas;
        }
    }
}

// Rates are numbers: a rate wider than its column takes the blanks before it.
TEST(NfLayoutReferenciaColunas, RatesAreNeverCut) {
    const QStringList l3341 = linhas(layout("Etb3341"), documento().item({{"ICMS", "7.5"}}));
    EXPECT_EQ(l3341.value(19).mid(157), QStringLiteral("7,5")); // the third item row, ICMS at 159 - 1
    const QStringList l2321 = linhas(layout("Emp2321"), documento().item({{"ICMS", "12.25"}}));
    EXPECT_EQ(l2321.value(21).mid(124), QStringLiteral("0 12,25")); // one blank stays after the amount

    // The discount percentage of company 1361's form: 10 of 200 is 5 %; 300 of 200 is 150 %.
    const LayoutReferencia& l1361 = layout("Emp1361");
    const auto desconto = [&](const char* vlDsc) {
        return linhas(l1361,
                      NfDocumentBuilder()
                          .parametro("QT_MAX_IT", "6")
                          .parcelas(3)
                          .item({{"QTDE", "2"}, {"VALOR_UN", "100"}, {"VL_DSC", vlDsc}, {"ICMS", "7"}}))
            .value(21)
            .mid(117, 18);
    };
    EXPECT_EQ(desconto("10"), QStringLiteral("   5,007,00 5,00  "));
    // "150,00" is six characters against the five-column box, so it starts at 119, taking one of
    // the blanks in front.
    EXPECT_EQ(desconto("300"), QStringLiteral(" 150,007,00 5,00  "));
    // A zero quantity makes the base 0, and the percentage box (columns 120-124) must show 0,00
    // rather than a quotient.
    EXPECT_EQ(linhas(l1361, NfDocumentBuilder()
                                .parametro("QT_MAX_IT", "6")
                                .parcelas(3)
                                .item({{"QTDE", "0"}, {"VALOR_UN", "100"}, {"VL_DSC", "10"}}))
                  .value(21)
                  .mid(119, 5),
              QStringLiteral(" 0,00"));
}

// Company 2421's second body prints the IPI columns only for a rate whose value is not 0.
TEST(NfLayoutReferenciaColunas, IpiColumnsFollowTheRatesValue) {
    const LayoutReferencia& l = layout("Emp2421B");
    struct Caso {
        const char* aqIpi;
        const char* esperado; // from column 145, the blank after ICMS
    };
    const Caso casos[] = {{"0", "              "}, {"0.00", "              "}, {"", "              "},
                          {"5", " 5       11,34"}, {"0.5", " 0,5     11,34"},  {"12.25", "12,25    11,34"}};
    for (const Caso& c : casos) {
        const QStringList ls = linhas(l, NfDocumentBuilder()
                                             .parametro("QT_MAX_IT", "6")
                                             .parcelas(3)
                                             .item({{"AQ_IPI", c.aqIpi}, {"VL_IPI", "11.34"}}));
        EXPECT_EQ(ls.value(27).mid(144), QString::fromLatin1(c.esperado)) << c.aqIpi;
    }
}

// With more product rows than QT_MAX_IT plus its correction, the totals keep their columns.
TEST(NfLayoutReferenciaColunas, AFullItemAreaDoesNotShiftTheTotals) {
    // QT_MAX_IT 2 with nine products gives more product rows than item lines. The column of the
    // first "85,00" found in any line must match the normal document's, and that column must be
    // greater than 0.
    for (const char* nome : {"Emp2421A", "Emp2421B", "Etb3383"}) {
        const LayoutReferencia& l = layout(nome);
        const QStringList normal = linhas(l, documento());
        const QStringList cheia =
            linhas(l, NfDocumentBuilder().parametro("QT_MAX_IT", "2").itens(9).parcelas(3));
        const auto totais = [](const QStringList& ls) -> qsizetype {
            for (const QString& x : ls)
                if (x.contains(QStringLiteral("85,00"))) return x.indexOf(QStringLiteral("85,00"));
            return -1;
        };
        EXPECT_GT(totais(normal), 0) << nome;
        EXPECT_EQ(totais(cheia), totais(normal)) << nome;
    }
}

} // namespace
