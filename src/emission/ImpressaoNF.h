#pragma once
// Prints one nota fiscal for the logged-in company and establishment: raw jobs to the context's
// spooler, the page-printer layout on the context's page printer.
#include "nf_layouts/LayoutsNF.h"

namespace zalt {

class Contexto;

ResultadoImpressaoNF imprimeNFDaSessao(Contexto& ctx, TabelaLayoutNF tabela, ReplyDocument& doc,
                                       const QString& nf);

} // namespace zalt
