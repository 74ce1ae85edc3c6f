/*
 * Draws an NF on a PageCanvas with positioned text instead of fixed-width printer lines. Each text
 * goes through ImprimeTextoXY in Arial 8, at x = kMargem unless another x is given, with y held in
 * tenths and divided by 10 when drawn. Pagina wraps the canvas and keeps one success flag, so
 * after the first failed draw the remaining calls do nothing and conclui reports the canvas error.
 * ImprimeNFLayoutGrafico draws header, installments, addresses, items and foot in that order. The
 * items must come before the foot because desenhaItens returns the volume count and weight that
 * the foot prints.
 */
#include "nf_layouts/ImprimeNFLayoutGrafico.h"

#include "printing/ImprimeLinha.h"

namespace zalt {

// Returns ImprimeLinha's result unchanged, with every argument passed through.
bool ImprimeTextoXY(PageCanvas& canvas, const QString& texto, double x, double y, bool negrito,
                    double tamanho, const QString& fonte, bool semDeslocamento) {
    return ImprimeLinha(canvas, texto, x, y, negrito, tamanho, fonte, semDeslocamento);
}

namespace {

constexpr double kMargem = 1.6;
const QString kMaiorQue4 = QStringLiteral("Número de Parcelas maior do que 4");

// Draws the texts in order until the device fails; after a failure it draws nothing more.
class Pagina {
public:
    explicit Pagina(PageCanvas& canvas) : canvas_(canvas) {}

    // y in tenths of a centimetre, so that rows 0.4 cm apart stay exact.
    void texto(int yDecimos, const QString& t, bool negrito = false, double x = kMargem) {
        // A text is tried only while every earlier one succeeded; the first false result sticks.
        if (ok_) ok_ = ImprimeTextoXY(canvas_, t, x, yDecimos / 10.0, negrito, 8, QStringLiteral("Arial"));
    }
    void texto(int yDecimos, const LinhaNF& l) { texto(yDecimos, l.str()); }

