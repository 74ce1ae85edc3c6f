/*
 * Lays out one NF page for this form as a FolhaNF and returns it through doisTrabalhos with the
 * kCodigos codes. Rows run from the top: header and addresses, then the total in words. Next comes
 * the installment block, handed to limitada::escreveParcelas with one callback for no
 * installments, one for too many and escreveEntradas for the rest. Then come the item rows through
 * percorreItens, with a fill up to limiteItens. The legal texts collected while items print are
 * joined afterwards for rows 20 and 21, followed by the delivery address, totals, carrier and
 * volumes.
 */
#include "nf_layouts/ImprimeNFLayoutEmp1521.h"

#include "nf_layouts/FamiliaLimitada.h"
#include "printing/Extenso.h"

namespace zalt {

using namespace limitada;

namespace {

// ESC "#" "3".
const QString kCodigos = kESC + QStringLiteral("#3");
// Printed in place of the installment block by the acimaDoLimite callback, with 7 line ends.
const QString kMaiorQue12 = QStringLiteral("Numero de Parcelas maior do que 12! ");

// Lines 11 to 13: one write per installment, three to a printed line; the rows fall on the
// block's 1st, 3rd, 5th and 6th lines and the block always takes 7 line ends.
void escreveEntradas(FolhaNF& f, const DocumentoNF& d, int quantidade) {
    int linhas = 0;          // rows of three closed
    bool primeiraUltima = false; // the first row was the last one closed
    // Each entry takes 56 columns (3+10+4+18+6+10+5). A crlf of 0 keeps the next entry on the same
    // printed line. A crlf of 2 after the 3rd and 6th entries leaves an empty line below them, and
    // the 9th ends with 1. Entries 10 to 12 share the fourth row, and any row left open is ended
    // by the vazia calls below.
    for (int i = 1; i <= quantidade; ++i) {
        const Parcela p = parcela(d, i);
        const int crlf = (i == 3 || i == 6) ? 2 : (i == 9 ? 1 : 0);
        f.linha(LinhaNF().brancos(3).campo(p.documento, 10).brancos(4).mascara(p.valor, "####0.00", 18)
                    .brancos(6).campo(p.vencimento, 10).brancos(5),
                crlf);
        // Only rows closed inside the loop count. The 12th entry is also a multiple of 3, but its
        // row is ended by the trailing vazia calls, so linhas stays at 3.
        if (i % 3 == 0 && i <= 9) {
            linhas = i / 3;
            primeiraUltima = i == 3;
        }
    }
    // Together with the next call this makes the block 7 line ends for any count. With 4 entries
    // the loop gives 2, then 3 - 1 = 2 and 3 follow, 7 in all. With 7 entries it gives 2 + 2, then
    // 1 and 2. With none it gives 3 and 4.
    f.vazia(3 - linhas);                                                                  // 12
    f.vazia(linhas == 0 ? 4 : (primeiraUltima ? 3 : 2));                                  // 13
}

void escreveParcelas1521(FolhaNF& f, const DocumentoNF& d) {
    PadraoParcelas padrao;
    padrao.limite = 12;
    padrao.semParcelas = [](FolhaNF& folha) { folha.vazia(7); };                          // 9
    padrao.acimaDoLimite = [](FolhaNF& folha) { folha.linha(kMaiorQue12, 7); };           // 10
    padrao.parcelas = [&](FolhaNF& folha, int q) { escreveEntradas(folha, d, q); };       // 11-13
    limitada::escreveParcelas(f, d, padrao);
    // Row 14: its 4 line ends follow whichever installment callback ran.
    f.vazia(4);                                                                           // 14
}

// Line 16: code, description, position, origin and tax situation, unit, quantity, unit
// price, amount and the ICMS rate as read.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i) {
    // The amount is unit price times quantity, not rounded, printed with the ##,###0.00 mask in 28
    // columns. The ICMS rate is printed from its value as read rather than masked.
    const Decimal qtde = d.numero(i, "QTDE");
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.brancos(3).campo(d.texto(i, "CD_PRO"), 16).brancos(2);
    l.campo(d.texto(i, "DESCRICAO"), 43).brancos(2);
    l.campo(d.texto(i, "POS_NF"), 4).brancos(1);
    origemESituacao(l, d, i).brancos(2);
    l.campo(d.texto(i, "UNIDADE"), 4).brancos(2);
    l.mascara(qtde, "##0.000", 7).brancos(1);
    l.mascara(valorUn, "####0.00", 18).brancos(2);
    l.mascara(valorUn * qtde, "##,###0.00", 28).brancos(2);
    l.numero(d.numeroComoLido(i, "ICMS"), 4, Alinha::Esquerda);
    f.linha(l, 1);
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp1521(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    f.linha(LinhaNF().brancos(148).texto(numero), 1);                                     // 1
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 123 : 108).texto("X"), 5);                   // 2
    f.linha(LinhaNF().brancos(3).campo(c("NatOper"), 50).brancos(5)
                .numero(cfop(d), 12, Alinha::Esquerda),
            2);                                                                           // 3
    // After a CPF the emission date stands 7 columns further right than after a CNPJ.
    const bool pessoaFisica = c("IC_TIP_PES") == QLatin1String("F");
    f.linha(LinhaNF().brancos(3).campo(c("RAZAO"), 110).brancos(3).campo(documentoDestinatario(d), 28)
                .brancos(pessoaFisica ? 14 : 7).campo(c("DT_EMS_NF"), 14),
            2);                                                                           // 4
    f.linha(LinhaNF().brancos(3).campo(c("ENDERECO"), 80).brancos(2).campo(c("BAIRRO"), 25).brancos(10)
                .campo(cep(c("CEP")), 12).brancos(4).brancos(14),
            1);                                                                           // 5
    f.linha(LinhaNF().brancos(3).campo(c("MUNICIPIO"), 50).brancos(12).campo(c("FONEFAX"), 18).brancos(14)
                .campo(c("UF"), 3).brancos(15).campo(c("INSC_EST"), 28).brancos(6).brancos(14),
            5);                                                                           // 6
    f.linha(LinhaNF().brancos(3).campo(c("ENDERECO_COB"), 40).brancos(2).campo(c("BAIRRO_COB"), 20).brancos(2)
                .campo(c("MUNICIPIO_COB"), 20).brancos(2).campo(c("UF_COB"), 2).brancos(2)
                .campo(cep(c("CEP_COB")), 12).brancos(4),
            2);                                                                           // 7
    // The NF total is rounded to two places before Extenso spells it out, with REAIS and REAL as
    // the currency words it is given.
    const Decimal totalNf = d.total(QStringLiteral("VALOR_TOT_NF")).rounded(2);
    f.linha(LinhaNF().brancos(3).texto(Extenso(totalNf, QStringLiteral("REAIS"), QStringLiteral("REAL"))), 1); // 8
    escreveParcelas1521(f, d);                                                            // 9-14

