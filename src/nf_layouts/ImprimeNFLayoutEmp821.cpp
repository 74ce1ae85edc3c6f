/*
 * Fills one FolhaNF for company 821's form row by row, the trailing numbers naming the form's
 * rows, and hands it to doisTrabalhos at kCondensado12. The installment block and item rows come
 * from shared helpers that take per-layout widths and callbacks. While percorreItens walks the
 * items, each row also feeds a TextosLegais and a LegendaFiscal, so the legend line and the
 * legal-text line can only be written after the item loop. Padding after the items, fixed line
 * ends and an observation line written even when empty keep the lower rows at fixed heights.
 */
#include "nf_layouts/ImprimeNFLayoutEmp821.h"

#include "nf_layouts/FamiliaLimitada.h"

namespace zalt {

using namespace limitada;

namespace {

// Message for more than four installments, written by the callback passed to
// escreveParcelasEmLinhas below.
const QString kMaiorQue4 = QStringLiteral("Numero de Parcelas maior do que 4");

// Lines 9 and 10: two installments to a line, the block always 5 lines high.
void escreveParcelas821(FolhaNF& f, const DocumentoNF& d) {
    LinhasDeParcelas linhas;
    linhas.porLinha = 2;
    linhas.quebraAte = 2;
    linhas.crlfLinha = 1;
    linhas.altura = 5;
    linhas.recuo = QString(24, u' ');
    // Each entry is document 10, 15 blanks, due date 10, 10 blanks and value 10, which makes 55
    // columns. Every entry except number 2 then takes 20 blanks, so entry 1 fills 75 columns
    // before entry 2 on the same line.
    linhas.entrada = [](LinhaNF& l, const Parcela& p, int i) {
        l.campo(p.documento, 10).brancos(15).campo(p.vencimento, 10).brancos(10);
        l.mascara(p.valor, "####0.00", 10);
        if (i != 2) l.brancos(20);
    };
    // 4 is the installment limit. For the case the message names, the callback writes one empty
    // line, then the message after 16 blanks with 4 line ends.
    escreveParcelasEmLinhas(f, d, 4, linhas, [](FolhaNF& folha) {
        folha.vazia(1);
        folha.linha(LinhaNF().brancos(16).texto(kMaiorQue4), 4);
    });
}

// Line 11: characters 2-11 code, 15-69 description, 78-81 item CFOP, 86-89 group, 91-94
// origin and tax situation, 96-101 unit, 102-108 quantity, 110-122 unit price, 123-141
// amount, 146-147 ICMS, 150-151 IPI rate, 154-159 IPI value.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i) {
    // Read once because they feed the quantity and unit-price columns and also the amount, which
    // is computed here as their product rather than read from the item.
    const Decimal qtde = d.numero(i, "QTDE");
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.campo(d.texto(i, "CD_PRO"), 10).brancos(3);
    l.campo(d.texto(i, "DESCRICAO"), 55).brancos(8);
    l.campo(d.texto(i, "CFOP_ITEM"), 4).brancos(4);
    l.campo(d.texto(i, "GF_AGRUP"), 4).brancos(1);
    origemESituacao(l, d, i).brancos(1);
    l.campo(d.texto(i, "UNIDADE"), 6);
    // Only the quantity is passed Alinha::Esquerda; the other masked columns use the default
    // alignment.
    l.mascara(qtde, "##0.000", 7, Alinha::Esquerda).brancos(1);
    l.mascara(valorUn, "##,##0.00", 13);
    l.mascara(valorUn * qtde, "##,###0.00", 19).brancos(4);
    l.mascara(d.numero(i, "ICMS"), "####0", 2).brancos(2);
    pecasIpi(l, d, i, 4, 2, 6);
    f.linha(l, 1);
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp821(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    // Reads a header field by name; every header row below goes through it.
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    f.vazia(2);                                                                           // 1
    // Either branch puts 149 columns before the number: 120 + 1 + 28 for an incoming NF, 108 + 1 +
    // 40 otherwise. Only the X moves, and the NF number stays at column 150.
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 120 : 108).texto("X").brancos(ehEntrada(d) ? 28 : 40).texto(numero),
            1);                                                                           // 2
    f.vazia(5);                                                                           // 3
    f.linha(LinhaNF().campo(c("NatOper"), 50).brancos(2).numero(cfop(d), 8, Alinha::Esquerda)
                .brancos(4),
            1);                                                                           // 4
    f.vazia(2);                                                                           // 5
    f.linha(LinhaNF().campo(c("RAZAO"), 100).brancos(1).campo(documentoDestinatario(d), 28).brancos(12)
                .campo(c("DT_EMS_NF"), 14).brancos(2),
            2);                                                                           // 6
    f.linha(LinhaNF().campo(c("ENDERECO"), 90).brancos(1).campo(c("BAIRRO"), 35).campo(cep(c("CEP")), 12)
                .brancos(6).brancos(16),
            1);                                                                           // 7
    f.linha(LinhaNF().campo(c("MUNICIPIO"), 74).brancos(2).campo(c("FONEFAX"), 16).brancos(1).campo(c("UF"), 3)
                .brancos(10).campo(c("INSC_EST"), 28).brancos(6).brancos(16),
            2);                                                                           // 8
    escreveParcelas821(f, d);                                                             // 9-10

