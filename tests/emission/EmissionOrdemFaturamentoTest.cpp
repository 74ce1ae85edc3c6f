// The billing-order printouts: golden transcripts of both printouts for an order with items,
// installments and a control number and for an empty order; column checks written from the
// printout's positions; the print button's request, messages and printing.
// ZALT_UPDATE_GOLDEN=1 rewrites the golden files instead of comparing; check them by hand.
#include "emission/ImprimeOrdemFaturamento.h"

#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/Transcricao.h"
#include "shell/ContextoTeste.h"
#include "support/ReplyBuilders.h"

#include <QFile>
#include <gtest/gtest.h>

// Readable QStrings in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace zalt;
using namespace zalt::test;
using zalt::testing::caminhoFonte;
using zalt::testing::comparaComArquivoGolden;
using zalt::testing::linhasImpressas;
using zalt::testing::transcreve;

namespace {

// Reads a fixture from the source tree; if the file cannot be opened the document stays empty,
// which the golden test asserts against.
ReplyDocument fixture(const QString& nome) {
    QFile f(caminhoFonte(QStringLiteral("tests/fixtures/emission/") + nome));
    ReplyDocument doc;
    if (f.open(QIODevice::ReadOnly)) doc.load(f.readAll());
    return doc;
}

// The golden files live beside the fixtures.
QString golden(const QString& nome, const QString& atual) {
    // The tests expect an empty string when the transcript matches its golden file.
    return comparaComArquivoGolden(QStringLiteral("fixtures/emission/") + nome, atual);
}

// An item with every value zero, code "1" and description "ITEM"; overrides replace fields by
// name, and a name not in this list is silently dropped.
Fields itemZerado(const Fields& alterados) {
    Fields campos = {{"QTDE", "0"},   {"UNITARIO", "0"},   {"CD_PRO", "1"},      {"DESCRICAO", "ITEM"},
                     {"VL_DSC", "0"}, {"VL_IPI", "0"},     {"VL_ICMS_RTD", "0"}, {"VL_DSC_ICMS", "0"},
                     {"VL_FRT", "0"}, {"VL_DSP_ACS", "0"}, {"VL_SEG", "0"}};
    for (const auto& [nome, valor] : alterados)
        for (auto& campo : campos)
            if (campo.first == nome) campo.second = valor;
    return campos;
}

Fields cabecalho(const QString& razao = QStringLiteral("CLIENTE"),
                 const QString& controle = QStringLiteral("0")) {
    // NR_CTRL_INT is kept last so ControlNumberLine can remove it with pop_back.
    return {
        {"RAZAO", razao}, {"DT_EMS_NF", "07/01/2009"}, {"VENDEDOR", "VENDEDOR"}, {"NR_CTRL_INT", controle}};
}

// Builds a PRINCIPAL document with status OK: the header row first, then the items, then the
// installments.
ReplyDocument ordem(const Fields& cab, const std::vector<Fields>& itens,
                    const std::vector<Fields>& parcelas = {}) {
    std::vector<XmlRow> linhas{{QStringLiteral("CABECALHO"), cab}};
    for (const Fields& i : itens)
        linhas.push_back({QStringLiteral("ITEM"), i});
    for (const Fields& p : parcelas)
        linhas.push_back({QStringLiteral("PARCELA"), p});
    ReplyDocument doc;
    doc.load(statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK"), linhas));
    return doc;
}

// Empty unless exactly one job was made, so a size assertion fails for zero or several jobs.
QStringList linhas(const std::vector<PrintJob>& jobs) {
    return jobs.size() == 1 ? linhasImpressas(jobs[0]) : QStringList();
}

// Column c (from 1, the writer's blank being column 1) to column c + n - 1 of a printed line.
QString colunas(const QString& linha, int c, int n) {
    // c counts from 1, so colunas(l, 63, 16) reads the indices 62 to 77.
    return linha.mid(c - 1, n);
}

// --- Golden transcripts ---------------------------------------------------------------------

struct CasoGolden {
    // The input fixture and the golden transcripts of the plain and the control-number printouts.
    const char* fixture;
    const char* goldenPlano;
    const char* goldenControle;
};

void PrintTo(const CasoGolden& caso, std::ostream* os) {
    *os << caso.fixture;
}

class EmissionOrdemFaturamentoGolden : public ::testing::TestWithParam<CasoGolden> {};

TEST_P(EmissionOrdemFaturamentoGolden, BothPrintoutsMatchTheirTranscripts) {
    const CasoGolden caso = GetParam();
    const ReplyDocument doc = fixture(QLatin1String(caso.fixture));
    ASSERT_FALSE(doc.isEmpty()) << caso.fixture;
    // Each printout is compared with its own golden file.
    EXPECT_EQ(golden(QLatin1String(caso.goldenPlano), transcreve(ImprimeOrdemFaturamento(doc))), QString());
    EXPECT_EQ(golden(QLatin1String(caso.goldenControle), transcreve(ImprimeOrdemFaturamentoCtrl(doc))),
              QString());
}

INSTANTIATE_TEST_SUITE_P(
    Ordens, EmissionOrdemFaturamentoGolden,
    ::testing::Values(CasoGolden{"ordem-com-itens.xml", "ordem-com-itens.txt", "ordem-com-itens-ctrl.txt"},
                      CasoGolden{"ordem-vazia.xml", "ordem-vazia.txt", "ordem-vazia-ctrl.txt"}),
    [](const ::testing::TestParamInfo<CasoGolden>& info) {
        // Names follow the position in Values: index 0 is ComItens and any other is Vazia.
        return info.index == 0 ? std::string("ComItens") : std::string("Vazia");
    });

// --- One plain-text job ---------------------------------------------------------------------

TEST(EmissionOrdemFaturamento, EachPrintoutIsOneUnnamedJobOfPlainLinesWithoutControlCodes) {
    // ESC and form feed in the client name, tab and ESC in the description: none of these may
    // reach the printed bytes.
    const ReplyDocument doc =
        ordem(cabecalho(QStringLiteral("A\x1b"
                                       "B\x0c"
                                       "C")),
              {itemZerado({{"DESCRICAO", "TAB\tESC\x1b"}})}, {{{"DT_PRL", "01/02/2009"}}});
    for (const auto& jobs : {ImprimeOrdemFaturamento(doc), ImprimeOrdemFaturamentoCtrl(doc)}) {
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].documentName.isEmpty());
        const QByteArray& bytes = jobs[0].bytes;
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        // The only control bytes are the line ends, and every line starts with the writer's blank.
        for (const QByteArray& linha : bytes.left(bytes.size() - 2).split('\n')) {
            const QByteArray texto = linha.endsWith('\r') ? linha.chopped(1) : linha;
            ASSERT_TRUE(texto.startsWith(' ')) << texto.constData();
            for (const char c : texto)
                EXPECT_GE(static_cast<unsigned char>(c), 0x20) << texto.constData();
        }
    }
}

