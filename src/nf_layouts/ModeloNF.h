#pragma once
// The page model every NF layout follows: lines built from fields and blanks, the raw job
// they are written to, the fields' masks, the rounded item quantity and the installment grid.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"
#include "printing/Decimal.h"
#include "printing/RawPrint.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zalt {

enum class Alinha { Esquerda, Direita };

// One printed line, built left to right. Texts are fitted to their width and cut when
// longer; numbers are never cut: a number wider than its field first takes the blanks in
// front of it (keeping one blank after any text before them) and, when still too wide,
// pushes the rest of the line to the right.
class LinhaNF {
public:
    LinhaNF() { texto_.reserve(192); } // the widest form's line, without regrowing
    LinhaNF& brancos(int n);
    // Fixed text of the layout, or a value printed whole (the NF number, a document number).
    LinhaNF& texto(const QString& t);
    LinhaNF& campo(const QString& valor, int largura, Alinha alinha = Alinha::Esquerda);
    LinhaNF& numero(const QString& valor, int largura, Alinha alinha = Alinha::Direita);
    // A number under a mask (see mascara below), placed as numero() places it.
    LinhaNF& mascara(const Decimal& valor, const char* mascara, int largura, Alinha alinha = Alinha::Direita);

    const QString& str() const { return texto_; }

private:
    template <typename Texto> LinhaNF& poeNumero(Texto valor, int largura, Alinha alinha);
    QString texto_;
};

// The raw job being written. Every line goes through the line writer with column 1, so each
// printed line begins with one blank; the paper moves only by the counted CR LF pairs.
class FolhaNF {
public:
    explicit FolhaNF(const QString& nomeDocumento = {}) : trabalho_(nomeDocumento) {}

    void linha(const LinhaNF& linha, int crlf);
    void linha(const QString& texto, int crlf);
    void vazia(int crlf) { linha(QString(), crlf); }
    // The layout's own printer codes, on the open line (no line end).
    void codigos(const QString& codigos) { linha(codigos, 0); }
    // Empty lines that fill an area to its height: nothing at all when the count is 0 or less.
    void preenche(int crlf);

    PrintJob conclui() { return trabalho_.take(); }

private:
    TrabalhoImpressao trabalho_;
};

// How a page-printer document ended: printed, or stopped at the device's first failure.
struct ResultadoPaginaNF {
    bool ok = true;
    QString erro;
};

// The codes the default layout and company 7's write at the start of their only job: ESC SI
// SI (condensed), ESC and the byte 23, then the line end; the first line thus reads
// 20 1B 0F 0F 20 1B 17 20 0D 0A.
void escreveCodigosIniciais(FolhaNF& folha);

// The one-line printer set-up job sent before the NF job: the writer's blank and the codes.
PrintJob trabalhoConfiguracao(const QString& codigos, const QString& nomeDocumento = {});

// "000000": the NF number zero-filled to six digits (a longer one prints whole; a missing
// or non-numeric number prints as 0).
QString numeroNF(const QString& nf);
// The first character of Ent_Sai is "E" (case counts).
bool ehEntrada(const DocumentoNF& doc);
// The recipient's CGC_CPF as a CPF when IC_TIP_PES is "F", otherwise as a CNPJ, zero-filled.
QString documentoDestinatario(const DocumentoNF& doc);
// A postcode zero-filled to eight digits: "01310-100".
QString cep(const QString& digitos);
// The carrier's CNPJ, zero-filled to 14 digits like the recipient's; an empty one keeps only
// the dots, slash and hyphen of the mask.
QString cnpjTransportadora(const QString& digitos);
// A mask over an exact decimal (Brazilian separators, half away from zero).
QString mascara(const Decimal& valor, const char* mascara);
// The header's CFOP under the mask "#,#00". CFOP is a text, read as the Brazilian regional
// settings read a number, where "." groups thousands: "5102" prints 5.102 and "6.108" prints
// 6.108. An empty or absent CFOP prints nothing (its field's blanks); a text that is no such
// number prints as sent.
QString cfop(const DocumentoNF& doc);

// The item quantity as printed and summed: rounded half away from zero to three decimals.
Decimal quantidadeArredondada(const Decimal& qtde);
// Its shortest text: no trailing zeros, decimal comma ("2", "1,5", "0,001").
QString textoQuantidade(const Decimal& qtde);
// A number in the invariant form: a leading blank when not negative, a decimal point and no
// grouping (" 3.5", "-2").
QString formaInvariante(const Decimal& valor);

// Running totals over the printed items, where a layout counts the volumes itself.
struct VolumesNF {
    Decimal quantidade; // the rounded quantities
    Decimal peso;       // PESO times the rounded quantity
    void soma(const Decimal& qtdeArredondada, const Decimal& pesoUnitario) {
        quantidade = quantidade + qtdeArredondada;
        peso = peso + pesoUnitario * qtdeArredondada;
    }
};

// The two totals lines: the tax line (its last amount is the products total) and the
// charges line, left to right.
inline const char* const kTotaisImpostos[5] = {"VALOR_BASE_ICMS", "VALOR_ICMS", "VALOR_BAS_ICMS_RTD",
                                               "VALOR_ICMS_RTD", "VALOR_TOTAL"};
inline const char* const kTotaisDespesas[5] = {"VALOR_FRETE", "VALOR_SEGURO", "VALOR_DES_ASC",
                                               "VALOR_TOT_IPI", "VALOR_TOT_NF"};

struct Parcela {
    QString documento;  // NR_DOCi
    QString vencimento; // DT_VNC_DOCi
    Decimal valor;      // VL_PRN_DOCi
};
// Installment i (from 1) of the header.
Parcela parcela(const DocumentoNF& doc, int i);
// QTDE_PARC as a count.
int quantidadeParcelas(const DocumentoNF& doc);

// The installment grid: entries appended to a line that is written each time it holds
// porLinha entries and then starts again from the indent; after the last entry the line as
// it stands is written with crlfFinal(QTDE_PARC) line ends. No installment, or more than the
// limit, writes its own block instead.
struct GradeParcelas {
    int limite = 0;
    int porLinha = 1;
    QString recuo;
    // Appends installment i to the line; lugar is its place in the printed line (0, 1, ...).
    std::function<void(LinhaNF& linha, const Parcela& p, int i, int lugar)> entrada;
    // Line ends of the last write by QTDE_PARC; no value: that write is left out.
    std::function<std::optional<int>(int quantidade)> crlfFinal;
    std::function<void(FolhaNF& folha)> semParcelas;
    std::function<void(FolhaNF& folha)> acimaDoLimite;
};
void escreveParcelas(FolhaNF& folha, const DocumentoNF& doc, const GradeParcelas& grade);

} // namespace zalt
