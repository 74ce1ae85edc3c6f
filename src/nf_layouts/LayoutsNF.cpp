/*
 * Chooses and runs the layout for a nota fiscal. Two ordered rule tables (generation and reprint)
 * are built once from shared rule groups. escolheLayoutNF walks one table and the first rule that
 * matches the company and establishment decides. implementacaoLayoutNF maps the chosen layout to
 * either a raw job builder or a page drawer. imprimeComLayoutNF reads the server reply into a
 * DocumentoNF, renders it and sends it either to the spooler or to a page canvas that is opened
 * only for the page layout. imprimeNotaFiscal ties these together and clears the reply afterwards.
 */
#include "nf_layouts/LayoutsNF.h"

#include "nf_layouts/ImprimeNFLayoutEmp1361.h"
#include "nf_layouts/ImprimeNFLayoutEmp1521.h"
#include "nf_layouts/ImprimeNFLayoutEmp1581.h"
#include "nf_layouts/ImprimeNFLayoutEmp2041.h"
#include "nf_layouts/ImprimeNFLayoutEmp2321.h"
#include "nf_layouts/ImprimeNFLayoutEmp2421.h"
#include "nf_layouts/ImprimeNFLayoutEmp2801.h"
#include "nf_layouts/ImprimeNFLayoutEmp3081.h"
#include "nf_layouts/ImprimeNFLayoutEmp3301.h"
#include "nf_layouts/ImprimeNFLayoutEmp3601.h"
#include "nf_layouts/ImprimeNFLayoutEmp3681.h"
#include "nf_layouts/ImprimeNFLayoutEmp3881.h"
#include "nf_layouts/ImprimeNFLayoutEmp4621.h"
#include "nf_layouts/ImprimeNFLayoutEmp7.h"
#include "nf_layouts/ImprimeNFLayoutEmp821.h"
#include "nf_layouts/ImprimeNFLayoutEtb3341.h"
#include "nf_layouts/ImprimeNFLayoutEtb3381.h"
#include "nf_layouts/ImprimeNFLayoutEtb3383.h"
#include "nf_layouts/ImprimeNFLayoutEtb5282.h"
#include "nf_layouts/ImprimeNFLayoutEtb6001.h"
#include "nf_layouts/ImprimeNFLayoutGrafico.h"
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "printing/PaginaConferida.h"
#include "printing/RawPrint.h"

#include <algorithm>

