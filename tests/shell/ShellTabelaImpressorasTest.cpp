// The printer model of the first status-bar panel, by company and establishment.
#include "shell/TabelaImpressoras.h"
#include <gtest/gtest.h>

namespace zalt {
namespace {

const char* const kActionPrinter = "Configurado para Impressora: Epson ActionPrinter- 2000, LX-810, LX-300";
const char* const kFx880 = "Configurado para Impressora: Epson FX-880+, FX-890, FX-2190";
const char* const kEpsonFx2190 = "Configurado para Impressora: Epson FX-2190";
const char* const kEpsonLx300 = "Configurado para Impressora: Epson LX-300";
const char* const kFx2190 = "Configurado para Impressora: FX-2190";
const char* const kEpsonFx300 = "Configurado para Impressora: Epson FX-300";
const char* const kOki = "Configurado para Impressora: OKI MICROLINE 1120";
const char* const kLx810 = "Configurado para Impressora: LX-810";
const char* const kLx300 = "Configurado para Impressora: LX-300";

struct Caso {
    qint32 empresa;
    qint32 estabelecimento;
    const char* texto; // nullptr: no text, the panel keeps what it shows
    const char* porque;
};

// Every row of the table, each establishment list in full, and the cases where the order of
// the rows decides.
const Caso kCasos[] = {
    {3681, 1, kActionPrinter, "row 1"},
    {3681, 6001, kActionPrinter, "row 1 before row 9"},
    {3681, 5281, kActionPrinter, "row 1 before row 13"},
    {2161, 3381, kActionPrinter, "row 2"},
    {2161, 3382, kActionPrinter, "row 2"},
    {2161, 3384, kActionPrinter, "row 2"},
    {2161, 3385, kActionPrinter, "row 2"},
    {2161, 3341, kFx880, "row 3"},
    {2161, 3383, kFx880, "row 3"},
    {2161, 5282, kFx880, "row 3"},
    {2161, 1, nullptr, "row 4"},
    {2161, 6001, nullptr, "row 4 before row 9"},
    {2161, 5281, nullptr, "row 4 before row 13"},
    {2801, 4081, kEpsonFx2190, "row 5"},
    {2801, 1, nullptr, "row 6"},
    {2801, 5281, nullptr, "row 6 before row 13"},
    {2801, 6001, nullptr, "row 6 before row 9"},
    {3881, 6001, kEpsonLx300, "row 7"},
    {3881, 1, kFx2190, "row 8"},
    {3881, 5281, kFx2190, "row 8 before row 13"},
    {1, 6001, kEpsonLx300, "row 9"},
    {4621, 6001, kEpsonLx300, "row 9 before row 15"},
    {3081, 1, kEpsonLx300, "row 10"},
    {3141, 1, kEpsonLx300, "row 10"},
    {2421, 1, kEpsonFx300, "row 11"},
    {821, 1, kOki, "row 12"},
    {541, 1, kOki, "row 12"},
    {3301, 1, kOki, "row 12"},
    {3601, 1, kOki, "row 12"},
    {1, 5281, kOki, "row 13"},
    {2421, 5281, kEpsonFx300, "row 11 before row 13"},
    {4621, 7321, kLx810, "row 14"},
    {4621, 1, kLx300, "row 15"},
    {4621, 5281, kOki, "row 13 before row 15"},
    {1, 1, nullptr, "row 16"},
    {0, 0, nullptr, "row 16: no session yet"},
    {7321, 4621, nullptr, "row 16: codes swapped"},
};

TEST(ShellTabelaImpressoras, EveryRowAndTheOrderOfTheRows) {
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(testing::Message() << c.empresa << "/" << c.estabelecimento << " (" << c.porque << ")");
        const std::optional<QString> texto = impressoraConfigurada(c.empresa, c.estabelecimento);
        if (c.texto == nullptr) {
            EXPECT_FALSE(texto.has_value()) << texto->toStdString();
        } else {
            ASSERT_TRUE(texto.has_value());
            EXPECT_EQ(texto->toStdString(), c.texto);
        }
    }
}

} // namespace
} // namespace zalt
