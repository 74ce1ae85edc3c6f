/*
 * Writes the 160-column NF of company 3081 and, in namespace limitada, the header and carrier rows
 * that a second layout reuses. The page runs in this order: header, installment block, charge
 * address, item rows, fill lines, delivery address, legend, totals, carrier, two text blocks and
 * the NF number. Walking the items with percorreItens also fills the legal texts and the fiscal
 * legend. Every row that prints those two must therefore come after the walk. doisTrabalhos
 * returns the set-up job and the NF job with kCondensado12.
 */
#include "nf_layouts/ImprimeNFLayoutEmp3081.h"

#include "nf_layouts/FamiliaLimitada.h"

namespace zalt {

using namespace limitada;

namespace {

// Written by the callback given to escreveParcelasEmLinhas with limit 4. It is indented 16 blanks
// and followed by 3 line ends.
const QString kMaiorQue4 = QStringLiteral("Numero de Parcelas maior do que 4");

// Lines 10-12: two installments to a row (number, amount, due date), rows opened by 16
// blanks; the block always 3 lines high.
void escreveParcelas3081(FolhaNF& f, const DocumentoNF& d) {
    LinhasDeParcelas linhas;
    linhas.porLinha = 2;
    linhas.quebraAte = 2;
    linhas.crlfLinha = 1;
    linhas.altura = 3;
    linhas.recuo = QString(16, u' ');
    linhas.recuoAntecipado = true;
    // Each installment takes 10 + 2 + 10 + 12 + 10 + 22 = 66 columns. Two to a row after the
    // 16-blank indent gives 148 columns.
    linhas.entrada = [](LinhaNF& l, const Parcela& p, int) {
        l.campo(p.documento, 10).brancos(2).mascara(p.valor, "####0.00", 10).brancos(12);
        l.campo(p.vencimento, 10).brancos(22);
    };
    escreveParcelasEmLinhas(f, d, 4, linhas,
                            [](FolhaNF& folha) { folha.linha(LinhaNF().brancos(16).texto(kMaiorQue4), 3); });
}

// Line 14, positions: code 2-11, description 13-68, group 74-77, origin and tax situation
// 80-83, unit 86-89, quantity as sent 92-96, unit price 106-117, amount 126-138, ICMS
// 141-142, IPI rate 148-149, IPI value 155-160.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i) {
    // The unit price is read once and used twice: printed as is, and multiplied by QTDE for the
    // amount. For example, 12.50 × 4 prints 50.00 in the amount column.
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.campo(d.texto(i, "CD_PRO"), 10).brancos(1);
    l.campo(d.texto(i, "DESCRICAO"), 56).brancos(5);
    l.campo(d.texto(i, "GF_AGRUP"), 4).brancos(2);
    origemESituacao(l, d, i).brancos(2);
    l.campo(d.texto(i, "UNIDADE"), 4).brancos(2);
    // The quantity is printed as the text read, left aligned in 5 columns, while the amount uses
    // its numeric value.
    l.numero(d.texto(i, "QTDE"), 5, Alinha::Esquerda).brancos(9);
    l.mascara(valorUn, "##,##0.00", 12).brancos(8);
    l.mascara(valorUn * d.numero(i, "QTDE"), "##,###0.00", 13).brancos(2);
    // The mask has no decimals, so the ICMS rate prints as a whole number in 2 columns.
    l.mascara(d.numero(i, "ICMS"), "####0", 2).brancos(5);
    pecasIpi(l, d, i, 6, 5, 6);
    f.linha(l, 1);
}

} // namespace

namespace limitada {

// The same header rows serve both layouts. Only the line ends after the NF number and after the
// entry/exit mark come from the caller.
void escreveCabecalho160(FolhaNF& f, const DocumentoNF& d, const QString& numero, int crlfNumero, int crlfMarca) {
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    f.linha(LinhaNF().brancos(140).texto(numero), crlfNumero);                            // 1
    // An entry note puts the X at column 116, an exit note at column 98.
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 115 : 97).texto("X"), crlfMarca);            // 2
    f.vazia(3);                                                                           // 3
    f.linha(LinhaNF().campo(c("NatOper"), 40).brancos(7).numero(cfop(d), 7, Alinha::Esquerda)
                .brancos(2),
            1);                                                                           // 4
    f.vazia(2);                                                                           // 5
    f.linha(LinhaNF().campo(c("RAZAO"), 75).brancos(20).campo(documentoDestinatario(d), 18).brancos(24)
                .campo(c("DT_EMS_NF"), 14).brancos(2),
            2);                                                                           // 6
    f.linha(LinhaNF().campo(c("ENDERECO"), 60).brancos(2).campo(c("COMPLEMENTO"), 18).brancos(2)
                .campo(c("BAIRRO"), 28).brancos(8).campo(cep(c("CEP")), 12).brancos(10),
            2);                                                                           // 7
    f.linha(LinhaNF().campo(c("MUNICIPIO"), 40).brancos(20).campo(c("FONEFAX"), 20).brancos(6).campo(c("UF"), 3)
                .brancos(8).campo(c("INSC_EST"), 30).brancos(6).brancos(14).brancos(2),
            2);                                                                           // 8
}