// --- Column checks of the plain printout ------------------------------------------------------

TEST(EmissionOrdemFaturamento, PlainItemAndTotalsColumns) {
    const ReplyDocument doc =
        ordem(cabecalho(QString(60, u'R')), {itemZerado({{"QTDE", "2.5"}, {"UNITARIO", "10"}})});
    const QStringList l = linhas(ImprimeOrdemFaturamento(doc));
    // 9 header lines, 1 item line and 10 lines of totals; no installment block.
    ASSERT_EQ(l.size(), 9 + 1 + 10);
    // A name longer than 50 is cut, so "Data: " starts at column 62 of the text (63 printed).
    EXPECT_EQ(colunas(l[3], 63, 16), QStringLiteral("Data: 07/01/2009"));
    EXPECT_EQ(l[3].size(), 78);
    const QString item = l[9];
    EXPECT_EQ(item.size(), 77);
    // Quantity in columns 2-9 with three decimals, unit price in 56-65 with two, amount in 67-77:
    // 2.5 × 10 gives 25,00.
    EXPECT_EQ(colunas(item, 2, 8), QStringLiteral("   2,500"));
    EXPECT_EQ(colunas(item, 56, 10), QStringLiteral("     10,00"));
    EXPECT_EQ(colunas(item, 67, 11), QStringLiteral("      25,00"));
    // Every total's label ends at column 65 of the text; digits end at 76, brackets at 77.
    const QStringList rotulos = {
        "VALOR DE DESCONTO: ",           "VALOR DE IPI: ",   "VALOR DE ICMS RETIDO: ",
        "VALOR DE DESCONTO ICMS: ",      "VALOR DE FRETE: ", "VALOR DE SEGURO: ",
        "VALOR DE DESPESAS ACESSORIAS: "};
    for (int i = 0; i < rotulos.size(); ++i) {
        const QString linha = l[11 + i];
        EXPECT_EQ(linha.indexOf(rotulos[i]) + rotulos[i].size(), 66) << linha.toStdString();
    }
    // The deductions, discount at l[11] and ICMS discount at l[14], are bracketed; IPI at l[12] is
    // not.
    EXPECT_EQ(colunas(l[11], 67, 12), QStringLiteral("      (0,00)"));
    EXPECT_EQ(colunas(l[14], 67, 12), QStringLiteral("      (0,00)"));
    EXPECT_EQ(colunas(l[12], 67, 11), QStringLiteral("       0,00"));
    // The net value line: 51 blanks, the label and the value right-aligned 11 wide.
    EXPECT_EQ(l[19], QString(51, u' ') + QStringLiteral("VALOR LIQUIDO:       25,00"));
}

