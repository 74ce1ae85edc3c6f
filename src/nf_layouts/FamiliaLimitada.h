#pragma once
// The frame the limited NF layouts share: a printer set-up job and the NF job, both named
// "Nota Fiscal"; the item rule (only rows whose IC_TP_CAD is exactly "P", among the form's
// first QT_MAX_IT positions, positions counted over every visited row); the list of the
// printed rows' distinct legal texts and its joins; the fiscal-classification legend; the
// installment block of fixed height with its over-limit message; the fill of the item area.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/ModeloNF.h"
#include "platform/Spooler.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace zalt::limitada {

// The name of both jobs.
inline const QString kNomeTrabalho = QStringLiteral("Nota Fiscal");

// Printer codes the layouts send.
inline const QString kSI = QStringLiteral("\x0F");
inline const QString kESC = QStringLiteral("\x1B");
inline const QString kDC2 = QStringLiteral("\x12");
inline const QString kCondensado12 = kSI + kESC + QStringLiteral("M"); // SI ESC "M"

// The set-up job (the writer's blank and the codes, no line end), then the NF job.
std::vector<PrintJob> doisTrabalhos(const QString& codigos, FolhaNF& nf);

// The distinct legal texts of the printed rows, in the order they first appear; the
// comparison is exact (case and blanks count) and an empty text is kept once like any other.
class TextosLegais {
public:
    void coleta(const QString& texto);
    const QStringList& entradas() const { return entradas_; }
    // The family's join: each entry puts one blank in front of everything joined so far, the
    // entries being separated by " \\ ": A, B, C give "   A \\ B \\ C".
    QString junta() const;
    // The join without the leading blanks: "A \\ B \\ C"; an empty first entry adds nothing,
    // an empty later one its separator only.
    QString juntaSemBrancos() const;

private:
    QStringList entradas_;
};

// Characters inicio to inicio + comprimento - 1 (counted from 1); empty past the end.
QString pedaco(const QString& texto, int inicio, int comprimento);

// A block of fixed height for a legal text or an observation: the text's first quantos
// pieces of tamanho characters, one line with 1 line end each (an empty line once the text is
// used up, the rest dropped), then an empty line when comLinhaFinal; an empty text gives one
// empty line with the block's line ends instead.
void escreveBlocoDeTexto(FolhaNF& folha, const QString& texto, int tamanho, int quantos, bool comLinhaFinal = false);

// The item rows that print: every ITEM row is visited; the position count grows for each,
// and a row prints when its position is at most the limit (no limit: every row) and its
// IC_TP_CAD is exactly "P". A printed row's legal text goes to the list before imprime is
// called with its row index. Gives the printed count.
int percorreItens(const DocumentoNF& doc, std::optional<int> limite, TextosLegais& textos,
                  const std::function<void(int linha)>& imprime);
// QT_MAX_IT of the parameters row.
int limiteItens(const DocumentoNF& doc);

// The empty lines that keep the item area at its height: QT_MAX_IT minus the printed count
// plus the layout's constant. A count of 0 or less writes nothing, unless the form relies on
// the writer's stray blank (then the blank alone, without a line end).
int linhasDePreenchimento(int limite, int impressos, int constante);
void preenche(FolhaNF& folha, int linhas, bool brancoQuandoCheia);

// The fiscal-classification legend: for each printed row, an entry " <group>) <class> " when
// its GF_AGRUP is not empty and differs from the group of the row printed before it (the
// first compares with 0). Groups compare as numbers when both read as numbers, otherwise as
// exact texts; an empty previous group counts as 0.
class LegendaFiscal {
public:
    void item(const QString& grupo, const QString& classe);
    const QString& texto() const { return texto_; }

private:
    QString texto_;
    QString anterior_ = QStringLiteral("0");
    std::optional<Decimal> anteriorNumero_ = Decimal(); // anterior_ as a number, when it reads as one
};
// "01" and "1" are the same group; "A" and "a" are not; "" is 0.
bool mesmoGrupo(const QString& a, const QString& b);

// The installment block: QTDE_PARC of 0 or less writes the empty area, above the limit the
// over-limit message, otherwise the layout's arrangement of installments 1 to QTDE_PARC.
struct PadraoParcelas {
    int limite = 0;
    std::function<void(FolhaNF&)> semParcelas;
    std::function<void(FolhaNF&)> acimaDoLimite;
    std::function<void(FolhaNF&, int quantidade)> parcelas;
};
void escreveParcelas(FolhaNF& folha, const DocumentoNF& doc, const PadraoParcelas& padrao);

// The usual arrangement: entries gathered on a line; after each entry whose number is a
// multiple of porLinha and at most quebraAte the line is written with crlfLinha line ends;
// the line left after the last entry closes the block so that it takes altura line ends in
// all. A row begins with recuo (at once after a written row when recuoAntecipado, else only
// when an entry comes); with fechaSoComEntradas an empty closing line is left out.
struct LinhasDeParcelas {
    int porLinha = 1;
    int quebraAte = 0;
    int crlfLinha = 1;
    int altura = 1;
    QString recuo;
    bool recuoAntecipado = false;
    bool fechaSoComEntradas = false;
    std::function<void(LinhaNF&, const Parcela&, int i)> entrada;
};
void escreveLinhasDeParcelas(FolhaNF& folha, const DocumentoNF& doc, int quantidade,
                             const LinhasDeParcelas& linhas);
// The whole block in that arrangement: no installment leaves the empty area of the block's
// height, more than limite writes the layout's message instead, otherwise the rows.
void escreveParcelasEmLinhas(FolhaNF& folha, const DocumentoNF& doc, int limite, const LinhasDeParcelas& linhas,
                             const std::function<void(FolhaNF&)>& acimaDoLimite);

// The two totals lines: the five amounts of the line, "###,###0.00", each after its blanks and
// right-aligned in its width; the tax line's last amount is VALOR_TOTAL minus VALOR_TOTAL_DESC.
struct ColunaTotal {
    int brancos;
    int largura;
};
LinhaNF linhaTotais(const DocumentoNF& doc, const char* const (&campos)[5], const ColunaTotal (&colunas)[5],
                    int brancosFinais = 0);
// The products' total as printed: VALOR_TOTAL minus VALOR_TOTAL_DESC.
Decimal totalProdutos(const DocumentoNF& doc);

// The reference line: each field present ([28] and 5 blanks), an empty one taking no room.
LinhaNF linhaReferencias(const DocumentoNF& doc, std::initializer_list<const char*> campos);

// IC_ORI_PRO followed by SIT_TRI in a text field of 4 characters.
LinhaNF& origemESituacao(LinhaNF& linha, const DocumentoNF& doc, int item);

// Masks of the family.
QString mascaraPeso(const Decimal& v);  // "#,###,##0.000"
QString mascaraValor(const Decimal& v); // "###,###0.00"
// The whole part of AQ_IPI rounded to three decimals ("####0.000" less its last four
// characters): 7,5 gives "7", 0,9996 gives "1".
QString taxaIpi(const Decimal& aqIpi);
// The IPI rate and value of an item line: the rate [2 R], brancosAposTaxa blanks and VL_IPI
// "####0.00" right-aligned in larguraValor; a rate that shows as 0 prints brancosSemTaxa
// blanks and 3 more in their place.
void pecasIpi(LinhaNF& linha, const DocumentoNF& doc, int item, int brancosSemTaxa, int brancosAposTaxa,
              int larguraValor);

} // namespace zalt::limitada
