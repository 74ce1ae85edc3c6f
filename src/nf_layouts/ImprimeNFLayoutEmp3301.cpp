/*
 * Writes the NF page of company 3301 row by row and returns it as two jobs with SI ESC ESC "G" as
 * set-up codes. The entry/exit mark and the NF number share one header row. percorreItens walks
 * the items, writing each row and filling the legal texts and the fiscal legend printed further
 * down. The fill lines after the items come from the item limit and the number of rows printed. No
 * installment block is written.
 */
#include "nf_layouts/ImprimeNFLayoutEmp3301.h"

#include "nf_layouts/FamiliaLimitada.h"

namespace zalt {

using namespace limitada;

namespace {

// SI ESC ESC "G": condensed, double strike.
const QString kCodigos = kSI + kESC + kESC + QStringLiteral("G");

// Line 9: code, description, group, origin and tax situation, unit, the quantity as sent,
// unit price, amount, ICMS, then the IPI rate and value (both blank when the rate is 0).
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i) {
    // The amount is VALOR_UN times QTDE, computed here. For example, 3.00 × 5 prints 15.00.
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.campo(d.texto(i, "CD_PRO"), 10).brancos(1);
    l.campo(d.texto(i, "DESCRICAO"), 56).brancos(4);
    l.campo(d.texto(i, "GF_AGRUP"), 4).brancos(1);
    origemESituacao(l, d, i).brancos(2);
    l.campo(d.texto(i, "UNIDADE"), 4).brancos(1);
    l.numero(d.texto(i, "QTDE"), 5, Alinha::Esquerda).brancos(2);
    // No blanks follow the unit price, so the amount's 13 columns begin right after it.
    l.mascara(valorUn, "##,##0.00", 12);
    l.mascara(valorUn * d.numero(i, "QTDE"), "##,###0.00", 13).brancos(2);
    l.mascara(d.numero(i, "ICMS"), "####0", 2).brancos(3);
    pecasIpi(l, d, i, 4, 1, 7);
    f.linha(l, 1);
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp3301(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    f.vazia(2);                                                                           // 1
    // An entry note puts the X at column 106, an exit note at column 90. The NF number follows on
    // the same row.
    if (ehEntrada(d))                                                                     // 2
        f.linha(LinhaNF().brancos(105).texto("X").brancos(22).texto(numero), 1);
    else
        f.linha(LinhaNF().brancos(89).texto("X").brancos(37).texto(numero), 1);
    f.vazia(5);                                                                           // 3
    f.linha(LinhaNF().campo(c("NatOper"), 48).brancos(1).numero(cfop(d), 8, Alinha::Esquerda)
                .brancos(4),
            1);                                                                           // 4
    f.vazia(2);                                                                           // 5
    f.linha(LinhaNF().campo(c("RAZAO"), 87).brancos(3).campo(documentoDestinatario(d), 28).brancos(4)
                .campo(c("DT_EMS_NF"), 14),
            2);                                                                           // 6
    f.linha(LinhaNF().campo(c("ENDERECO"), 64).brancos(1).campo(c("BAIRRO"), 35).brancos(1)
                .campo(cep(c("CEP")), 12).brancos(6).brancos(14).brancos(6),
            1);                                                                           // 7
    f.linha(LinhaNF().campo(c("MUNICIPIO"), 50).brancos(12).campo(c("FONEFAX"), 16).brancos(6).campo(c("UF"), 3)
                .brancos(10).campo(c("INSC_EST"), 28).brancos(6).brancos(14).brancos(2),
            4);                                                                           // 8

    TextosLegais textos;
    LegendaFiscal legenda;
    const int limite = limiteItens(d);
    const int impressos = percorreItens(d, limite, textos, [&](int i) {
        legenda.item(d.texto(i, "GF_AGRUP"), d.texto(i, "ID_CLA_FIS"));
        escreveItem(f, d, i);                                                             // 9
    });
    // The fill uses 1 and false, where the 3081 layout passes 0 and true.
    preenche(f, linhasDePreenchimento(limite, impressos, 1), false);                      // 10
    f.linha(QStringLiteral("CL. FISCAL - ") + legenda.texto(), 1);                        // 11
    f.vazia(2);                                                                           // 12

    // Each total has 21 columns; only the blanks before them differ.
    const ColunaTotal colunas[5] = {{3, 21}, {3, 21}, {9, 21}, {7, 21}, {7, 21}};
    f.linha(linhaTotais(d, kTotaisImpostos, colunas), 2);                                 // 13
    f.linha(linhaTotais(d, kTotaisDespesas, colunas), 3);                                 // 14
    f.linha(LinhaNF().campo(c("DC_TRP"), 72).brancos(5).campo(c("IC_RESP_FRT"), 2).brancos(6)
                .campo(c("CD_PLC_VEI_TRP"), 13).brancos(5).campo(c("UF_PLACA_TRP"), 2).brancos(5)
                .campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 22).brancos(2),
            2);                                                                           // 15
    f.linha(LinhaNF().campo(c("DC_LG_TRP"), 70).brancos(2).campo(c("NM_MUN_TRP"), 30).brancos(1)
                .campo(c("SG_UF_TRP"), 2).brancos(5).campo(c("CD_ICR_EST_TRP"), 20).brancos(2),
            2);                                                                           // 16
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    f.linha(LinhaNF().numero(peso("QT_ESP"), 13).brancos(5).campo("VOLUME", 17).brancos(2).brancos(25).brancos(2)
                .brancos(24).brancos(1).numero(peso("PESO_BRU"), 22).brancos(10).numero(peso("PESO_LIQ"), 12)
                .brancos(2),
            3);                                                                           // 17
    // Only the first 58 characters of the joined legal texts are printed.
    f.linha(pedaco(textos.junta(), 1, 58), 1);                                            // 18
    const QString obs = c("DC_OBS");
    // An empty DC_OBS still writes an empty line with its 7 line ends, so the NF number below
    // stays in place.
    f.linha(obs.isEmpty() ? QString() : LinhaNF().campo(obs, 58).str(), 7);              // 19
    // The foot NF number starts at column 141, after 140 blanks.
    f.linha(LinhaNF().brancos(140).texto(numero), 4);                                     // 20
    return doisTrabalhos(kCodigos, f);
}

} // namespace zalt