TEST(EmissionOrdemFaturamento, NetValueTakesEveryChargeWithItsSign) {
    // Net value 100 + 5 + 10 + 2 − 3 + 4 + 0,5 + 0,25 = 118,75: the discount and the ICMS discount
    // subtract, the negative discount therefore adds, the other charges add.
    const ReplyDocument doc = ordem(cabecalho(), {itemZerado({{"QTDE", "1"},
                                                              {"UNITARIO", "100"},
                                                              {"VL_DSC", "-5"},
                                                              {"VL_IPI", "10"},
                                                              {"VL_ICMS_RTD", "2"},
                                                              {"VL_DSC_ICMS", "3"},
                                                              {"VL_FRT", "4"},
                                                              {"VL_DSP_ACS", "0.5"},
                                                              {"VL_SEG", "0.25"}})});
    const QStringList plano = linhas(ImprimeOrdemFaturamento(doc));
    ASSERT_EQ(plano.size(), 20);
    // A negative discount keeps its minus inside the brackets and adds to the net value.
    EXPECT_TRUE(plano[11].endsWith(QStringLiteral("     (-5,00)")));
    EXPECT_TRUE(plano[14].endsWith(QStringLiteral("      (3,00)")));
    EXPECT_TRUE(plano[19].endsWith(QStringLiteral("VALOR LIQUIDO:      118,75")));
    const QStringList controle = linhas(ImprimeOrdemFaturamentoCtrl(doc));
    ASSERT_GE(controle.size(), 12);
    // In the control printout the item line is controle[7] and the net value line controle[11].
    EXPECT_EQ(colunas(controle[7], 67, 12), QStringLiteral("      118,75")); // the item's net value
    EXPECT_EQ(controle[11], u' ' + QString(65, u' ') + QStringLiteral("      118,75"));
}

