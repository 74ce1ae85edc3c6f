/*
 * Builds an NF page with the ModeloNF helpers as a single print job. The page holds the start
 * codes, a fixed header, one line per item with no limit, and a fill computed from the QT_MAX_IT
 * parameter. The tax and expense totals follow, then two fixed legal lines and the NF number.
 * escreveItens returns the item count, and the fill needs that count before the totals are
 * written.
 */
#include "nf_layouts/ImprimeNFLayoutEmp7.h"

#include "nf_layouts/ModeloNF.h"

namespace zalt {

namespace {

void escreveCabecalho(FolhaNF& f, const DocumentoNF& d, const QString& nf) {
    f.linha(LinhaNF().brancos(130).texto(nf), 1);
    // The X goes after 112 blanks (column 113) for an incoming NF, and otherwise after 92 (column
    // 93).
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 112 : 92).texto(QStringLiteral("X")), 1);
    f.vazia(5);
    f.linha(LinhaNF().campo(d.cabecalho("NatOper"), 41).brancos(3).campo(d.cabecalho("CFOP"), 7), 1);
    f.vazia(2);
    f.linha(LinhaNF()
                .campo(d.cabecalho("RAZAO"), 83)
                .brancos(3)
                .campo(documentoDestinatario(d), 30)
                .brancos(8)
                .campo(d.cabecalho("DT_EMS_NF"), 10),
            1);
    f.vazia(1);
    f.linha(LinhaNF()
                .campo(d.cabecalho("ENDERECO"), 66)
                .brancos(3)
                .campo(d.cabecalho("BAIRRO"), 29)
                .brancos(3)
                .campo(cep(d.cabecalho("CEP")), 15)
                .brancos(8)
                .campo(d.cabecalho("DT_EMS_NF"), 10),
            1);
    f.vazia(1);
    f.linha(LinhaNF()
                .campo(d.cabecalho("MUNICIPIO"), 33)
                .brancos(3)
                .campo(d.cabecalho("FONEFAX"), 42)
                .brancos(3)
                .campo(d.cabecalho("UF"), 2)
                .brancos(3)
                .campo(d.cabecalho("INSC_EST"), 30)
                .brancos(8),
            1);
    f.vazia(3);
}

int escreveItens(FolhaNF& f, const DocumentoNF& d) {
    int impressos = 0;
    // Every item in d.itens() is printed, and the returned count drives the fill.
    for (const int i : d.itens()) {
        const Decimal qtde = d.numero(i, "QTDE");
        const Decimal valorUn = d.numero(i, "VALOR_UN");
        // The quantity is rounded before it is turned into text for its five columns. The amount
        // still uses the unrounded QTDE times VALOR_UN.
        f.linha(LinhaNF()
                    .campo(d.texto(i, "CD_PRO"), 7)
                    .brancos(1)
                    .campo(d.texto(i, "DESCRICAO"), 66)
                    .brancos(1)
                    .campo(d.texto(i, "CL_FISCAL"), 2)
                    .brancos(1)
                    .campo(d.texto(i, "SIT_TRI"), 2)
                    .brancos(2)
                    .campo(d.texto(i, "UNIDADE"), 4)
                    .brancos(1)
                    .numero(textoQuantidade(quantidadeArredondada(qtde)), 5)
                    .brancos(1)
                    .numero(mascara(valorUn, "####0.00"), 15)
                    .brancos(4)
                    .numero(mascara(valorUn * qtde, "##,###0.00"), 16)
                    .brancos(4)
                    .numero(d.numeroComoLido(i, "ICMS"), 4, Alinha::Esquerda),
                1);
        ++impressos;
    }
    return impressos;
}

// Each of the five fields is summed by d.total and placed after kBrancos[k] blanks in kLarguras[k]
// columns. That makes 10 blanks and 125 columns, 135 columns in all.
void escreveTotais(FolhaNF& f, const DocumentoNF& d, const char* const (&campos)[5]) {
    static const int kLarguras[5] = {27, 21, 27, 20, 30};
    static const int kBrancos[5] = {0, 3, 2, 3, 2};
    LinhaNF l;
    for (int k = 0; k < 5; ++k)
        l.brancos(kBrancos[k]).numero(mascara(d.total(campos[k]), "###,###0.00"), kLarguras[k]);
    f.linha(l, 1);
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp7(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    FolhaNF f;
    escreveCodigosIniciais(f);

    escreveCabecalho(f, d, numero);
    // The item capacity comes from the parameters row, not from the NF header.
    const int maxItens = d.inteiro(DocumentoNF::kParametros, QStringLiteral("QT_MAX_IT"));
    const int impressos = escreveItens(f, d);
    // Example: QT_MAX_IT 20 with 15 items printed passes 20 - 15 + 2 = 7 to preenche before the
    // totals.
    f.preenche(maxItens - impressos + 2);
    escreveTotais(f, d, kTotaisImpostos);
    f.vazia(1);
    escreveTotais(f, d, kTotaisDespesas);
    f.vazia(3);
    f.vazia(9);
    // Two fixed legal lines; the second is followed by five line ends before the footer number.
    f.linha(QStringLiteral("ESTE DOCUMENTO NÃO TRANSFERE CREDITO DE ICMS"), 1);
    f.linha(QStringLiteral("ARQUIVO 10 - ANEXO XX DO RICMS/2000"), 5);
    f.linha(LinhaNF().brancos(125).texto(numero), 4);

    std::vector<PrintJob> jobs;
    jobs.push_back(f.conclui());
    return jobs;
}

} // namespace zalt
