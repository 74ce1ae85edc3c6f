#include "labels/EtiquetasMatriciais.h"

#include "printing/RawPrint.h"
#include "printing/TextPrimitives.h"

namespace zalt {

namespace {

constexpr int kPorGrupo = 4;
constexpr int kLinhas = 5;
// Blanks before the piece of the k-th label of a group: the run grows by 7 after position 0
// and by 5 after position 1, so the gaps between labels are 8, 13 and 13 columns.
constexpr int kBrancos[kPorGrupo] = {0, 7, 12, 12};

QString campo(const QString& texto, int largura) {
    QString t = semControle(texto);
    return FormataCampo(t, largura, false);
}

// Line n (0 to 4) of a label, 55 characters.
QString linha(const RegistroEtiqueta& r, int n) {
    const QString dois = QStringLiteral("  ");
    switch (n) {
    case 0:
        return campo(r.nome, 55);
    case 1:
        return campo(r.endereco, 55);
    case 2:
        return campo(r.complemento, 27) + dois + campo(r.bairro, 26);
    case 3:
        return campo(r.municipio, 27) + dois + campo(r.uf, 26);
    default:
        return campo(r.cep, 27) + dois + campo(r.codigo, 26);
    }
}

} // namespace

std::vector<PrintJob> etiquetasMatriciais(const std::vector<RegistroEtiqueta>& etiquetas) {
    TrabalhoImpressao preparo;
    QString codigos = QStringLiteral("\x0F\x1BM"); // SI, ESC "M"
    preparo.EnviaLinhaImpressora(1, codigos, 0);

    TrabalhoImpressao rotulos;
    for (std::size_t inicio = 0; inicio < etiquetas.size(); inicio += kPorGrupo) {
        for (int n = 0; n < kLinhas; ++n) {
            for (int k = 0; k < kPorGrupo && inicio + k < etiquetas.size(); ++k) {
                QString peca = QString(kBrancos[k], u' ') + linha(etiquetas[inicio + k], n);
                rotulos.EnviaLinhaImpressora(1, peca, 0);
            }
            QString fim;
            rotulos.EnviaLinhaImpressora(1, fim, n < kLinhas - 1 ? 1 : 2);
        }
    }
    return {preparo.take(), rotulos.take()};
}

} // namespace zalt