TEST(EmissionOrdemFaturamento, TextsAreCutButNumbersAreNeverCut) {
    const ReplyDocument doc = ordem(cabecalho(),
                                    {itemZerado({{"QTDE", "12345.678"},
                                                 {"UNITARIO", "1000000"},
                                                 {"CD_PRO", "ABCDEFGHIJ"},
                                                 {"DESCRICAO", QString(40, u'D')},
                                                 {"VL_DSC", "1000000"}})},
                                    {{{"DT_PRL", "01/02/2009"}, {"VL_PRL", "12345678901.5"}}});
    const QStringList plano = linhas(ImprimeOrdemFaturamento(doc));
    // One installment adds three lines: two heading lines and the installment itself.
    ASSERT_EQ(plano.size(), 9 + 1 + 10 + 3);
    EXPECT_EQ(plano[9], QStringLiteral(" 12.345,678 ABCDEFG ") + QString(36, u'D') +
                            QStringLiteral(" 1.000.000,00 12.345.678.000,00"));
    EXPECT_TRUE(plano[11].endsWith(QStringLiteral("VALOR DE DESCONTO: (1.000.000,00)")));
    EXPECT_TRUE(plano[19].endsWith(QStringLiteral("VALOR LIQUIDO: 12.344.678.000,00")));
    EXPECT_EQ(plano[22], QString(29, u' ') + QStringLiteral("01/02/2009 12.345.678.901,50 "));

    const QStringList controle = linhas(ImprimeOrdemFaturamentoCtrl(doc));
    // The control line shows the unit price with three decimals and the item's value net of its
    // discount.
    EXPECT_EQ(controle[7], QStringLiteral(" 12.345,678 ABCDEFG ") + QString(36, u'D') +
                               QStringLiteral(" 1.000.000,000 12.344.678.000,00"));
}

TEST(EmissionOrdemFaturamento, NumbersAreReadFromTheStartOfTheirText) {
    struct Caso {
        const char* texto;
        const char* impresso; // the quantity column
    };
    // Reading stops at the first character that does not fit a number: "7kg" gives 7, "1,5" gives
    // 1, "-" and "abc" give 0; a leading blank, a leading point and leading zeros are accepted.
    const Caso casos[] = {{"7kg", "   7,000"},     {"abc", "   0,000"}, {"", "   0,000"},
                          {" 1.5", "   1,500"},    {"-2", "  -2,000"},  {"3.", "   3,000"},
                          {".25", "   0,250"},     {"1,5", "   1,000"}, {"010", "  10,000"},
                          {"0012.50", "  12,500"}, {"-", "   0,000"},   {"00", "   0,000"}};
    for (const Caso& c : casos) {
        const QStringList l =
            linhas(ImprimeOrdemFaturamento(ordem(cabecalho(), {itemZerado({{"QTDE", c.texto}})})));
        ASSERT_GT(l.size(), 9) << c.texto;
        EXPECT_EQ(colunas(l[9], 2, 8), QLatin1String(c.impresso)) << c.texto;
    }
}