    TextosLegais textos;
    const int limite = limiteItens(d);
    // percorreItens is given the limit from limiteItens and returns the count it printed. That
    // count and the limit decide the fill lines of row 17.
    const int impressos = percorreItens(d, limite, textos, [&](int i) { escreveItem(f, d, i); }); // 15-16
    preenche(f, linhasDePreenchimento(limite, impressos, 0), false);                      // 17
    f.vazia(1);                                                                           // 18

    const QString obs = c("DC_OBS");
    // The OBS prefix is added only when DC_OBS has text, so an empty observation prints just the
    // 3-blank indent.
    const QString observacao = obs.isEmpty() ? QString() : QStringLiteral(" OBS.: ") + obs;
    f.linha(LinhaNF().brancos(3).texto(pedaco(observacao, 1, 155)), 1);                   // 19
    const QString juntos = textos.junta();
    // The joined legal text goes out in two pieces: characters 1 to 149, then up to 255 from
    // position 150, so at most 404 characters print.
    f.linha(LinhaNF().brancos(3).texto(pedaco(juntos, 1, 149)), 1);                       // 20
    f.linha(LinhaNF().brancos(3).texto(pedaco(juntos, 150, 255)), 1);                     // 21
    f.linha(LinhaNF().brancos(3).texto(QStringLiteral("ENDERECO DE ENTREGA:")).brancos(2)
                .campo(c("ENDERECO_ETG"), 40).brancos(2).campo(c("BAIRRO_ETG"), 20).brancos(2)
                .campo(cep(c("CEP_ETG")), 12).brancos(4).campo(c("MUNICIPIO_ETG"), 20).brancos(2)
                .campo(c("UF_ETG"), 20).brancos(2),
            2);                                                                           // 22
    f.vazia(2);                                                                           // 23

    // Blanks before and width of each of the five total columns, shared by the tax row 24 and the
    // expense row 25.
    const ColunaTotal colunas[5] = {{0, 26}, {3, 24}, {5, 30}, {3, 30}, {3, 30}};
    f.linha(linhaTotais(d, kTotaisImpostos, colunas), 1);                                 // 24
    f.linha(linhaTotais(d, kTotaisDespesas, colunas), 3);                                 // 25
    f.linha(LinhaNF().brancos(3).campo(c("DC_TRP"), 70).brancos(21).campo(c("IC_RESP_FRT"), 2).brancos(12)
                .campo(c("CD_PLC_VEI_TRP"), 13).brancos(3).campo(c("UF_PLACA_TRP"), 2).brancos(5)
                .campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 27).brancos(2),
            2);                                                                           // 26
    f.linha(LinhaNF().brancos(3).campo(c("DC_LG_TRP"), 68).brancos(4).campo(c("NM_MUN_TRP"), 42).brancos(6)
                .campo(c("SG_UF_TRP"), 2).brancos(5).campo(c("CD_ICR_EST_TRP"), 27).brancos(2),
            1);                                                                           // 27
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    // The five blank runs after VOLUME add up to 45 columns (3+14+3+21+4) before the gross weight.
    f.linha(LinhaNF().numero(peso("QT_ESP"), 20).brancos(7).campo("VOLUME", 34).brancos(3).brancos(14).brancos(3)
                .brancos(21).brancos(4).numero(peso("PESO_BRU"), 22).brancos(3).numero(peso("PESO_LIQ"), 34),
            6);                                                                           // 28
    return doisTrabalhos(kCodigos, f);
}

} // namespace zalt
