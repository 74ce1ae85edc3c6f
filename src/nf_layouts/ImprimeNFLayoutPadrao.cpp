/*
 * Builds the default layout's single raw print job for one nota fiscal. Every section writes into
 * one FolhaNF in a fixed top-to-bottom order: printer codes, header, installments, billing and
 * delivery addresses, items, two total lines, carrier, volumes, fixed legal text and the number
 * again at the foot. The vazia calls between sections set the vertical spacing between blocks. The
 * item pass also sums quantity and weight into a VolumesNF that the volumes line prints later, so
 * items must be written before volumes. conclui() then turns the sheet into the one job returned.
 */
#include "nf_layouts/ImprimeNFLayoutPadrao.h"

#include "nf_layouts/ModeloNF.h"

#include <string>

namespace zalt {

namespace {

// Printed in place of the installment grid when QTDE_PARC exceeds the grid's limit of 4.
const QString kMaiorQue4 = QStringLiteral("Número de Parcelas maior do que 4");

// nf is the number already passed through numeroNF. It starts at column 67, after 66 blanks.
void escreveCabecalho(FolhaNF& f, const DocumentoNF& d, const QString& nf) {
    f.linha(LinhaNF().brancos(66).texto(nf), 1);
    // The X lands at column 57 when Ent_Sai starts with 'E', otherwise at column 47. An empty
    // Ent_Sai counts as not an entry.
    f.linha(LinhaNF().brancos(ehEntrada(d) ? 56 : 46).texto(QStringLiteral("X")), 1);
    f.vazia(5);
    // campo pads NatOper to 25 columns or cuts it to 25, so the CFOP always starts at the same
    // column.
    f.linha(LinhaNF().brancos(1).campo(d.cabecalho("NatOper"), 25).brancos(3).campo(d.cabecalho("CFOP"), 7),
            1);
    f.vazia(2);
    // The CPF is not fitted: after a CPF the emission date stands 4 columns further left.
    f.linha(LinhaNF()
                .brancos(1)
                .campo(d.cabecalho("RAZAO"), 40)
                .brancos(3)
                .texto(documentoDestinatario(d))
                .brancos(5)
                .campo(d.cabecalho("DT_EMS_NF"), 10),
            1);
    f.vazia(1);
    f.linha(LinhaNF()
                .brancos(1)
                .campo(d.cabecalho("ENDERECO"), 40)
                .brancos(2)
                .campo(d.cabecalho("BAIRRO"), 15)
                .brancos(6)
                .texto(cep(d.cabecalho("CEP")))
                .brancos(8),
            1);
    f.vazia(1);
    f.linha(LinhaNF()
                .brancos(1)
                .campo(d.cabecalho("MUNICIPIO"), 30)
                .brancos(3)
                .campo(d.cabecalho("FONEFAX"), 15)
                .brancos(3)
                .campo(d.cabecalho("UF"), 5)
                .brancos(3)
                .campo(d.cabecalho("INSC_EST"), 15),
            1);
    f.vazia(2);
}

// Two installments to a line; the block is 3 lines high for 2 or 4 installments, else 2.
void escreveParcelas(FolhaNF& f, const DocumentoNF& d) {
    // GradeParcelas only sets the shape here; the shared escreveParcelas in ModeloNF walks the
    // installments and calls these hooks.
    GradeParcelas g;
    g.limite = 4;
    g.porLinha = 2;
    g.recuo = QStringLiteral(" ");
    // Each entry takes 15+2+10+2+12+2 = 43 columns. With the one-space indent, a full line of two
    // entries is 87 columns. The installment number and position arguments are ignored.
    g.entrada = [](LinhaNF& l, const Parcela& p, int, int) {
        l.campo(p.documento, 15).brancos(2).campo(p.vencimento, 10).brancos(2);
        l.mascara(p.valor, "####0.00", 12, Alinha::Esquerda).brancos(2);
    };
    // Trace for 2 installments: the pair is flushed with 1 CRLF at i=2, then the indent-only line
    // gets 2 CRLFs, giving 3 lines. For 3 installments: the pair is flushed, then the third entry
    // gets 1 CRLF, giving 2 lines.
    g.crlfFinal = [](int quantidade) -> std::optional<int> { return quantidade <= 2 ? 2 : 1; };
    // With zero or negative QTDE_PARC, two empty lines keep the block's height.
    g.semParcelas = [](FolhaNF& folha) { folha.vazia(2); };
    g.acimaDoLimite = [](FolhaNF& folha) { folha.linha(LinhaNF().brancos(1).texto(kMaiorQue4), 2); };
    zalt::escreveParcelas(f, d, g);
}

// Reads the address fields whose names end in sufixo, for example "ENDERECO_COB" when sufixo is
// "_COB".
void escreveEndereco(FolhaNF& f, const DocumentoNF& d, const char* sufixo) {
    // Short names ("MUNICIPIO_COB"): the string holds them without allocating.
    const auto campo = [&](const char* nome) -> const QString& {
        return d.cabecalho(std::string_view(std::string(nome) + sufixo));
    };
    f.linha(LinhaNF()
                .brancos(2)
                .campo(campo("ENDERECO"), 20)
                .brancos(2)
                .campo(campo("BAIRRO"), 20)
                .brancos(2)
                .texto(cep(campo("CEP")))
                .brancos(10)
                .campo(campo("MUNICIPIO"), 20)
                .brancos(2)
                .campo(campo("UF"), 12)
                .brancos(2),
            1);
}

// Writes one line per item and returns the summed volumes.
VolumesNF escreveItens(FolhaNF& f, const DocumentoNF& d) {
    VolumesNF v;
    for (const int i : d.itens()) {
        const Decimal qtde = d.numero(i, "QTDE");
        // The quantity printed and summed into volumes is rounded to 3 places. The line total
        // further down multiplies the unrounded qtde, so the two can differ.
        const Decimal arredondada = quantidadeArredondada(qtde);
        const Decimal valorUn = d.numero(i, "VALOR_UN");
        v.soma(arredondada, d.numero(i, "PESO"));
        // numero and mascara never cut a value wider than its width; only campo truncates. ICMS
        // and IPI sit side by side with no blank between them.
        f.linha(LinhaNF()
                    .brancos(1)
                    .campo(d.texto(i, "CD_PRO"), 6, Alinha::Direita)
                    .brancos(2)
                    .campo(d.texto(i, "DESCRICAO"), 22)
                    .brancos(2)
                    .campo(d.texto(i, "SIT_TRI"), 4)
                    .brancos(2)
                    .campo(d.texto(i, "UNIDADE"), 4)
                    .brancos(2)
                    .numero(textoQuantidade(arredondada), 4)
                    .brancos(2)
                    .mascara(valorUn, "####0.00", 9)
                    .brancos(2)
                    .mascara(valorUn * qtde, "##,###0.00", 10)
                    .brancos(2)
                    .numero(d.numeroComoLido(i, "ICMS"), 4)
                    .numero(d.numeroComoLido(i, "IPI"), 4),
                1);
    }
    return v;
}

// Each name in campos is looked up as a document total. The line is 1 + 5×12 + 4×2 = 69 columns
// wide.
void escreveTotais(FolhaNF& f, const DocumentoNF& d, const char* const (&campos)[5]) {
    LinhaNF l;
    l.brancos(1);
    for (int k = 0; k < 5; ++k) {
        if (k > 0) l.brancos(2);
        l.mascara(d.total(campos[k]), "###,###0.00", 12);
    }
    f.linha(l, 1);
}

// Prints two carrier lines with one empty line between them. cnpjTransportadora handles a carrier
// number that has no digits.
void escreveTransportadora(FolhaNF& f, const DocumentoNF& d) {
    f.linha(LinhaNF()
                .brancos(1)
                .campo(d.cabecalho("DC_TRP"), 30)
                .brancos(27)
                .campo(d.cabecalho("CD_PLC_VEI_TRP"), 10)
                .brancos(8)
                .texto(cnpjTransportadora(d.cabecalho("NR_CGC_CPL_TRP")))
                .brancos(4),
            1);
    f.vazia(1);
    f.linha(LinhaNF()
                .brancos(1)
                .campo(d.cabecalho("DC_LG_TRP"), 30)
                .brancos(4)
                .campo(d.cabecalho("NM_MUN_TRP"), 20)
                .brancos(3)
                .campo(d.cabecalho("SG_UF_TRP"), 3)
                .brancos(3)
                .campo(d.cabecalho("CD_ICR_EST_TRP"), 15)
                .brancos(4),
            1);
}

// The summed weight fills both weight columns with the same value.
void escreveVolumes(FolhaNF& f, const VolumesNF& v) {
    const QString peso = mascara(v.peso, "###,###0.000");
    f.linha(LinhaNF()
                .brancos(1)
                .numero(formaInvariante(v.quantidade), 8)
                .brancos(4)
                .campo(QStringLiteral("VOLUME"), 10)
                .brancos(3)
                .numero(peso, 10)
                .brancos(1)
                .numero(peso, 10)
                .brancos(1),
            1);
}

} // namespace

// The company and establishment arguments are ignored; every caller gets the same layout.
std::vector<PrintJob> ImprimeNFLayoutPadrao(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    FolhaNF f;
    // The printer codes come first in the job, before any text.
    escreveCodigosIniciais(f);

    escreveCabecalho(f, d, numero);
    escreveParcelas(f, d);
    escreveEndereco(f, d, "_COB");
    f.vazia(1);
    escreveEndereco(f, d, "_ETG");
    f.vazia(3);
    // The result feeds escreveVolumes below, so this call must stay above it.
    const VolumesNF volumes = escreveItens(f, d);
    f.vazia(1);
    escreveTotais(f, d, kTotaisImpostos);
    f.vazia(1);
    escreveTotais(f, d, kTotaisDespesas);
    f.vazia(2);
    escreveTransportadora(f, d);
    f.vazia(1);
    escreveVolumes(f, volumes);
    f.vazia(2);
    f.linha(QStringLiteral("TEXTOS LEGAIS GRAVADOS NA TRIBUTAÇÃO"), 1);
    // Five CRLFs after this fixed line, then five more empty lines, move the number to the foot of
    // the form.
    f.linha(QStringLiteral("CONFIGURADOS VIA PROGRAMAÇÃO DE CADA CLIENTE ZALT"), 5);
    f.vazia(5);
    // Prints the number a second time, at column 58.
    f.linha(LinhaNF().brancos(57).texto(numero), 4);

    // The layout always yields exactly one job.
    std::vector<PrintJob> jobs;
    jobs.push_back(f.conclui());
    return jobs;
}

} // namespace zalt