TEST(EmissionOrdemFaturamento, AmountsAreComputedFromTheNumbersAsWrittenAndRoundedOnceWhenPrinted) {
    struct Caso {
        const char* qtde;
        const char* unitario;
        const char* quantidade;    // the quantity column, 8 wide
        const char* unitarioPlano; // 10 wide, two decimals
        const char* unitarioCtrl;  // 10 wide, three decimals
        const char* valor;         // the item's gross value and the net value of the order
    };
    // The amount uses every written digit: 0.0000000013 × 3846153.85 prints quantity 0,000 yet
    // amount 0,01, while 0.0005 rounds up to 0,001 and 0.00049999999999 down to 0,000.
    const Caso casos[] = {
        {"0.0000000013", "3846153.85", "   0,000", "3.846.153,85", "3.846.153,850", "0,01"}, // 0.005000000005
        {"0.0000000012", "3846153.85", "   0,000", "3.846.153,85", "3.846.153,850", "0,00"}, // 0.00461538462
        {"-0.0000000013", "3846153.85", "   0,000", "3.846.153,85", "3.846.153,850", "-0,01"},
        {"0.333333333333", "0.015", "   0,333", "      0,02", "     0,015", "0,00"}, // 0.004999999999995
        {"3", "0.00166666666667", "   3,000", "      0,00", "     0,002", "0,01"},   // 0.00500000000001
        {"0.00049999999999", "1", "   0,000", "      1,00", "     1,000", "0,00"},
        {"0.0005", "1", "   0,001", "      1,00", "     1,000", "0,00"},
        {"1", "0.004999999999", "   1,000", "      0,00", "     0,005", "0,00"},
        {"1", "1.0004999999999", "   1,000", "      1,00", "     1,000", "1,00"},
        {"2.5", "10", "   2,500", "     10,00", "    10,000", "25,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.qtde + std::string(" x ") + c.unitario);
        const ReplyDocument doc =
            ordem(cabecalho(),
                  {itemZerado({{"QTDE", QLatin1String(c.qtde)}, {"UNITARIO", QLatin1String(c.unitario)}})});
        const QString valor = QLatin1String(c.valor);

        // Quantity, code, description, unit price and amount.
        const auto campos = [](const QString& linha) { return linha.split(u' ', Qt::SkipEmptyParts); };
        const QStringList plano = linhas(ImprimeOrdemFaturamento(doc));
        ASSERT_EQ(plano.size(), 20);
        EXPECT_EQ(colunas(plano[9], 2, 8), QLatin1String(c.quantidade));
        EXPECT_EQ(campos(plano[9]), (QStringList{QLatin1String(c.quantidade).trimmed(), "1", "ITEM",
                                                 QLatin1String(c.unitarioPlano).trimmed(), valor}));
        EXPECT_EQ(plano[19], QStringLiteral(" ") + QString(50, u' ') + QStringLiteral("VALOR LIQUIDO: ") +
                                 valor.rightJustified(11, u' '));

        const QStringList controle = linhas(ImprimeOrdemFaturamentoCtrl(doc));
        ASSERT_GE(controle.size(), 12);
        EXPECT_EQ(campos(controle[7]), (QStringList{QLatin1String(c.quantidade).trimmed(), "1", "ITEM",
                                                    QLatin1String(c.unitarioCtrl).trimmed(), valor}));
        // In the control printout the item's amount is right-aligned 12 wide at the end of the
        // line.
        EXPECT_EQ(controle[7].right(12), valor.rightJustified(12, u' '));
        EXPECT_EQ(controle[11], u' ' + QString(65, u' ') + valor.rightJustified(12, u' '));
    }
}

TEST(EmissionOrdemFaturamento, SumsKeepEveryDigitOfTheirItems) {
    // A gross value of 0.005 and two discounts of 0.0000000004: the net value is
    // 0.0049999999992, which rounds to 0,00 (the item alone to 0,01).
    const QStringList l = linhas(ImprimeOrdemFaturamento(
        ordem(cabecalho(), {itemZerado({{"QTDE", "1"}, {"UNITARIO", "0.005"}, {"VL_DSC", "0.0000000004"}}),
                            itemZerado({{"VL_DSC", "0.0000000004"}})})));
    // Two items give 9 + 2 + 10 = 21 lines; the first item alone prints 0,01.
    ASSERT_EQ(l.size(), 21);
    EXPECT_TRUE(l[9].endsWith(QStringLiteral(" 0,01"))) << l[9].toStdString();
    // The two discounts of 0.0000000004 sum to 0.0000000008 and print as (0,00).
    EXPECT_EQ(l[12], QString(47, u' ') + QStringLiteral("VALOR DE DESCONTO: ") +
                         QStringLiteral("(0,00)").rightJustified(12));
    EXPECT_EQ(l[20], QString(51, u' ') + QStringLiteral("VALOR LIQUIDO: ") +
                         QStringLiteral("0,00").rightJustified(11));
    // Installment values are printed from their own text, rounded once.
    const QStringList p =
        linhas(ImprimeOrdemFaturamento(ordem(cabecalho(), {},
                                             {{{"DT_PRL", "01/02/2009"}, {"VL_PRL", "0.004999999999999"}},
                                              {{"DT_PRL", "01/03/2009"}, {"VL_PRL", "1234567.125"}}})));
    // No items, the 10 lines of totals, 2 heading lines and 2 installments.
    ASSERT_EQ(p.size(), 9 + 10 + 2 + 2);
    EXPECT_EQ(p[21],
              QString(29, u' ') + QStringLiteral("01/02/2009 ") + QStringLiteral("0,00 ").rightJustified(13));
    // 1234567.125 rounds its half up to 1.234.567,13.
    EXPECT_EQ(p[22], QString(29, u' ') + QStringLiteral("01/03/2009 1.234.567,13 "));
}

TEST(EmissionOrdemFaturamento, ItemsAndInstallmentsAreFoundAnywhereInDocumentOrder) {
    ReplyDocument doc;
    // Items are found inside ITENS and directly under PRINCIPAL, and the installment inside
    // PARCELAS; the header row here is named CAB.
    ASSERT_TRUE(doc.load("<?xml version=\"1.0\"?><PRINCIPAL C=\"x\" STATUS=\"OK\"><CAB RAZAO=\"R\"/>"
                         "<ITENS><ITEM QTDE=\"1\" CD_PRO=\"A\"/><ITEM QTDE=\"2\" CD_PRO=\"B\"/></ITENS>"
                         "<PARCELAS><PARCELA DT_PRL=\"01/02/2009\" VL_PRL=\"1\"/></PARCELAS>"
                         "<ITEM QTDE=\"3\" CD_PRO=\"C\"/></PRINCIPAL>"));
    const QStringList l = linhas(ImprimeOrdemFaturamento(doc));
    // Three items and one installment: 9 + 3 + 10 + 3 lines, items in document order A, B, C.
    ASSERT_EQ(l.size(), 9 + 3 + 10 + 3);
    EXPECT_EQ(colunas(l[9], 11, 1), QStringLiteral("A"));
    EXPECT_EQ(colunas(l[10], 11, 1), QStringLiteral("B"));
    EXPECT_EQ(colunas(l[11], 11, 1), QStringLiteral("C"));
    // The missing attributes of an item read as blanks and zeros.
    EXPECT_EQ(colunas(l[9], 56, 22), QStringLiteral("      0,00        0,00"));
}

TEST(EmissionOrdemFaturamento, WithoutInstallmentsThePlainPrintoutEndsWithTheNetValue) {
    const QStringList l = linhas(ImprimeOrdemFaturamento(ordem(cabecalho(), {itemZerado({})})));
    ASSERT_FALSE(l.isEmpty());
    EXPECT_TRUE(l.last().contains(QStringLiteral("VALOR LIQUIDO: ")));
}

// --- Column checks of the control-number printout ----------------------------------------------

TEST(EmissionOrdemFaturamentoCtrl, ItemAndTotalsColumns) {
    // Quantity 2.5, unit 10, discount 5: the control printout shows the item's value 20,00,
    // already net of the discount.
    const ReplyDocument doc =
        ordem(cabecalho(), {itemZerado({{"QTDE", "2.5"}, {"UNITARIO", "10"}, {"VL_DSC", "5"}})});
    const QStringList l = linhas(ImprimeOrdemFaturamentoCtrl(doc));
    // 7 header lines, 1 item, 4 total lines and 11 lines of the observation block.
    ASSERT_EQ(l.size(), 7 + 1 + 4 + 11);
    const QString item = l[7];
    EXPECT_EQ(item.size(), 78);
    EXPECT_EQ(colunas(item, 56, 10), QStringLiteral("    10,000"));
    EXPECT_EQ(colunas(item, 67, 12), QStringLiteral("       20,00"));
    // In the control printout the discount is printed without brackets, then a 17-dash rule and
    // the net value.
    EXPECT_EQ(l[9], u' ' + QString(65, u' ') + QStringLiteral("        5,00"));
    EXPECT_EQ(l[10], u' ' + QString(60, u' ') + QString(17, u'-'));
    EXPECT_EQ(l[11], u' ' + QString(65, u' ') + QStringLiteral("       20,00"));
    // Without installments the net value is followed by the observation block.
    EXPECT_EQ(l[12], u' ' + QString(77, u' '));
    EXPECT_EQ(l[14], QStringLiteral(" OBS:") + QString(73, u'_'));
    EXPECT_EQ(l.last(), u' ' + QString(77, u'_'));
}

TEST(EmissionOrdemFaturamentoCtrl, ControlNumberLine) {
    struct Caso {
        QString controle; // null: the attribute is missing
        QString linha;
    };
    // "0" prints only the blank; any other value is padded or cut to 40 characters; a missing
    // attribute prints 40 blanks.
    const Caso casos[] = {
        {QStringLiteral("0"), QStringLiteral(" ")},
        {QStringLiteral("CTRL-1"), QStringLiteral(" CTRL-1") + QString(34, u' ')},
        {QString(45, u'9'), u' ' + QString(40, u'9')},
        {QString(), u' ' + QString(40, u' ')},
    };
    for (const Caso& c : casos) {
        Fields cab = cabecalho();
        // Removes NR_CTRL_INT, which cabecalho places last, so each case can add its own or none.
        cab.pop_back();
        if (!c.controle.isNull()) cab.push_back({QStringLiteral("NR_CTRL_INT"), c.controle});
        const QStringList l = linhas(ImprimeOrdemFaturamentoCtrl(ordem(cab, {})));
        ASSERT_GT(l.size(), 2);
        EXPECT_EQ(l[1], c.linha) << c.controle.toStdString();
    }
}

// --- The print button -----------------------------------------------------------------------

class EmissionImprimeOrdemFaturamentoBotao : public ::testing::Test {
protected:
    // Logs in company 100, establishment 201, person "7" on server SRV01 for the tests that use t.
    void SetUp() override { t.logado(100, 201, QStringLiteral("7"), QStringLiteral("SRV01")); }
    ContextoTeste t;
};

TEST_F(EmissionImprimeOrdemFaturamentoBotao, SendsTheRequestAndPrintsTheCompanysPrintout) {
    struct Caso {
        int empresa;
        bool controle;
    };
    // Companies 100 and 7 get the plain printout and 1361 the control-number one; each case builds
    // its own context.
    for (const Caso c : {Caso{100, false}, Caso{7, false}, Caso{1361, true}}) {
        ContextoTeste ctx;
        ctx.logado(c.empresa, 201, QStringLiteral("7"), QStringLiteral("SRV 01"));
        const ReplyDocument doc = fixture(QStringLiteral("ordem-com-itens.xml"));
        // The fixture is serialised again and handed out as the reply to sel_impr_ordem_fatu.
        ctx.transport.reply(QStringLiteral("sel_impr_ordem_fatu"), doc.xml().toUtf8());

        EXPECT_TRUE(imprimeOrdemFaturamento(ctx.ctx, QStringLiteral("00123"), nullptr));

        ASSERT_EQ(ctx.transport.count(), 1);
        // The order id goes out as given, leading zeros kept, and the blank in "SRV 01" is encoded
        // as %20.
        EXPECT_EQ(ctx.transport.url(0),
                  kBaseUrlTeste + QStringLiteral("comando=sel_impr_ordem_fatu&ID_ETB_ZALT=201"
                                                 "&ID_ORD_FAT=00123&ServerName=SRV%2001"));
        EXPECT_TRUE(ctx.boxes.empty()) << ctx.boxes.last().text.toStdString();
        const auto esperado = c.controle ? ImprimeOrdemFaturamentoCtrl(doc) : ImprimeOrdemFaturamento(doc);
        ASSERT_EQ(ctx.spooler.jobs().size(), 1u) << c.empresa;
        // The printed bytes must equal the first job of the printout chosen for the company.
        EXPECT_EQ(ctx.spooler.jobs()[0].bytes, esperado[0].bytes) << c.empresa;
    }
}

TEST_F(EmissionImprimeOrdemFaturamentoBotao, FailuresAreSaidAndNothingIsPrinted) {
    struct Caso {
        const char* nome;
        std::function<void(ScriptedTransport&)> resposta;
        QStringList textos;
        QString titulo; // of the last box
    };
    // The expected text when the order's data did not transfer.
    const QString falhou =
        QStringLiteral("Houve um problema na transferência dos dados da Ordem de Faturamento nº 12.");
    const Caso casos[] = {
        {"not loaded",
         [](ScriptedTransport& tr) { tr.fail(QStringLiteral("sel_impr_ordem_fatu")); },
         {falhaInternet(QStringLiteral("0012")), falhou},
         QStringLiteral("Aviso")},
        {"refused",
         [](ScriptedTransport& tr) {
             tr.reply(
                 QStringLiteral("sel_impr_ordem_fatu"),
                 statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("Ordem 12 não encontrada.")));
         },
         {QStringLiteral("Ordem 12 não encontrada.")},
         QString()},
        {"no status",
         [](ScriptedTransport& tr) {
             tr.reply(QStringLiteral("sel_impr_ordem_fatu"), statusDocument(QStringLiteral("PRINCIPAL"), {}));
         },
         {falhou.chopped(1) + QStringLiteral(". ")},
         QString()},
        {"an amount out of range",
         [](ScriptedTransport& tr) {
             // Quantity and unit price this large put the amount outside the calculable range, so
             // nothing is printed.
             const QString enorme = QStringLiteral("99999999999999999999999999.99");
             tr.reply(
                 QStringLiteral("sel_impr_ordem_fatu"),
                 ordem(cabecalho(), {itemZerado({{"QTDE", enorme}, {"UNITARIO", enorme}})}).xml().toUtf8());
         },
         {QStringLiteral(
             "Não foi possível imprimir a Ordem de Faturamento nº 12. Um valor do documento está fora "
             "da faixa que o sistema consegue calcular.")},
         QStringLiteral("Aviso")},
    };
    for (const Caso& c : casos) {
        ContextoTeste ctx;
        ctx.logado(100, 201);
        c.resposta(ctx.transport);
        EXPECT_FALSE(imprimeOrdemFaturamento(ctx.ctx, QStringLiteral("12"), nullptr)) << c.nome;
        EXPECT_EQ(ctx.boxes.texts(), c.textos) << c.nome;
        EXPECT_EQ(ctx.boxes.last().title, c.titulo) << c.nome;
        EXPECT_EQ(ctx.boxes.last().icon, MsgIcon::Exclamation) << c.nome;
        // offered() of 0 means no job was even offered to the spooler.
        EXPECT_EQ(ctx.spooler.offered(), 0) << c.nome;
    }
}

TEST_F(EmissionImprimeOrdemFaturamentoBotao, APrinterThatRefusesTheJobIsSaid) {
    t.transport.reply(QStringLiteral("sel_impr_ordem_fatu"),
                      fixture(QStringLiteral("ordem-vazia.xml")).xml().toUtf8());
    // Every job fails; offered() of 1 shows the job was offered once and not tried again.
    t.spooler.failAll(true);
    EXPECT_FALSE(imprimeOrdemFaturamento(t.ctx, QStringLiteral("12"), nullptr));
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_TRUE(t.boxes.last().text.startsWith(
        QStringLiteral("Não foi possível imprimir a Ordem de Faturamento nº 12. ")));
    EXPECT_EQ(t.spooler.offered(), 1);
}

} // namespace
