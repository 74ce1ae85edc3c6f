/*
 * Builds the NF page of company 3881 and switches the printer between kDC2 and kCondensado12 with
 * FolhaNF::codigos. The recipient and address lines go out in kDC2, and the items and installments
 * in kCondensado12. From the totals onward the page is in kDC2 again. Items are walked first,
 * gathering the legal texts; then the item area is padded and up to three installments follow on
 * one line. Variante3881 holds the positions and line ends that establishment 6001 changes, and
 * its defaults give the base form.
 */
#include "nf_layouts/ImprimeNFLayoutEmp3881.h"

#include "nf_layouts/FamiliaLimitada.h"

namespace zalt {

using namespace limitada;

namespace {

// Printed in place of the entries with v.crlfParcelas line ends, like the entries line itself.
const QString kMaiorQue3 = QStringLiteral("Número de Parcelas maior do que 3");

// Line 19, condensed: at most three installments (" n)", number, due date, amount), all on
// one line, then the empty line that closes the block.
void escreveParcelas3881(FolhaNF& f, const DocumentoNF& d, const Variante3881& v) {
    // porLinha and quebraAte are both 3, so all entries share one line. The block height equals
    // that line's own line ends.
    LinhasDeParcelas linhas;
    linhas.porLinha = 3;
    linhas.quebraAte = 3;
    linhas.crlfLinha = v.crlfParcelas;
    linhas.altura = v.crlfParcelas;
    linhas.fechaSoComEntradas = true;
    // Each entry is 3 + 10 + 5 + 10 + 5 + 10 + 5 = 48 columns, since n runs 1 to 3 and " n)" is
    // three characters. Three entries fill 144 columns.
    linhas.entrada = [](LinhaNF& l, const Parcela& p, int n) {
        l.texto(u' ' + QString::number(n) + u')').campo(p.documento, 10).brancos(5).campo(p.vencimento, 10);
        l.brancos(5).mascara(p.valor, "####0.00", 10).brancos(5);
    };
    escreveParcelasEmLinhas(f, d, 3, linhas, [&](FolhaNF& folha) { folha.linha(kMaiorQue3, v.crlfParcelas); });
    // The closing empty line is written whatever the installment helper printed.
    f.vazia(v.crlfFechoParcelas);
}

// Lines I1 and I2, one printed line: the code, then description, origin and tax situation,
// unit, quantity, unit price, amount and the ICMS rate as read.
void escreveItem(FolhaNF& f, const DocumentoNF& d, int i) {
    const Decimal qtde = d.numero(i, "QTDE");
    const Decimal valorUn = d.numero(i, "VALOR_UN");
    // The code takes columns 2-7. Zero line ends keep the rest of the item on the same printed
    // line, with the description from column 10.
    f.linha(LinhaNF().brancos(1).campo(d.texto(i, "CD_PRO"), 6), 0);
    LinhaNF l;
    l.brancos(2).campo(d.texto(i, "DESCRICAO"), 70).brancos(18);
    origemESituacao(l, d, i).brancos(2);
    l.campo(d.texto(i, "UNIDADE"), 4).brancos(5);
    l.mascara(qtde, "##,##0.000", 7).brancos(1);
    l.mascara(valorUn, "##,##0.00", 12).brancos(7);
    l.mascara(valorUn * qtde, "##,###0.00", 13).brancos(2);
    // The ICMS rate is printed as the text read, left-aligned in two columns, not through a mask.
    l.numero(d.numeroComoLido(i, "ICMS"), 2, Alinha::Esquerda);
    f.linha(l, 1);
}

} // namespace

namespace limitada {

std::vector<PrintJob> imprimeFormulario3881(const DocumentoNF& d, const QString& nf, const Variante3881& v) {
    const QString numero = numeroNF(nf);
    const auto c = [&](const char* campo) { return d.cabecalho(campo); };
    FolhaNF f(kNomeTrabalho);

    f.vazia(1);                                                                           // 1
    f.linha(LinhaNF().brancos(150).texto(numero), 2);                                     // 2
    // The X goes after 114 blanks (column 115) for an incoming NF, and otherwise after 97 (column
    // 98).
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 114 : 97).texto("X"), 1);                    // 3
    f.vazia(5);                                                                           // 4
    f.linha(LinhaNF().brancos(2).campo(c("NatOper"), 40).brancos(4)
                .numero(cfop(d), 7, Alinha::Esquerda).brancos(1),
            1);                                                                           // 5
    f.vazia(2);                                                                           // 6
    // The pitch switches inside one printed line. The name and document go out in kDC2 with zero
    // line ends, then kCondensado12 is sent before the emission date on that same line.
    f.codigos(kDC2);                                                                      // 7
    f.linha(LinhaNF().campo(c("RAZAO"), 46).brancos(11).campo(documentoDestinatario(d), 18).brancos(8), 0); // 8
    f.codigos(kCondensado12);                                                             // 9
    f.linha(LinhaNF().campo(c("DT_EMS_NF"), 14).brancos(v.brancosAposData), 2);          // 10
    f.codigos(kDC2);                                                                      // 11
    f.linha(LinhaNF().campo(c("ENDERECO"), 34).brancos(10).campo(c("BAIRRO"), 17).brancos(6)
                .campo(cep(c("CEP")), 12).brancos(v.brancosAposCep),
            v.crlfEndereco);                                                              // 12
    f.linha(LinhaNF().campo(c("MUNICIPIO"), 19).brancos(8).campo(c("FONEFAX"), 16).brancos(6).campo(c("UF"), 3)
                .brancos(8).campo(c("INSC_EST"), 18).brancos(22),
            v.crlfMunicipio);                                                             // 13
    // Condensed pitch is set again after the kDC2 address lines, before the empty line and the
    // items.
    f.codigos(kCondensado12);                                                             // 14
    f.vazia(1);                                                                           // 15

