#pragma once
// What the reference-line NF layouts share: the set-up job before the NF job, the product
// rows, the legal-text list and its join with the observation, the reference pieces with the
// own order, the fixed-height installment grid, the totals, carrier and volume lines drawn
// from width tables, and the services area with its ISS summary.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/ModeloNF.h"
#include "platform/Spooler.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace zalt::referencia {

// --- Jobs ------------------------------------------------------------------------------------

// The printer codes of the set-up jobs (after the writer's blank).
inline const QString kCondensado = QStringLiteral("\x0F"); // SI
inline const QString kCondensadoEscEscG = QStringLiteral("\x0F\x1B\x1B"
                                                         "G"); // SI ESC ESC "G"
inline const QString kCondensadoEscEscM = QStringLiteral("\x0F\x1B\x1B"
                                                         "M"); // SI ESC ESC "M"
inline const QString kCondensadoElite = QStringLiteral("\x0F\x1B"
                                                       "M"); // SI ESC "M"

// The two jobs of one NF: the one-line set-up job with the codes, then the NF job written into
// the sheet. Both carry the document name when one is given.
std::vector<PrintJob> trabalhos(const QString& codigos, FolhaNF& nf, const QString& nomeDocumento = {});

// --- Lines of fields -------------------------------------------------------------------------

// One piece of a line: blanks before it, then a text fitted to its width (left-aligned).
struct Peca {
    int antes;
    QString valor;
    int largura;
};
// The pieces left to right, then blanks at the end.
LinhaNF linhaPecas(std::initializer_list<Peca> pecas, int depois = 0);

// --- Header ----------------------------------------------------------------------------------

// The line of the Entrada/Saída mark: "X" after the blanks of an incoming or an outgoing NF.
LinhaNF marca(const DocumentoNF& d, int brancosEntrada, int brancosSaida);

// --- Items -----------------------------------------------------------------------------------

bool ehProduto(const DocumentoNF& d, int linha); // IC_TP_CAD exactly "P"
bool ehServico(const DocumentoNF& d, int linha); // IC_TP_CAD exactly "S"
// The item rows whose IC_TP_CAD is "P", in document order.
std::vector<int> linhasProduto(const DocumentoNF& d);

// The item's quantity, rounded half away from zero to 3 decimals (printed "##0.000").
Decimal quantidade(const DocumentoNF& d, int linha);
// The same quantity in the invariant form (" 12", " 2.5").
QString quantidadeInvariante(const DocumentoNF& d, int linha);
// VALOR_UN times QTDE (printed "##,###0.00").
Decimal valorItem(const DocumentoNF& d, int linha);
// IC_ORI_PRO followed by SIT_TRI.
QString origemSituacao(const DocumentoNF& d, int linha);

// --- Legal texts and observation -------------------------------------------------------------

enum class Observacao {
    Rotulada, // " OBS.: " and DC_OBS
    Colada,   // DC_OBS glued to the legal texts, with no label and no separator
};

// The legal-text list: distinct values in first-seen order (an empty text is a value too).
class TextosLegais {
public:
    // Adds the text unless an equal one (case counting) is already listed.
    void coleta(const QString& texto);
    // Adds an empty entry even when one is listed (before the services area).
    void acrescentaVazia() { textos_.append(QString()); }
    const QStringList& textos() const { return textos_; }

    // The entries joined with " \\ " (before each one when the text so far is not empty),
    // then the observation when it is not empty.
    QString junta(const QString& observacao, Observacao forma = Observacao::Rotulada) const;

private:
    QStringList textos_;
};

// Characters inicio to inicio + largura - 1 of the text (counted from 1); "" past its end.
QString pedaco(const QString& texto, int inicio, int largura);

// The item area: each row given prints its line and adds its legal text; then the area fill
// writes QT_MAX_IT plus the correction less the rows printed. Returns the rows printed.
int escreveItens(FolhaNF& f, const DocumentoNF& d, const std::vector<int>& linhas, TextosLegais& textos,
                 const std::function<LinhaNF(int)>& linhaItem, int correcao = 0);

// --- Reference data --------------------------------------------------------------------------

// ID_VND_DIR, blank when it reads as the number 0 (a text that is no number prints as sent).
QString pedidoProprio(const DocumentoNF& d);

