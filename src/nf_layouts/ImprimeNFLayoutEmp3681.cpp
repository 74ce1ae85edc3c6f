#include "nf_layouts/ImprimeNFLayoutEmp3681.h"

#include "nf_layouts/FamiliaLimitada.h"
#include "nf_layouts/ImprimeNFLayoutEmp3081.h"

namespace zalt {

using namespace limitada;

namespace {

// Printed 16 blanks in with five line ends, the same five the block reserves when entries are
// printed.
const QString kMaiorQue9 = QStringLiteral("Numero de Parcelas maior do que 9");

// Line 9: three installments to a line (number, amount, due date; entries start at 2, 57
// and 112), the block always five line ends.
void escreveParcelas3681(FolhaNF& f, const DocumentoNF& d) {
    LinhasDeParcelas linhas;
    linhas.porLinha = 3;
    linhas.quebraAte = 9;
    linhas.crlfLinha = 1;
    linhas.altura = 5;
    // Each entry spans 10 + 2 + 10 + 12 + 10 = 44 columns, plus 11 blanks unless it closes a line.
    // Entries therefore step by 55: columns 2, 57 and 112.
    linhas.entrada = [](LinhaNF& l, const Parcela& p, int i) {
        l.campo(p.documento, 10).brancos(2).mascara(p.valor, "####0.00", 10).brancos(12);
        l.campo(p.vencimento, 10);
        if (i % 3 != 0) l.brancos(11);
    };
    escreveParcelasEmLinhas(f, d, 9, linhas,
                            [](FolhaNF& folha) { folha.linha(LinhaNF().brancos(16).texto(kMaiorQue9), 5); });
}

// Line 10, positions: code 2-11, description 15-79, origin and tax situation 86-89, unit
// 93-98, quantity 106-112, unit price 120-132, amount 137-155, ICMS 158-159.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i) {
    const Decimal qtde = d.numero(i, "QTDE");
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    LinhaNF l;
    l.campo(d.texto(i, "CD_PRO"), 10).brancos(3);
    l.campo(d.texto(i, "DESCRICAO"), 65).brancos(6);
    origemESituacao(l, d, i).brancos(3);
    l.campo(d.texto(i, "UNIDADE"), 6).brancos(7);
    l.mascara(qtde, "##0.000", 7).brancos(7);
    l.mascara(valorUn, "##,##0.00", 13).brancos(4);
    l.mascara(valorUn * qtde, "##,###0.00", 19).brancos(2);
    l.mascara(d.numero(i, "ICMS"), "####0", 2);
    f.linha(l, 1);
}

// Line 19: the ICMS credit of 1,86% on VL_IMPOSTO_CREDITAR for the issuers 3681 and 541.
void escreveCredito(FolhaNF& f, const DocumentoNF& d) {
    const Decimal base = d.total(QStringLiteral("VL_IMPOSTO_CREDITAR"));
    // With no positive base, the credit lines become five empty line ends, matching the 1 + 4 of
    // the printed case.
    if (base <= Decimal()) {
        f.vazia(5);
        return;
    }
    const Decimal emissor = Decimal::fromField(d.cabecalho("ID_EMP_ZALT"));
    // The rate applies only when ID_EMP_ZALT is 3681 or 541. Any other issuer gets a zero rate, a
    // zero credit and an empty rate text.
    const bool comTaxa = emissor == Decimal::fromInt(3681) || emissor == Decimal::fromInt(541);
    const Decimal taxa = comTaxa ? *Decimal::parsePoint(QStringLiteral("1.86")) : Decimal();
    // Example: a base of 1000.00 at 1.86 gives 1860.00 / 100 = 18.60. If the division yields no
    // value, the credit falls back to zero.
    const Decimal credito = (base * taxa).dividedBy(Decimal::fromInt(100)).value_or(Decimal());
    f.linha(LinhaNF().brancos(50).numero(mascaraValor(credito), 16), 1);
    f.linha(LinhaNF().brancos(31).texto(comTaxa ? QStringLiteral("1,86") : QString()), 4);
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp3681(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    escreveCabecalho160(f, d, numero, 1, 2);                                              // 1-8
    escreveParcelas3681(f, d);                                                            // 9

    TextosLegais textos;
    const int limite = limiteItens(d);
    const int impressos = percorreItens(d, limite, textos, [&](int i) { escreveItem(f, d, i); }); // 10
    preenche(f, linhasDePreenchimento(limite, impressos, 1), false);                      // 11

    f.linha(LinhaNF().brancos(132).numero(mascaraValor(totalProdutos(d)), 21), 2);       // 12
    const ColunaTotal colunas[5] = {{11, 16}, {20, 10}, {13, 20}, {15, 16}, {23, 15}};
    // Only the expense totals are printed, with the extra argument 2 that the 3601 page does not
    // pass.
    f.linha(linhaTotais(d, kTotaisDespesas, colunas, 2), 2);                              // 13
    escreveTransportadora160(f, d, 33, 10, 2);                                            // 14-16
    escreveBlocoDeTexto(f, textos.junta(), 74, 3);                                        // 17
    escreveBlocoDeTexto(f, c("DC_OBS"), 74, 2, true);                                     // 18
    escreveCredito(f, d);                                                                 // 19
    f.linha(LinhaNF().brancos(145).texto(numero), 5);                                     // 20
    return doisTrabalhos(kCondensado12, f);
}

} // namespace zalt
