#include "TabelaImpressoras.h"
#include <algorithm>

namespace zalt {

namespace {

const QString kActionLx810Lx300 =
    QStringLiteral("Configurado para Impressora: Epson ActionPrinter- 2000, LX-810, LX-300");
const QString kFx880 = QStringLiteral("Configurado para Impressora: Epson FX-880+, FX-890, FX-2190");
const QString kEpsonFx2190 = QStringLiteral("Configurado para Impressora: Epson FX-2190");
const QString kEpsonLx300 = QStringLiteral("Configurado para Impressora: Epson LX-300");
const QString kFx2190 = QStringLiteral("Configurado para Impressora: FX-2190");
const QString kEpsonFx300 = QStringLiteral("Configurado para Impressora: Epson FX-300");
const QString kOki = QStringLiteral("Configurado para Impressora: OKI MICROLINE 1120");
const QString kLx810 = QStringLiteral("Configurado para Impressora: LX-810");
const QString kLx300 = QStringLiteral("Configurado para Impressora: LX-300");

bool contem(const std::vector<qint32>& lista, qint32 valor) {
    return lista.empty() || std::find(lista.begin(), lista.end(), valor) != lista.end();
}

} // namespace

const std::vector<RegraImpressora>& regrasImpressora() {
    // "Any other" establishment of a company is written as "any": the rows before it for the
    // same company have already taken their establishments.
    static const std::vector<RegraImpressora> regras = {
        {{3681}, {}, kActionLx810Lx300},
        {{2161}, {3381, 3382, 3384, 3385}, kActionLx810Lx300},
        {{2161}, {3341, 3383, 5282}, kFx880},
        {{2161}, {}, std::nullopt},
        {{2801}, {4081}, kEpsonFx2190},
        {{2801}, {}, std::nullopt},
        {{3881}, {6001}, kEpsonLx300},
        {{3881}, {}, kFx2190},
        {{}, {6001}, kEpsonLx300},
        {{3081, 3141}, {}, kEpsonLx300},
        {{2421}, {}, kEpsonFx300},
        {{821, 541, 3301, 3601}, {}, kOki},
        {{}, {5281}, kOki},
        {{4621}, {7321}, kLx810},
        {{4621}, {}, kLx300},
        {{}, {}, std::nullopt},
    };
    return regras;
}

std::optional<QString> impressoraConfigurada(qint32 empresa, qint32 estabelecimento) {
    for (const RegraImpressora& regra : regrasImpressora())
        if (contem(regra.empresas, empresa) && contem(regra.estabelecimentos, estabelecimento))
            return regra.texto;
    return std::nullopt;
}

} // namespace zalt
