#pragma once
// The NF layouts: which one prints a nota fiscal for a company and establishment (the
// generation and the reprint choice tables), and the driver that renders it and hands it
// to the printer. The emission windows call imprimeNotaFiscal.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/ModeloNF.h"
#include "platform/Spooler.h"
#include "platform/PageCanvas.h"
#include "server/ReplyDocument.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zalt {

enum class LayoutNF {
    Padrao,
    Grafico,
    Emp7,
    Emp1361,
    Emp2041,
    Etb3341,
    Etb3381,
    Etb3383,
    Emp2321,
    Emp1581,
    Emp2801,
    Emp2421,
    Emp1521,
    Emp821,
    Emp3301,
    Emp3881,
    Emp3601,
    Etb6001,
    Emp3081,
    Etb5282,
    Emp3681,
    Emp4621,
};
inline constexpr int kQuantidadeLayoutsNF = 22;

// The procedure's name: "ImprimeNFLayoutPadrao", "ImprimeNFLayoutEmp1361" ...
QString nomeLayoutNF(LayoutNF layout);

// --- Choice -------------------------------------------------------------------------------

enum class TabelaLayoutNF { Geracao, Reimpressao };

// One rule: a company condition, an establishment condition and the layout (none: print
// nothing). An empty list means any code.
struct RegraLayoutNF {
    std::vector<int> empresas;
    std::vector<int> estabelecimentos;
    bool excetoEstabelecimentos = false; // any establishment but those listed
    std::optional<LayoutNF> layout;

    bool vale(int empresa, int estabelecimento) const;
};

// The rules in order; the first one that holds decides.
const std::vector<RegraLayoutNF>& regrasLayoutNF(TabelaLayoutNF tabela);
// No value: no layout applies (company 2161 with an establishment of no layout of its own).
std::optional<LayoutNF> escolheLayoutNF(TabelaLayoutNF tabela, int empresa, int estabelecimento);

// --- Layouts --------------------------------------------------------------------------------

// A raw layout: the jobs of one nota fiscal, in printing order, without printing anything.
using LayoutRawNF = std::vector<PrintJob> (*)(const DocumentoNF& doc, const QString& nf, int empresa,
                                              int estabelecimento);
// A page-printer layout: draws one nota fiscal on the canvas.
using LayoutPaginaNF = ResultadoPaginaNF (*)(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento, PageCanvas& canvas);

struct ImplementacaoLayoutNF {
    LayoutRawNF raw = nullptr;
    LayoutPaginaNF pagina = nullptr;
    bool disponivel() const { return raw || pagina; }
};
ImplementacaoLayoutNF implementacaoLayoutNF(LayoutNF layout);

// --- Printing -------------------------------------------------------------------------------

struct ResultadoImpressaoNF {
    enum class Estado {
        Impressa,  // every job reached the printer (or the page was drawn)
        SemLayout, // no layout applies: nothing printed, nothing to say
        Falhou,    // the printer failed, the document is not an NF data document or one of
                   // its values is out of range (nothing reached the printer)
    };
    Estado estado = Estado::Impressa;
    std::optional<LayoutNF> layout;
    QString motivo;             // Falhou: why, in Portuguese
    int trabalhosImpressos = 0; // raw jobs the spooler accepted
};

// Where a nota fiscal goes: raw jobs to the spooler; the page-printer layout opens its
// canvas only when it is chosen.
struct DestinoImpressaoNF {
    Spooler* spooler = nullptr;
    std::function<std::unique_ptr<PageCanvas>()> abreImpressoraPagina;
};

// Renders the nota fiscal completely, then prints it: raw jobs one after the other, stopping
// at the first one the spooler refuses (after a failed set-up job the NF job is not sent). A
// nota fiscal that used a value out of range (a quantity, weight, amount or total beyond the
// range of Decimal) is not printed at all, raw or on the page.
ResultadoImpressaoNF imprimeLayoutNF(LayoutNF layout, const ReplyDocument& doc, const QString& nf,
                                     int empresa, int estabelecimento, const DestinoImpressaoNF& destino);

// The same for a layout given by its functions (how the registry's entries are printed).
ResultadoImpressaoNF imprimeComLayoutNF(LayoutNF layout, const ImplementacaoLayoutNF& impl,
                                        const ReplyDocument& doc, const QString& nf, int empresa,
                                        int estabelecimento, const DestinoImpressaoNF& destino);

// Chooses the layout from the table and prints with it. The document is released (left
// empty) when the call returns, whatever the outcome.
ResultadoImpressaoNF imprimeNotaFiscal(TabelaLayoutNF tabela, ReplyDocument& doc, const QString& nf,
                                       int empresa, int estabelecimento, const DestinoImpressaoNF& destino);

} // namespace zalt
