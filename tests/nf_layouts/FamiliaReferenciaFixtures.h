#pragma once
// The reference-line family in the tests: every layout with its codes and limits, and the
// small set of documents its golden transcripts are made from.
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"

#include <QString>
#include <vector>

namespace zalt::testing {

struct LayoutReferencia {
    const char* nome; // golden file prefix
    LayoutRawNF layout;
    int empresa;
    int estabelecimento;
    int limiteParcelas; // 0: the layout lists no installment
    bool servicos;      // has a services area
    bool todasAsLinhas; // prints every item row, not only product rows
    // The NF job's line ends, as each page table states them: crlfFixos with 1 to 8
    // installments, plus the services area's lines, plus the greater of the printed rows and
    // QT_MAX_IT + correcao; no installment and more than the limit add their own.
    int crlfFixos;
    int correcao;
    int extraSemParcelas;
    int extraAcimaDoLimite;
};
const std::vector<LayoutReferencia>& layoutsReferencia();

// A service row: IC_TP_CAD "S" with its ISS fields.
CamposNF servico(const QString& codigo, const QString& valor, const QString& iss, const QString& textoLegal);

struct FixtureReferencia {
    const char* nome;
    NfDocumentBuilder doc;
    QString nf;
};
// The fixtures for one layout (installment counts follow its limit).
std::vector<FixtureReferencia> fixturesReferencia(const LayoutReferencia& layout);

} // namespace zalt::testing
