// The page-printer NF layout on a recording canvas. Coordinates are those of the form's
// description; every text lands 0.5 cm left of and above them.
#include "nf_layouts/ImprimeNFLayoutGrafico.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zalt;
using zalt::testing::NfDocumentBuilder;
using zalt::testing::RecordingCanvas;

namespace {

// Keeps the canvas and the layout's outcome together so a test can inspect both the recorded calls
// and the result after one draw.
struct Desenho {
    RecordingCanvas canvas;
    ResultadoPaginaNF resultado;
};

// falhaEm numbers the canvas call that is made to fail; with the default 0 the draw succeeds, as
// the tests that assert ok rely on. NF "31" is printed as "000031".
std::unique_ptr<Desenho> desenha(const NfDocumentBuilder& b, int falhaEm = 0) {
    auto d = std::make_unique<Desenho>();
    d->canvas.falhaNaChamada(falhaEm);
    const ReplyDocument reply = b.documento();
    d->resultado =
        ImprimeNFLayoutGrafico(DocumentoNF::de(reply).value(), QStringLiteral("31"), 2541, 2501, d->canvas);
    return d;
}

// Coordinates are doubles after a 0.5 subtraction, e.g. 1.6 - 0.5 is not exactly 1.1 in binary, so
// exact equality would miss texts.
bool perto(double a, double b) {
    return std::abs(a - b) < 1e-9;
}

// The texts drawn at the given table coordinate (before the 0.5 cm shift).
std::vector<RecordingCanvas::Texto> em(const RecordingCanvas& c, double x, double y) {
    std::vector<RecordingCanvas::Texto> r;
    // The expected point is shifted by the same 0.5 cm on both axes, so em(c, 1.6, 10.5) finds a
    // text drawn at (1.1, 10.0).
    for (const auto& t : c.textos)
        if (perto(t.x, x - 0.5) && perto(t.y, y - 0.5)) r.push_back(t);
    return r;
}

TEST(NfLayoutGrafico, EveryTextIsArial8AndTheDocumentEndsWithOnePage) {
    const auto d = desenha(NfDocumentBuilder().itens(3).parcelas(2));
    ASSERT_TRUE(d->resultado.ok);
    for (const auto& t : d->canvas.textos) {
        EXPECT_EQ(t.fonte.name, "Arial");
        EXPECT_EQ(t.fonte.sizePt, 8.0);
    }
    // The size check keeps the two-element tail taken below meaningful. fins counts end calls, and
    // exactly one must be made.
    ASSERT_GE(d->canvas.chamadas.size(), 2);
    EXPECT_EQ(d->canvas.chamadas.mid(d->canvas.chamadas.size() - 2), QStringList({"newPage", "end"}));
    EXPECT_EQ(d->canvas.fins, 1);
}

// Only the exact value "E" gives ENTRADA; "Entrada", lower-case "e", empty and "S" all give SAÍDA.
// The bold NF number at (5.0, 1.5) is checked on every case.
TEST(NfLayoutGrafico, EntradaOrSaidaInBoldComparesTheWholeValue) {
    const std::pair<const char*, const char*> casos[] = {
        {"E", "ENTRADA"}, {"Entrada", "SAÍDA"}, {"e", "SAÍDA"}, {"", "SAÍDA"}, {"S", "SAÍDA"}};
    for (const auto& [valor, texto] : casos) {
        const auto d = desenha(NfDocumentBuilder().cabecalho("Ent_Sai", valor).item());
        const auto topo = em(d->canvas, 1.6, 1.5);
        ASSERT_EQ(topo.size(), 1u) << valor;
        EXPECT_EQ(topo[0].texto, QString::fromUtf8(texto)) << valor;
        EXPECT_TRUE(topo[0].fonte.bold);
        const auto numero = em(d->canvas, 5.0, 1.5);
        ASSERT_EQ(numero.size(), 1u);
        EXPECT_EQ(numero[0].texto, "000031");
        EXPECT_TRUE(numero[0].fonte.bold);
    }
}

// Fields are fixed-width: e.g. the address is padded to 110, the district to 32, and the carrier
// name is cut to 30 characters and followed by 25 blanks. The bottom NF number at 28.5 is the same
// text as the top one, but not bold.
TEST(NfLayoutGrafico, HeaderTextsAtTheirPoints) {
    const auto d = desenha(NfDocumentBuilder().item());
    const auto& c = d->canvas;
    EXPECT_EQ(em(c, 1.6, 2.0).at(0).texto, "VENDA DE MERCADORIA   5102");
    EXPECT_EQ(em(c, 1.6, 2.5).at(0).texto, "COMERCIAL ANDRADE & FILHOS LTDA");
    EXPECT_EQ(em(c, 1.6, 3.0).at(0).texto, "04.252.011/0001-10");
    EXPECT_EQ(em(c, 1.6, 3.5).at(0).texto, "14/03/2024");
    EXPECT_EQ(em(c, 1.6, 4.0).at(0).texto, QString("RUA DAS ACÁCIAS, 1250").leftJustified(110) + "  " +
                                               QString("JARDIM SÃO PAULO").leftJustified(32) + "  13086-530" +
                                               QString(8, ' '));
    EXPECT_EQ(em(c, 1.6, 5.0).at(0).texto, QString("CAMPINAS").leftJustified(50) + " " +
                                               QString("(19) 3245-8890").leftJustified(20) + " SP   ");
    EXPECT_EQ(em(c, 1.6, 5.5).at(0).texto, QString("244.198.337.110").leftJustified(25));
    EXPECT_EQ(em(c, 1.6, 9.0).at(0).texto, QString("CAMPINAS").leftJustified(50) + " SP   ");
    EXPECT_EQ(em(c, 1.6, 28.5).at(0).texto, "000031");
    EXPECT_FALSE(em(c, 1.6, 28.5).at(0).fonte.bold);
    EXPECT_EQ(em(c, 1.6, 26.0).at(0).texto, QString("TRANSPORTES RODOVIÁRIOS BANDEI") + QString(25, ' ') +
                                                "FKT-3D21  " + QString(6, ' ') + "02.345.678/0001-95  ");
}

// Quantity 2 at 500,00 gives a row total of 1.000,00. The quantity is right-aligned in 4
// characters ("   2"), and the money columns are 15 wide.
TEST(NfLayoutGrafico, FirstItemRowStartsAtOnePointOneByTen) {
    const auto d = desenha(NfDocumentBuilder().item({{"QTDE", "2"}, {"VALOR_UN", "500"}, {"ICMS", "18"}}));
    const auto linha = em(d->canvas, 1.6, 10.5);
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_DOUBLE_EQ(linha[0].x, 1.1);
    EXPECT_DOUBLE_EQ(linha[0].y, 10.0);
    EXPECT_EQ(linha[0].texto, QString("000123").rightJustified(11) + "   " +
                                  QString("PARAFUSO SEXTAVADO M8 X 30 ZINCADO").leftJustified(40) + "   " +
                                  QString("00").leftJustified(8) + "  " + QString("CX").leftJustified(8) +
                                  "  " + "   2" + "  " + QString("500,00").rightJustified(15) + "  " +
                                  QString("1.000,00").rightJustified(15) + "  " +
                                  QString("18").rightJustified(8) + QString("5").rightJustified(8));
}

TEST(NfLayoutGrafico, InstallmentsOneUnderTheOtherOrTheOverLimitText) {
    for (int q = 0; q <= 5; ++q) {
        const auto d = desenha(NfDocumentBuilder().item().parcelas(q));
        for (int i = 1; i <= 4; ++i) {
            const auto t = em(d->canvas, 1.6, 6.0 + 0.5 * (i - 1));
            if (q > 4 && i == 1) {
                ASSERT_EQ(t.size(), 1u);
                EXPECT_EQ(t[0].texto, QString::fromUtf8("Número de Parcelas maior do que 4"));
            } else if (i <= q && q <= 4) {
                ASSERT_EQ(t.size(), 1u) << q << " " << i;
                EXPECT_TRUE(
                    t[0].texto.startsWith(QStringLiteral("004711/%1").arg(i).leftJustified(20) + " "));
            } else {
                EXPECT_TRUE(t.empty()) << q << " " << i;
            }
        }
    }
}

TEST(NfLayoutGrafico, ItemRowsAreNotLimitedAndRunOverTheTotals) {
    const auto d = desenha(NfDocumentBuilder().itens(37));
    double ultimo = 0;
    int linhasItem = 0;
    for (int k = 0; k < 37; ++k) {
        const auto t = em(d->canvas, 1.6, 10.5 + 0.4 * k);
        if (!t.empty()) {
            ++linhasItem;
            ultimo = t.back().y + 0.5;
        }
    }
    EXPECT_EQ(linhasItem, 37);
    // Adding 0.5 undoes the drawing shift. The 37th row is at 10.5 + 0.4·36 = 24.9, so rows go on
    // past the point where the totals are drawn instead of stopping.
    EXPECT_NEAR(ultimo, 24.9, 1e-9);
    EXPECT_EQ(em(d->canvas, 1.6, 24.5).size(), 1u); // the 36th row
}

// A failure at call n leaves n−1 recorded calls; tentativas counts those, the failing call and the
// end call, giving n+1. The document is still ended exactly once.
TEST(NfLayoutGrafico, OneFailureEndsTheDocumentWithOneOutcome) {
    for (const int falha : {1, 5, 20, 25}) {
        const auto d = desenha(NfDocumentBuilder().itens(3), falha);
        EXPECT_FALSE(d->resultado.ok) << falha;
        EXPECT_EQ(d->resultado.erro, QString::fromUtf8("A impressora não respondeu."));
        EXPECT_EQ(d->canvas.chamadas.size(), falha - 1) << falha; // nothing drawn after the failure
        EXPECT_EQ(d->canvas.tentativas, falha + 1) << falha;      // the failed call and the end
        EXPECT_EQ(d->canvas.fins, 1);
    }
}

TEST(NfLayoutGrafico, AFailureWhileEndingIsReported) {
    NfDocumentBuilder b;
    b.item();
    const auto ok = desenha(b);
    // In a successful draw the end is the last attempted call, so failing at the attempt count
    // makes the end itself fail.
    const int chamadas = ok->canvas.tentativas;
    const auto d = desenha(b, chamadas); // the end itself fails
    EXPECT_EQ(d->canvas.fins, 1);
    EXPECT_FALSE(d->resultado.ok);
    EXPECT_EQ(d->resultado.erro, QString::fromUtf8("A impressora não respondeu."));
}

// The arguments are text, x, y, bold, size and font. By default the text is drawn 0.5 cm left of
// and above the given point (11.0, 1.6 → 10.50, 1.10); a trailing true draws it unshifted. The
// recording shows "bold" only for bold text.
TEST(NfLayoutGrafico, ImprimeTextoXYShiftsUnlessTold) {
    RecordingCanvas c;
    EXPECT_TRUE(ImprimeTextoXY(c, "A", 11.0, 1.6, true, 10, "Courier New"));
    EXPECT_TRUE(ImprimeTextoXY(c, "B", 11.0, 1.6, false, 8, "Arial", true));
    EXPECT_EQ(c.chamadas,
              QStringList({"text 10.50 1.10 Courier New 10 bold \"A\"", "text 11.00 1.60 Arial 8 \"B\""}));
}

} // namespace