// The carrier name's trailing blanks and the blanks before the volume count vary per caller. The
// other spacings are fixed.
void escreveTransportadora160(FolhaNF& f, const DocumentoNF& d, int brancosAposTrp, int brancosAntesVolumes,
                              int crlfVolumes) {
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    f.linha(LinhaNF().campo(c("DC_TRP"), 60).brancos(brancosAposTrp).campo(c("IC_RESP_FRT"), 2).brancos(6)
                .campo(c("CD_PLC_VEI_TRP"), 11).brancos(8).campo(c("UF_PLACA_TRP"), 2).brancos(4)
                .campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 18).brancos(2),
            2);
    f.linha(LinhaNF().campo(c("DC_LG_TRP"), 60).brancos(15).campo(c("NM_MUN_TRP"), 35).brancos(9)
                .campo(c("SG_UF_TRP"), 2).brancos(4).campo(c("CD_ICR_EST_TRP"), 18).brancos(2),
            2);
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    // "VOLUME" is printed as fixed text, not read from a field. 85 blanks separate it from the
    // gross weight.
    f.linha(LinhaNF().brancos(brancosAntesVolumes).numero(peso("QT_ESP"), 11).brancos(2).campo("VOLUME", 11)
                .brancos(16).brancos(8).brancos(14).brancos(24).brancos(23).numero(peso("PESO_BRU"), 16).brancos(14)
                .numero(peso("PESO_LIQ"), 9).brancos(2),
            crlfVolumes);
}

} // namespace limitada

std::vector<PrintJob> ImprimeNFLayoutEmp3081(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    // 2 line ends after the NF number and 1 after the mark.
    escreveCabecalho160(f, d, numero, 2, 1);                                              // 1-8
    f.vazia(1);                                                                           // 9
    escreveParcelas3081(f, d);                                                            // 10-12
    f.linha(LinhaNF().campo(c("ENDERECO_COB"), 60).brancos(2).texto("-").brancos(2).campo(c("COMPLEMENTO_COB"), 18)
                .brancos(2).texto("-").brancos(2).campo(c("BAIRRO_COB"), 20).brancos(2).texto("-").brancos(2)
                .campo(c("MUNICIPIO_COB"), 20).brancos(2).texto("-").brancos(2).campo(c("UF_COB"), 2).brancos(2)
                .texto("-").brancos(1).campo(cep(c("CEP_COB")), 12).brancos(4),
            3);                                                                           // 13

    TextosLegais textos;
    LegendaFiscal legenda;
    // The same limit goes to the item walk and to the fill count. percorreItens returns how many
    // rows it printed.
    const int limite = limiteItens(d);
    const int impressos = percorreItens(d, limite, textos, [&](int i) {
        legenda.item(d.texto(i, "GF_AGRUP"), d.texto(i, "ID_CLA_FIS"));
        escreveItem(f, d, i);                                                             // 14
    });
    f.vazia(1);                                                                           // 15
    // A full item area leaves the fill's blank in front of the delivery-address line.
    preenche(f, linhasDePreenchimento(limite, impressos, 0), true);                       // 16
    f.linha(LinhaNF().texto(QStringLiteral("ENDEREÇO DE ENTREGA - ")).campo(c("ENDERECO_ETG"), 60).brancos(1)
                .texto("-").brancos(1).campo(c("COMPLEMENTO_ETG"), 18).brancos(1).texto("-").brancos(1)
                .campo(c("BAIRRO_ETG"), 18).brancos(1).texto("-").brancos(1).campo(c("MUNICIPIO_ETG"), 10)
                .brancos(1).texto("-").brancos(1).campo(c("UF_ETG"), 2).brancos(1).texto("-").brancos(1)
                .campo(cep(c("CEP_ETG")), 12),
            1);                                                                           // 17
    // The legend text is taken here, after the walk has added each item's group and
    // classification.
    f.linha(QStringLiteral("CL. FISCAL - ") + legenda.texto(), 2);                        // 18
    f.vazia(1);                                                                           // 19

    // The same five columns serve both totals rows, with 2 passed as the last argument to
    // linhaTotais.
    const ColunaTotal colunas[5] = {{12, 16}, {19, 10}, {13, 20}, {15, 16}, {23, 15}};
    f.linha(linhaTotais(d, kTotaisImpostos, colunas, 2), 1);                              // 20
    f.linha(linhaTotais(d, kTotaisDespesas, colunas, 2), 2);                              // 21
    escreveTransportadora160(f, d, 31, 11, 1);                                            // 22-24
    // The joined legal texts fill a block 44 wide and 3 lines high. DC_OBS follows in a block of
    // the same size, with the extra flag set.
    escreveBlocoDeTexto(f, textos.junta(), 44, 3);                                        // 25-27
    escreveBlocoDeTexto(f, c("DC_OBS"), 44, 3, true);                                     // 28-31
    f.vazia(3);                                                                           // 32
    // The foot holds the NF number after 8 blanks, and 6 line ends close the page.
    f.linha(LinhaNF().brancos(8).texto(numero), 6);                                       // 33
    return doisTrabalhos(kCondensado12, f);
}

} // namespace zalt