    TextosLegais textos;
    LegendaFiscal legenda;
    // limiteItens gives the item limit passed to percorreItens, which returns how many rows it
    // printed; both numbers size the padding below.
    const int limite = limiteItens(d);
    const int impressos = percorreItens(d, limite, textos, [&](int i) {
        // Each item's group and fiscal-classification code are recorded before its row is written,
        // building the legend printed on row 13.
        legenda.item(d.texto(i, "GF_AGRUP"), d.texto(i, "ID_CLA_FIS"));
        escreveItem(f, d, i);                                                             // 11
    });
    // linhasDePreenchimento turns the limit and the printed count into filler lines, so row 13
    // stays in one place whatever the item count.
    preenche(f, linhasDePreenchimento(limite, impressos, 1), false);                      // 12
    f.linha(QStringLiteral("CL. FISCAL - ") + legenda.texto(), 1);                        // 13
    f.vazia(2);                                                                           // 14

    // One set of five columns serves both totals rows, so tax and expense values sit in the same
    // columns.
    const ColunaTotal colunas[5] = {{5, 25}, {10, 23}, {7, 22}, {7, 22}, {7, 25}};
    f.linha(linhaTotais(d, kTotaisImpostos, colunas, 2), 2);                              // 15
    f.linha(linhaTotais(d, kTotaisDespesas, colunas, 2), 3);                              // 16
    f.linha(LinhaNF().campo(c("DC_TRP"), 76).brancos(22).campo(c("IC_RESP_FRT"), 2).brancos(8)
                .campo(c("CD_PLC_VEI_TRP"), 13).brancos(6).campo(c("UF_PLACA_TRP"), 2).brancos(4)
                .campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 22).brancos(2),
            2);                                                                           // 17
    f.linha(LinhaNF().campo(c("DC_LG_TRP"), 65).brancos(18).campo(c("NM_MUN_TRP"), 38).brancos(6)
                .campo(c("SG_UF_TRP"), 2).brancos(3).campo(c("CD_ICR_EST_TRP"), 20).brancos(2),
            2);                                                                           // 18
    // The volume count and both weights are read from the header row and go through mascaraPeso.
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    f.linha(LinhaNF().numero(peso("QT_ESP"), 13).brancos(5).campo("VOLUME", 17).brancos(5).brancos(25).brancos(2)
                .brancos(24).brancos(27).numero(peso("PESO_BRU"), 22).brancos(1).numero(peso("PESO_LIQ"), 12)
                .brancos(2),
            2);                                                                           // 19
    // Characters 1 to 85 of the joined legal texts; anything after character 85 is not printed on
    // this row.
    f.linha(pedaco(textos.junta(), 1, 85), 1);                                            // 20
    const QString obs = c("DC_OBS");
    // An empty observation still writes an empty line with its 3 line ends, keeping rows 22 and 23
    // in place.
    f.linha(obs.isEmpty() ? QString() : LinhaNF().campo(obs, 85).str(), 3);              // 21
    f.linha(linhaReferencias(d, {"ID_VND_DIR", "VENDEDOR", "NR_PED_CLI"}), 3);                                                      // 22
    // The NF number again at the foot, after 168 blanks.
    f.linha(LinhaNF().brancos(168).texto(numero), 4);                                     // 23
    return doisTrabalhos(kCondensado12, f);
}

} // namespace zalt