    // A new page, then the end of the document (which adds no blank page). After a failure
    // the document is only ended.
    ResultadoPaginaNF conclui() {
        if (ok_) ok_ = canvas_.newPage();
        // Returns {} only when every draw, the new page and end all succeeded; otherwise it
        // returns false with the canvas's error.
        const bool fim = canvas_.end();
        if (ok_ && fim) return {};
        return {false, canvas_.error()};
    }

private:
    PageCanvas& canvas_;
    bool ok_ = true;
};

void desenhaCabecalho(Pagina& p, const DocumentoNF& d, const QString& nf) {
    // The whole value is compared here, not its first character.
    const bool entrada = d.cabecalho("Ent_Sai") == QLatin1String("E");
    // The entry/exit word and the NF number share row 15, the number at x 5.0.
    p.texto(15, entrada ? QStringLiteral("ENTRADA") : QStringLiteral("SAÍDA"), true);
    p.texto(15, nf, true, 5.0);
    // Here the CFOP is the raw header field, after three spaces.
    p.texto(20, d.cabecalho("NatOper") + QStringLiteral("   ") + d.cabecalho("CFOP"));
    p.texto(25, d.cabecalho("RAZAO"));
    p.texto(30, documentoDestinatario(d));
    p.texto(35, d.cabecalho("DT_EMS_NF"));
    p.texto(40, LinhaNF()
                    .campo(d.cabecalho("ENDERECO"), 110)
                    .brancos(2)
                    .campo(d.cabecalho("BAIRRO"), 32)
                    .brancos(2)
                    .texto(cep(d.cabecalho("CEP")))
                    .brancos(8));
    p.texto(50, LinhaNF()
                    .campo(d.cabecalho("MUNICIPIO"), 50)
                    .brancos(1)
                    .campo(d.cabecalho("FONEFAX"), 20)
                    .brancos(1)
                    .campo(d.cabecalho("UF"), 5));
    p.texto(55, LinhaNF().campo(d.cabecalho("INSC_EST"), 25));
}

void desenhaParcelas(Pagina& p, const DocumentoNF& d) {
    // A count of zero or less draws nothing, and more than four draws only the message at row 60.
    // Otherwise installment i goes at 60 + 5(i − 1), so four reach row 75, before the addresses at
    // 85.
    const int quantidade = quantidadeParcelas(d);
    if (quantidade <= 0) return;
    if (quantidade > 4) {
        p.texto(60, kMaiorQue4);
        return;
    }
    for (int i = 1; i <= quantidade; ++i) {
        const Parcela parc = parcela(d, i);
        p.texto(60 + 5 * (i - 1), LinhaNF()
                                      .campo(parc.documento, 20)
                                      .brancos(1)
                                      .campo(parc.vencimento, 20)
                                      .brancos(1)
                                      .numero(mascara(parc.valor, "####0.00"), 12, Alinha::Esquerda));
    }
}

void desenhaEnderecos(Pagina& p, const DocumentoNF& d) {
    p.texto(85, LinhaNF()
                    .campo(d.cabecalho("ENDERECO_COB"), 110)
                    .brancos(1)
                    .campo(d.cabecalho("BAIRRO_COB"), 32)
                    .brancos(1)
                    .texto(cep(d.cabecalho("CEP_COB")))
                    .brancos(8));
    p.texto(90, LinhaNF().campo(d.cabecalho("MUNICIPIO_COB"), 50).brancos(1).campo(d.cabecalho("UF_COB"), 5));
    p.texto(95, LinhaNF()
                    .campo(d.cabecalho("ENDERECO_ETG"), 50)
                    .brancos(1)
                    .campo(d.cabecalho("BAIRRO_ETG"), 30)
                    .brancos(1)
                    .texto(cep(d.cabecalho("CEP_ETG")))
                    .brancos(8));
    p.texto(100,
            LinhaNF().campo(d.cabecalho("MUNICIPIO_ETG"), 50).brancos(1).campo(d.cabecalho("UF_ETG"), 5));
}

// Every item row 0.4 cm below the last; the rows are not limited, so from the 37th on they
// run over the totals.
VolumesNF desenhaItens(Pagina& p, const DocumentoNF& d) {
    VolumesNF v;
    // Rows start at 105 and step 4 (0.4 cm), so item 37 lands at 249, one tenth above the totals
    // at 250.
    int y = 105;
    for (const int i : d.itens()) {
        const Decimal qtde = d.numero(i, "QTDE");
        // The rounded quantity goes to the volume sum and the quantity column, while the amount is
        // computed from the unrounded qtde.
        const Decimal arredondada = quantidadeArredondada(qtde);
        const Decimal valorUn = d.numero(i, "VALOR_UN");
        v.soma(arredondada, d.numero(i, "PESO"));
        p.texto(y, LinhaNF()
                       .campo(d.texto(i, "CD_PRO"), 11, Alinha::Direita)
                       .brancos(3)
                       .campo(d.texto(i, "DESCRICAO"), 40)
                       .brancos(3)
                       .campo(d.texto(i, "SIT_TRI"), 8)
                       .brancos(2)
                       .campo(d.texto(i, "UNIDADE"), 8)
                       .brancos(2)
                       .numero(textoQuantidade(arredondada), 4)
                       .brancos(2)
                       .numero(mascara(valorUn, "####0.00"), 15)
                       .brancos(2)
                       .numero(mascara(valorUn * qtde, "##,###0.00"), 15)
                       .brancos(2)
                       .numero(d.numeroComoLido(i, "ICMS"), 8)
                       .numero(d.numeroComoLido(i, "IPI"), 8));
        y += 4;
    }
    return v;
}

// Five masked totals of 15 columns each, with one blank between, make 79 columns. The same
// function serves the tax row and the expense row.
LinhaNF totais(const DocumentoNF& d, const char* const (&campos)[5]) {
    LinhaNF l;
    for (int k = 0; k < 5; ++k) {
        if (k > 0) l.brancos(1);
        l.numero(mascara(d.total(campos[k]), "###,###0.00"), 15);
    }
    return l;
}

void desenhaRodape(Pagina& p, const DocumentoNF& d, const VolumesNF& v, const QString& nf) {
    p.texto(250, totais(d, kTotaisImpostos));
    p.texto(255, totais(d, kTotaisDespesas));
    p.texto(260, LinhaNF()
                     .campo(d.cabecalho("DC_TRP"), 30)
                     .brancos(25)
                     .campo(d.cabecalho("CD_PLC_VEI_TRP"), 10)
                     .brancos(6)
                     .texto(cnpjTransportadora(d.cabecalho("NR_CGC_CPL_TRP")))
                     .brancos(2));
    p.texto(265, LinhaNF()
                     .campo(d.cabecalho("DC_LG_TRP"), 30)
                     .brancos(2)
                     .campo(d.cabecalho("NM_MUN_TRP"), 20)
                     .brancos(1)
                     .campo(d.cabecalho("SG_UF_TRP"), 3)
                     .brancos(1)
                     .campo(d.cabecalho("CD_ICR_EST_TRP"), 15)
                     .brancos(2));
    // One masked weight string, with three decimals, fills both weight columns of row 270.
    const QString peso = mascara(v.peso, "###,###0.000");
    p.texto(270, LinhaNF()
                     .numero(formaInvariante(v.quantidade), 8)
                     .brancos(4)
                     .campo(QStringLiteral("VOLUME"), 10)
                     .brancos(3)
                     .numero(peso, 10)
                     .brancos(1)
                     .numero(peso, 10)
                     .brancos(1));
    // Two fixed lines of legal text at 275 and 280, then the NF number at 285.
    p.texto(275, QStringLiteral("TEXTOS LEGAIS GRAVADOS NA TRIBUTAÇÃO"));
    p.texto(280, QStringLiteral("CONFIGURADOS VIA PROGRAMAÇÃO DE CADA CLIENTE ZALT"));
    p.texto(285, nf);
}

} // namespace

ResultadoPaginaNF ImprimeNFLayoutGrafico(const DocumentoNF& d, const QString& nf, int, int,
                                         PageCanvas& canvas) {
    const QString numero = numeroNF(nf);
    Pagina p(canvas);
    desenhaCabecalho(p, d, numero);
    desenhaParcelas(p, d);
    desenhaEnderecos(p, d);
    const VolumesNF volumes = desenhaItens(p, d);
    desenhaRodape(p, d, volumes, numero);
    // The result covers every draw as well as the new page and the end of the document.
    return p.conclui();
}

} // namespace zalt