    TextosLegais textos;
    const int limite = limiteItens(d);
    const int impressos = percorreItens(d, limite, textos, [&](int i) { escreveItem(f, d, i); }); // 16
    // Condensed pitch is sent once more after the item walk, ahead of the fill and the installment
    // line.
    f.codigos(kCondensado12);                                                             // 17
    // A full item area leaves the fill's blank in front of the installment line.
    preenche(f, linhasDePreenchimento(limite, impressos, 0), true);                       // 18
    escreveParcelas3881(f, d, v);                                                         // 19
    f.codigos(kDC2);                                                                      // 20

    // The variant changes only the first figure of the second column in both totals tables. The
    // two tables differ only in the third column's first figure, 5 against 6.
    const int p = v.brancosAposPrimeiroTotal;
    const ColunaTotal impostos[5] = {{1, 16}, {p, 10}, {5, 20}, {4, 16}, {4, 15}};
    const ColunaTotal despesas[5] = {{1, 16}, {p, 10}, {6, 20}, {4, 16}, {4, 15}};
    f.linha(linhaTotais(d, kTotaisImpostos, impostos, 2), 2);                             // 21
    f.linha(linhaTotais(d, kTotaisDespesas, despesas, 2), 3);                             // 22
    f.linha(LinhaNF().campo(c("DC_TRP"), 34).brancos(21).campo(c("IC_RESP_FRT"), 2).brancos(4)
                .campo(c("CD_PLC_VEI_TRP"), 11).brancos(v.brancosAposPlaca).campo(c("UF_PLACA_TRP"), 2).brancos(1)
                .campo(cnpjTransportadora(c("NR_CGC_CPL_TRP")), 18).brancos(2),
            v.crlfTransportadora);                                                        // 23
    f.linha(LinhaNF().campo(c("DC_LG_TRP"), 34).brancos(10).campo(c("NM_MUN_TRP"), 24)
                .brancos(v.brancosAposMunicipioTrp).campo(c("SG_UF_TRP"), 2).brancos(1)
                .campo(c("CD_ICR_EST_TRP"), 18).brancos(2),
            v.crlfLogradouroTrp);                                                         // 24
    const auto peso = [&](const char* campo) { return mascaraPeso(d.numero(DocumentoNF::kCabecalho, campo)); };
    f.linha(LinhaNF().brancos(4).numero(peso("QT_ESP"), 11).brancos(2).campo("VOLUME", 11).brancos(38)
                .numero(peso("PESO_BRU"), 16).brancos(3).numero(peso("PESO_LIQ"), 9).brancos(2),
            v.crlfVolumes);                                                               // 25
    escreveBlocoDeTexto(f, textos.junta(), 44, 3);                                        // 26
    escreveBlocoDeTexto(f, c("DC_OBS"), 44, 3, true);                                     // 27
    f.vazia(3);                                                                           // 28
    // The footer number follows v.brancosRodape blanks (8 by default).
    f.linha(LinhaNF().brancos(v.brancosRodape).texto(numero), 4);                         // 29
    return doisTrabalhos(kCondensado12, f);
}

} // namespace limitada

std::vector<PrintJob> ImprimeNFLayoutEmp3881(const DocumentoNF& d, const QString& nf, int, int) {
    // empresa and estabelecimento are ignored; the base variant is always used.
    return imprimeFormulario3881(d, nf, Variante3881{});
}

} // namespace zalt