namespace zalt {

// kNomes is indexed by the enum's value, so its order must match LayoutNF exactly. For example,
// Emp1361 has value 3 and gives "ImprimeNFLayoutEmp1361".
QString nomeLayoutNF(LayoutNF layout) {
    static const char* const kNomes[kQuantidadeLayoutsNF] = {
        "Padrao",  "Grafico", "Emp7",    "Emp1361", "Emp2041", "Etb3341", "Etb3381", "Etb3383",
        "Emp2321", "Emp1581", "Emp2801", "Emp2421", "Emp1521", "Emp821",  "Emp3301", "Emp3881",
        "Emp3601", "Etb6001", "Emp3081", "Etb5282", "Emp3681", "Emp4621",
    };
    return QStringLiteral("ImprimeNFLayout") + QLatin1String(kNomes[static_cast<int>(layout)]);
}

// --- Choice -------------------------------------------------------------------------------

bool RegraLayoutNF::vale(int empresa, int estabelecimento) const {
    // This is a linear search; the lists hold only a few codes.
    const auto contem = [](const std::vector<int>& codigos, int c) {
        return std::find(codigos.begin(), codigos.end(), c) != codigos.end();
    };
    // An empty company list accepts any company.
    if (!empresas.empty() && !contem(empresas, empresa)) return false;
    if (estabelecimentos.empty()) return true;
    // This is inverted for exceto rules. Company 3881 with establishment 6001 gives true != true,
    // which is false, so the rule is skipped. Company 3881 with establishment 100 gives false !=
    // true, which is true, so Emp3881 applies.
    return contem(estabelecimentos, estabelecimento) != excetoEstabelecimentos;
}

namespace {

using L = LayoutNF;

// Builds an ordinary rule that requires the establishment to be listed. A null layout means print
// nothing.
RegraLayoutNF regra(std::vector<int> empresas, std::vector<int> estabelecimentos,
                    std::optional<LayoutNF> layout) {
    return {std::move(empresas), std::move(estabelecimentos), false, layout};
}

// Builds a rule that requires the establishment not to be listed.
RegraLayoutNF exceto(std::vector<int> empresas, std::vector<int> estabelecimentos, LayoutNF layout) {
    return {std::move(empresas), std::move(estabelecimentos), true, layout};
}

// The rules both tables share, from company 2161 on, up to the last company rules.
std::vector<RegraLayoutNF> regras2161a1521() {
    // 3383 is absent from the first list and gets its own rule. Any other 2161 establishment
    // reaches the rule with no layout, so it never falls through to Padrao.
    return {
        regra({2161}, {3385, 3384, 3381, 3382}, L::Etb3381),
        regra({2161}, {3341}, L::Etb3341),
        regra({2161}, {3383}, L::Etb3383),
        regra({2161}, {}, std::nullopt),
        regra({2041}, {}, L::Emp2041),
        regra({2321}, {}, L::Emp2321),
        regra({1581}, {}, L::Emp1581),
        regra({2801}, {}, L::Emp2801),
        regra({2421}, {}, L::Emp2421),
        regra({1521}, {}, L::Emp1521),
    };
}

std::vector<RegraLayoutNF> regras821aEtb5282() {
    // The establishment-only rules match any company that gets this far. For example,
    // establishment 5281 of any company not matched earlier prints with Emp3601.
    return {
        regra({821}, {}, L::Emp821),         regra({3301}, {}, L::Emp3301),
        exceto({3881}, {6001}, L::Emp3881),  regra({}, {6001}, L::Etb6001),
        regra({3081, 3141}, {}, L::Emp3081), regra({}, {5282}, L::Etb5282),
        regra({3601}, {}, L::Emp3601),       regra({}, {5281}, L::Emp3601),
    };
}

// The catch-all Padrao rule must stay last, because it matches every pair. Any rule placed after
// it would never be reached.
std::vector<RegraLayoutNF> tabelaGeracao() {
    std::vector<RegraLayoutNF> t = {regra({7}, {}, L::Emp7), regra({1361, 141, 761}, {}, L::Emp1361)};
    for (auto& r : regras2161a1521())
        t.push_back(r);
    for (auto& r : regras821aEtb5282())
        t.push_back(r);
    // In generation, 2541 comes after the establishment rules. So 2541 with establishment 6001
    // gets Etb6001 here, but gets Grafico in the reprint table.
    t.push_back(regra({2541}, {}, L::Grafico));
    t.push_back(regra({3681}, {}, L::Emp3681));
    t.push_back(regra({4621, 541}, {}, L::Emp4621));
    t.push_back(regra({}, {}, L::Padrao));
    return t;
}

// The reprint table: company 761 has no rule of its own, and 2541 comes before the
// establishment rules.
std::vector<RegraLayoutNF> tabelaReimpressao() {
    // Company 761 is missing here, so in reprint it reaches Padrao unless an establishment rule
    // matches it first.
    std::vector<RegraLayoutNF> t = {regra({7}, {}, L::Emp7), regra({1361, 141}, {}, L::Emp1361)};
    for (auto& r : regras2161a1521())
        t.push_back(r);
    t.push_back(regra({2541}, {}, L::Grafico));
    for (auto& r : regras821aEtb5282())
        t.push_back(r);
    t.push_back(regra({3681}, {}, L::Emp3681));
    t.push_back(regra({4621, 541}, {}, L::Emp4621));
    t.push_back(regra({}, {}, L::Padrao));
    return t;
}

} // namespace

// Both tables are function-local statics: each is built once, on the first call, and the returned
// reference stays valid for the rest of the program.
const std::vector<RegraLayoutNF>& regrasLayoutNF(TabelaLayoutNF tabela) {
    static const std::vector<RegraLayoutNF> geracao = tabelaGeracao();
    static const std::vector<RegraLayoutNF> reimpressao = tabelaReimpressao();
    return tabela == TabelaLayoutNF::Geracao ? geracao : reimpressao;
}

std::optional<LayoutNF> escolheLayoutNF(TabelaLayoutNF tabela, int empresa, int estabelecimento) {
    // A matching rule may carry no layout (company 2161). That empty result is returned as is, and
    // later rules are not tried.
    for (const RegraLayoutNF& r : regrasLayoutNF(tabela))
        if (r.vale(empresa, estabelecimento)) return r.layout;
    return std::nullopt; // not reached: the last rule holds for every pair
}

// --- Layouts --------------------------------------------------------------------------------

ImplementacaoLayoutNF implementacaoLayoutNF(LayoutNF layout) {
    // Grafico is the only layout with a page function; every other case returns a raw builder.
    switch (layout) {
    case L::Padrao:
        return {&ImprimeNFLayoutPadrao, nullptr};
    case L::Grafico:
        return {nullptr, &ImprimeNFLayoutGrafico};
    case L::Emp7:
        return {&ImprimeNFLayoutEmp7, nullptr};
    case L::Emp821:
        return {&ImprimeNFLayoutEmp821, nullptr};
    case L::Emp3301:
        return {&ImprimeNFLayoutEmp3301, nullptr};
    case L::Emp3081:
        return {&ImprimeNFLayoutEmp3081, nullptr};
    case L::Emp3681:
        return {&ImprimeNFLayoutEmp3681, nullptr};
    case L::Emp3601:
        return {&ImprimeNFLayoutEmp3601, nullptr};
    case L::Etb5282:
        return {&ImprimeNFLayoutEtb5282, nullptr};
    case L::Emp3881:
        return {&ImprimeNFLayoutEmp3881, nullptr};
    case L::Etb6001:
        return {&ImprimeNFLayoutEtb6001, nullptr};
    case L::Emp1521:
        return {&ImprimeNFLayoutEmp1521, nullptr};
    case L::Emp4621:
        return {&ImprimeNFLayoutEmp4621, nullptr};
    case L::Emp1361:
        return {&ImprimeNFLayoutEmp1361, nullptr};
    case L::Emp2041:
        return {&ImprimeNFLayoutEmp2041, nullptr};
    case L::Etb3341:
        return {&ImprimeNFLayoutEtb3341, nullptr};
    case L::Etb3381:
        return {&ImprimeNFLayoutEtb3381, nullptr};
    case L::Etb3383:
        return {&ImprimeNFLayoutEtb3383, nullptr};
    case L::Emp2321:
        return {&ImprimeNFLayoutEmp2321, nullptr};
    case L::Emp1581:
        return {&ImprimeNFLayoutEmp1581, nullptr};
    case L::Emp2801:
        return {&ImprimeNFLayoutEmp2801, nullptr};
    case L::Emp2421:
        return {&ImprimeNFLayoutEmp2421, nullptr};
    }
    // A value outside the enumerators leaves both pointers null, so disponivel() is false.
    return {};
}

// --- Printing -------------------------------------------------------------------------------

namespace {

using Estado = ResultadoImpressaoNF::Estado;

// impressos carries how many raw jobs the spooler accepted before the failure; it defaults to 0.
ResultadoImpressaoNF falha(LayoutNF layout, QString motivo, int impressos = 0) {
    return {Estado::Falhou, layout, std::move(motivo), impressos};
}

} // namespace

ResultadoImpressaoNF imprimeLayoutNF(LayoutNF layout, const ReplyDocument& reply, const QString& nf,
                                     int empresa, int estabelecimento, const DestinoImpressaoNF& destino) {
    // The layout is only reported in the result; impl decides how printing happens.
    return imprimeComLayoutNF(layout, implementacaoLayoutNF(layout), reply, nf, empresa, estabelecimento,
                              destino);
}

ResultadoImpressaoNF imprimeComLayoutNF(LayoutNF layout, const ImplementacaoLayoutNF& impl,
                                        const ReplyDocument& reply, const QString& nf, int empresa,
                                        int estabelecimento, const DestinoImpressaoNF& destino) {
    // The reply is read before any printer is touched. An unreadable reply fails without opening a
    // canvas or contacting the spooler.
    const std::optional<DocumentoNF> lido = DocumentoNF::de(reply);
    if (!lido)
        return falha(layout,
                     QStringLiteral("Os dados da nota fiscal recebidos do servidor não puderam ser lidos."));
    const DocumentoNF& doc = *lido;

    // The page path wins whenever a page function is set. The canvas factory is called only here,
    // so choosing a raw layout never opens the page printer.
    if (impl.pagina) {
        std::unique_ptr<PageCanvas> canvas =
            destino.abreImpressoraPagina ? destino.abreImpressoraPagina() : nullptr;
        if (!canvas) return falha(layout, QStringLiteral("Não há impressora de página disponível."));
        // The layout draws through PaginaConferida, which wraps the opened canvas.
        PaginaConferida pagina(*canvas);
        const ResultadoPaginaNF r = impl.pagina(doc, nf, empresa, estabelecimento, pagina);
        if (!r.ok) return falha(layout, r.erro);
        // A page print reports 0 raw jobs.
        return {Estado::Impressa, layout, {}, 0};
    }

    if (!destino.spooler) return falha(layout, QStringLiteral("Não há impressora disponível."));
    // The lambda is handed to imprimeDocumento, which calls it to build the jobs.
    const PrintOutcome envio =
        imprimeDocumento(*destino.spooler, [&] { return impl.raw(doc, nf, empresa, estabelecimento); });
    // A partial send reports how many jobs were already accepted.
    if (!envio.ok) return falha(layout, envio.error, envio.printed);
    return {Estado::Impressa, layout, {}, envio.printed};
}

ResultadoImpressaoNF imprimeNotaFiscal(TabelaLayoutNF tabela, ReplyDocument& doc, const QString& nf,
                                       int empresa, int estabelecimento, const DestinoImpressaoNF& destino) {
    // Both a missing layout and a rule without a layout give SemLayout, and nothing is printed.
    const std::optional<LayoutNF> layout = escolheLayoutNF(tabela, empresa, estabelecimento);
    ResultadoImpressaoNF r = layout ? imprimeLayoutNF(*layout, doc, nf, empresa, estabelecimento, destino)
                                    : ResultadoImpressaoNF{Estado::SemLayout, std::nullopt, {}, 0};
    // The reply is cleared only after printing has finished, in every outcome, including SemLayout
    // and Falhou.
    doc.clear();
    return r;
}

} // namespace zalt
