/*
 * Builds the NF form of company 3601 as one FolhaNF, line by line, from the NF number at the top
 * to the number again at the foot. The trailing numbers mark the form's lines. Header fields come
 * from DocumentoNF::cabecalho, and the installments and items come from their own helpers. The
 * legal texts are handed to the item walk and printed after the volumes. Variante3601 carries the
 * few positions that establishment 5282 changes, and its defaults give the base form. The finished
 * sheet goes to doisTrabalhos with kCondensado12.
 */
#include "nf_layouts/ImprimeNFLayoutEmp3601.h"

#include "nf_layouts/FamiliaLimitada.h"

namespace zalt {

using namespace limitada;

namespace {

// Printed in place of the entries with eight line ends, so a rejected block keeps the height that
// altura gives a printed one.
const QString kMaiorQue12 = QStringLiteral("Número de Parcelas maior do que 12");

// Line 9: four installments to a line (" i)", number, due date, amount), 2 line feeds after a
// full line; the block always takes eight line feeds.
void escreveParcelas3601(FolhaNF& f, const DocumentoNF& d) {
    // porLinha 4 and quebraAte 12 allow three full lines. At crlfLinha 2 each, those lines take
    // six of the eight line ends.
    LinhasDeParcelas linhas;
    linhas.porLinha = 4;
    linhas.quebraAte = 12;
    linhas.crlfLinha = 2;
    linhas.altura = 8;
    linhas.entrada = [](LinhaNF& l, const Parcela& p, int i) {
        l.texto(u' ' + QString::number(i) + u')').campo(p.documento, 10).brancos(1).campo(p.vencimento, 10);
        l.brancos(1).mascara(p.valor, "####0.00", 12);
        // Two blanks separate an entry from the next one. The fourth entry of a line (i = 4, 8,
        // 12) gets none, so the line ends at its amount.
        if (i % 4 != 0) l.brancos(2);
    };
    escreveParcelasEmLinhas(f, d, 12, linhas, [](FolhaNF& folha) { folha.linha(kMaiorQue12, 8); });
}

// Line I: code, description, origin and tax situation, unit, quantity, unit price, amount, ICMS.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i, const Variante3601& v) {
    // The line amount is computed below as VALOR_UN times QTDE, not read from the item.
    const Decimal qtde = d.numero(i, "QTDE");
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.campo(d.texto(i, "CD_PRO"), 10).brancos(7);
    l.campo(d.texto(i, "DESCRICAO"), 65).brancos(6);
    // Only the blanks after origin and after unit come from the variant; every other column is
    // fixed.
    origemESituacao(l, d, i).brancos(v.brancosAposOrigem);
    l.campo(d.texto(i, "UNIDADE"), 6).brancos(v.brancosAposUnidade);
    l.mascara(qtde, "##0.000", 7).brancos(5);
    l.mascara(valorUn, "##,##0.00", 13).brancos(3);
    l.mascara(valorUn * qtde, "##,###0.00", 19).brancos(2);
    l.mascara(d.numero(i, "ICMS"), "####0", 2);
    f.linha(l, 1);
}

} // namespace