// The four reference values with their labels ("FAT: ", "N/PED: ", "S/PED: ", "VEND: ").
struct Referencias {
    QString fatura;    // "FAT: " and the NF number
    QString pedido;    // "N/PED: " and the own order
    QString pedidoCli; // "S/PED: " and NR_PED_CLI
    QString vendedor;  // "VEND: " and VENDEDOR
};
Referencias referencias(const DocumentoNF& d, const QString& numeroNF);
// The four pieces on one line after the indent, each fitted to its width, joined by ", ".
LinhaNF linhaReferencias(const Referencias& r, const std::array<int, 4>& larguras, int recuo = 0);
// The pieces on two lines after the indent: invoice (15) and own order (20); customer order (20)
// and seller (30).
void escreveReferenciasEmDuasLinhas(FolhaNF& f, const Referencias& r, int recuo = 0);

// --- Installment grid ------------------------------------------------------------------------

// The fixed-height grid: three installments to a printed line; no installment and more than
// the limit write one line of their own; after the last entry the line as it stands is
// written with the line ends of the count (no value: nothing more is written).
struct FormaGrade {
    int limite = 9;
    QString recuo;
    int crlfSemParcelas = 0;
    int crlfAcimaDoLimite = 0;
    std::array<std::optional<int>, 10> crlfFinal{}; // by QTDE_PARC, 1 to 9
    std::function<void(LinhaNF& linha, const Parcela& p, int i, int lugar)> entrada;
};
// "Número de Parcelas maior do que " and the limit.
QString textoAcimaDoLimite(int limite);
void escreveGrade(FolhaNF& f, const DocumentoNF& d, const FormaGrade& forma);
// The grid that always takes three line ends up to eight installments (none: one empty line
// of 3; over 9: the message with 5): the closing write after the last entry has 3, 2 or 1 by
// the lines left; after exactly nine the three full lines stand alone.
FormaGrade gradeDeTresLinhas(int recuo);

// --- Totals, carrier and volume lines --------------------------------------------------------

// Five amounts "###,###0.00", right-aligned: blanks before each, its width, blanks at the end.
struct FormaTotais {
    std::array<int, 5> antes;
    std::array<int, 5> larguras;
    int depois = 0;
};
// The tax line: ICMS base and amount, withheld base and amount, products total less discount.
LinhaNF linhaImpostos(const DocumentoNF& d, const FormaTotais& forma);
// The charges line: freight, insurance, other expenses, IPI total, NF total.
LinhaNF linhaDespesas(const DocumentoNF& d, const FormaTotais& forma);

// DC_TRP, IC_RESP_FRT, CD_PLC_VEI_TRP, UF_PLACA_TRP, the carrier's CNPJ.
struct FormaTransportadora {
    std::array<int, 5> antes;
    std::array<int, 5> larguras;
    int depois = 0;
};
LinhaNF linhaTransportadora(const DocumentoNF& d, const FormaTransportadora& forma);
// DC_LG_TRP, NM_MUN_TRP, SG_UF_TRP, CD_ICR_EST_TRP.
struct FormaEnderecoTransportadora {
    std::array<int, 4> antes;
    std::array<int, 4> larguras;
    int depois = 0;
};
LinhaNF linhaEnderecoTransportadora(const DocumentoNF& d, const FormaEnderecoTransportadora& forma);

// QT_ESP, "VOLUME", two empty fields, PESO_BRU, PESO_LIQ ("#,###,##0.000", right-aligned).
struct FormaVolumes {
    std::array<int, 6> antes;
    std::array<int, 6> larguras;
    int depois = 0;
};
LinhaNF linhaVolumes(const DocumentoNF& d, const FormaVolumes& forma);

// --- Services area ---------------------------------------------------------------------------

// The services area of the forms with one: QT_MAX_IT_NF_SRV lines below the product area,
// the service rows on them in document order, and the ISS summary on lines 4 and 6 in the
// column of a line without a service row.
struct FormaServicos {
    int recuo = 0;
    int larguraCodigo = 0;
    int antesDescricao = 0;
    int larguraDescricao = 0;
    int antesValor = 0;
    int larguraValor = 0;
    int depois = 0;       // blanks after the value: the line of a service row
    int colunaResumo = 0; // characters before the summary: the line without a service row
    int larguraAliquota = 0;
    int antesIss = 0;
    int larguraIss = 0;
    int larguraTotal = 0;
};
// Writes the area (nothing when QT_MAX_IT_NF_SRV is not above 0). Before it, when a product
// row was printed, an empty entry goes into the legal-text list; each service row that finds
// a line adds its legal text.
void escreveServicos(FolhaNF& f, const DocumentoNF& d, TextosLegais& textos, bool produtoImpresso,
                     const FormaServicos& forma);

} // namespace zalt::referencia