namespace limitada {

std::vector<PrintJob> imprimeFormulario3601(const DocumentoNF& d, const QString& nf, const Variante3601& v) {
    const QString numero = numeroNF(nf);
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    // The variant can drop the opening empty lines; by default two line ends come before the
    // number.
    if (v.linhaInicial) f.vazia(2);                                                       // 1
    f.linha(LinhaNF().brancos(148).texto(numero), 2);                                     // 2
    // The X marks the direction of the NF. An incoming NF puts it after v.brancosEntrada blanks
    // (121 by default, so column 122); any other puts it after 108 blanks (column 109).
    f.linha(LinhaNF().brancos(ehEntrada(d) ? v.brancosEntrada : 108).texto("X"), 1);      // 3
    f.vazia(4);                                                                           // 4
    f.linha(LinhaNF().campo(c("NatOper"), v.larguraNatOper).brancos(v.brancosAposNatOper)
                .numero(cfop(d), 8, Alinha::Esquerda).brancos(4),
            2);                                                                           // 5
    f.linha(LinhaNF().campo(c("RAZAO"), 90).brancos(10).campo(documentoDestinatario(d), 28).brancos(12)
                .campo(c("DT_EMS_NF"), 14).brancos(2),
            2);                                                                           // 6
    f.linha(LinhaNF().campo(c("ENDERECO"), 68).brancos(6).campo(c("BAIRRO"), 35).brancos(4)
                .campo(cep(c("CEP")), 12).brancos(22),
            1);                                                                           // 7
    f.linha(LinhaNF().campo(c("MUNICIPIO"), 56).brancos(10).campo(c("FONEFAX"), 16).brancos(17).campo(c("UF"), 3)
                .brancos(5).campo(c("INSC_EST"), 28).brancos(22),
            3);                                                                           // 8
    escreveParcelas3601(f, d);                                                            // 9

    TextosLegais textos;
    const int limite = limiteItens(d);
    const int impressos = percorreItens(d, limite, textos, [&](int i) { escreveItem(f, d, i, v); }); // 10
    // Pads the item area with the lines the items left unused, so the totals start on the same
    // form line whatever the item count.
    preenche(f, linhasDePreenchimento(limite, impressos, 1), false);                      // 11
    if (v.linhaAposPreenchimento) f.vazia(1);

    // One column table serves both totals lines, so the tax and expense figures line up one under
    // the other.
    const ColunaTotal colunas[5] = {{1, 25}, {5, 23}, {7, 22}, {16, 22}, {13, 25}};
    f.linha(linhaTotais(d, kTotaisImpostos, colunas), 1);                                 // 12
    f.linha(linhaTotais(d, kTotaisDespesas, colunas), 3);                                 // 13
    f.linha(LinhaNF().campo(c("DC_TRP"), 62).brancos(22).campo(c("IC_RESP_FRT"), 2).brancos(8)
                .campo(c("CD_PLC_VEI_TRP"), 13).brancos(9).campo(c("UF_PLACA_TRP"), 2).brancos(4)
                .campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 22).brancos(2),
            1);                                                                           // 14
    f.linha(LinhaNF().campo(c("DC_LG_TRP"), 65).brancos(12).campo(c("NM_MUN_TRP"), 38).brancos(2)
                .campo(c("SG_UF_TRP"), 2).brancos(3).campo(c("CD_ICR_EST_TRP"), 20),
            2);                                                                           // 15
    // Volume count and weights are read from the header row and formatted by mascaraPeso.
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    f.linha(LinhaNF().numero(peso("QT_ESP"), 13).brancos(5).campo("VOLUME", 17).brancos(89)
                .numero(peso("PESO_BRU"), 22).brancos(1).numero(peso("PESO_LIQ"), 12),
            2);                                                                           // 16
    escreveBlocoDeTexto(f, textos.junta(), 88, 2);                                        // 17
    escreveBlocoDeTexto(f, c("DC_OBS"), 88, 2);                                           // 18
    f.linha(linhaReferencias(d, {"ID_VND_DIR", "VENDEDOR"}), 5);                         // 19
    // The NF number is repeated at the foot after 140 blanks, with v.crlfRodape line ends (3 by
    // default).
    f.linha(LinhaNF().brancos(140).texto(numero), v.crlfRodape);                          // 20
    return doisTrabalhos(kCondensado12, f);
}

} // namespace limitada

// empresa and estabelecimento are ignored; this entry always prints the base variant.
std::vector<PrintJob> ImprimeNFLayoutEmp3601(const DocumentoNF& d, const QString& nf, int, int) {
    return imprimeFormulario3601(d, nf, Variante3601{});
}

} // namespace zalt
