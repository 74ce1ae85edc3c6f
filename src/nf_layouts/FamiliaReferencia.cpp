/*
 * Builds the pieces that the reference-line NF layouts put together: the print jobs, lines of
 * fitted fields, product and service rows, the legal-text list, the reference lines, the
 * installment grid, the totals, carrier and volume lines, and the services area. One TextosLegais
 * list is passed through both escreveItens and escreveServicos and fills in the order they run.
 * junta should come after both, so that the services area's empty entry and its service texts are
 * in the join. Every line is built in a LinhaNF and then written to the FolhaNF with its line
 * ends.
 */
#include "nf_layouts/FamiliaReferencia.h"

namespace zalt::referencia {

// The set-up job is pushed first so that its printer codes come before the NF job that conclui
// produces from the sheet.
std::vector<PrintJob> trabalhos(const QString& codigos, FolhaNF& nf, const QString& nomeDocumento) {
    std::vector<PrintJob> jobs;
    jobs.push_back(trabalhoConfiguracao(codigos, nomeDocumento));
    jobs.push_back(nf.conclui());
    return jobs;
}

// --- Lines of fields -------------------------------------------------------------------------

LinhaNF linhaPecas(std::initializer_list<Peca> pecas, int depois) {
    LinhaNF l;
    // Each piece is its blanks and then its value fitted to its width: {2, "AB", 5} adds two
    // blanks and then "AB" in a field of 5.
    for (const Peca& p : pecas)
        l.brancos(p.antes).campo(p.valor, p.largura);
    l.brancos(depois);
    return l;
}

// --- Header ----------------------------------------------------------------------------------

LinhaNF marca(const DocumentoNF& d, int brancosEntrada, int brancosSaida) {
    // std::move moves the result out of the temporary the chain builds, so the line is not copied.
    return std::move(
        LinhaNF().brancos(ehEntrada(d) ? brancosEntrada : brancosSaida).texto(QStringLiteral("X")));
}

// --- Items -----------------------------------------------------------------------------------

bool ehProduto(const DocumentoNF& d, int linha) {
    // The match is exact, so " P" or "p" is neither a product nor a service, and both areas pass
    // over such a row.
    return d.texto(linha, "IC_TP_CAD") == QLatin1String("P");
}

bool ehServico(const DocumentoNF& d, int linha) {
    return d.texto(linha, "IC_TP_CAD") == QLatin1String("S");
}

std::vector<int> linhasProduto(const DocumentoNF& d) {
    std::vector<int> linhas;
    for (const int i : d.itens())
        if (ehProduto(d, i)) linhas.push_back(i);
    return linhas;
}

Decimal quantidade(const DocumentoNF& d, int linha) {
    return quantidadeArredondada(d.numero(linha, "QTDE"));
}

QString quantidadeInvariante(const DocumentoNF& d, int linha) {
    return formaInvariante(quantidadeArredondada(d.numero(linha, "QTDE")));
}

Decimal valorItem(const DocumentoNF& d, int linha) {
    // Uses QTDE unrounded, so the value can differ from VALOR_UN times the printed, rounded
    // quantity.
    return d.numero(linha, "VALOR_UN") * d.numero(linha, "QTDE");
}

QString origemSituacao(const DocumentoNF& d, int linha) {
    return d.texto(linha, "IC_ORI_PRO") + d.texto(linha, "SIT_TRI");
}

// --- Legal texts and observation -------------------------------------------------------------

void TextosLegais::coleta(const QString& texto) {
    // Linear and case-sensitive: "Isento" and "ISENTO" are both listed, in the order they were
    // first seen.
    if (!textos_.contains(texto)) textos_.append(texto);
}

QString TextosLegais::junta(const QString& observacao, Observacao forma) const {
    QString t;
    for (const QString& e : textos_) {
        if (!t.isEmpty()) t += QStringLiteral(" \\\\ ");
        t += e;
    }
    // ["A"] with observation "X" gives "A OBS.: X" when Rotulada and "AX" when Colada. An empty
    // observation adds nothing, not even the label.
    if (!observacao.isEmpty())
        t += (forma == Observacao::Rotulada ? QStringLiteral(" OBS.: ") : QString()) + observacao;
    return t;
}

QString pedaco(const QString& texto, int inicio, int largura) {
    // Counted from 1: pedaco("ABCDE", 2, 3) is "BCD". A start past the end gives an empty text.
    return texto.mid(inicio - 1, largura);
}

int escreveItens(FolhaNF& f, const DocumentoNF& d, const std::vector<int>& linhas, TextosLegais& textos,
                 const std::function<LinhaNF(int)>& linhaItem, int correcao) {
    for (const int i : linhas) {
        // The legal text is collected before the line is written, in the order of the rows given.
        textos.coleta(d.texto(i, "DC_TXT_LEG_NF"));
        f.linha(linhaItem(i), 1);
    }
    const int impressos = static_cast<int>(linhas.size());
    // QT_MAX_IT 10, correction 0 and 3 printed rows ask for 7 fill lines.
    f.preenche(d.inteiro(DocumentoNF::kParametros, "QT_MAX_IT") + correcao - impressos);
    return impressos;
}

// --- Reference data --------------------------------------------------------------------------

QString pedidoProprio(const DocumentoNF& d) {
    const QString valor = d.cabecalho("ID_VND_DIR");
    const QString limpo = valor.trimmed();
    // The trimmed text is tried in point form first and then in Brazilian form, so "0" and "0,00"
    // both read as zero.
    std::optional<Decimal> n = Decimal::parsePoint(limpo);
    if (!n) n = Decimal::parseBrazilian(limpo);
    // Only a zero gives a blank. Any other value, including text that does not parse, comes back
    // as sent, with its blanks kept.
    return n && n->isZero() ? QString() : valor;
}

Referencias referencias(const DocumentoNF& d, const QString& numeroNF) {
    // Each label is added even when its value is empty, so a blank own order still prints "N/PED:
    // ".
    return {QStringLiteral("FAT: ") + numeroNF, QStringLiteral("N/PED: ") + pedidoProprio(d),
            QStringLiteral("S/PED: ") + d.cabecalho("NR_PED_CLI"),
            QStringLiteral("VEND: ") + d.cabecalho("VENDEDOR")};
}

LinhaNF linhaReferencias(const Referencias& r, const std::array<int, 4>& larguras, int recuo) {
    // The invoice is a number field aligned left. The other three are text fields, and ", " sits
    // between each pair.
    return std::move(LinhaNF()
                         .brancos(recuo)
                         .numero(r.fatura, larguras[0], Alinha::Esquerda)
                         .texto(QStringLiteral(", "))
                         .campo(r.pedido, larguras[1])
                         .texto(QStringLiteral(", "))
                         .campo(r.pedidoCli, larguras[2])
                         .texto(QStringLiteral(", "))
                         .campo(r.vendedor, larguras[3]));
}

void escreveReferenciasEmDuasLinhas(FolhaNF& f, const Referencias& r, int recuo) {
    f.linha(LinhaNF()
                .brancos(recuo)
                .numero(r.fatura, 15, Alinha::Esquerda)
                .texto(QStringLiteral(", "))
                .campo(r.pedido, 20),
            1);
    f.linha(LinhaNF().brancos(recuo).campo(r.pedidoCli, 20).texto(QStringLiteral(", ")).campo(r.vendedor, 30),
            1);
}

// --- Installment grid ------------------------------------------------------------------------

QString textoAcimaDoLimite(int limite) {
    return QStringLiteral("Número de Parcelas maior do que ") + QString::number(limite);
}

void escreveGrade(FolhaNF& f, const DocumentoNF& d, const FormaGrade& forma) {
    // Three entries go on each line of the grid. The layout's entry, its limit and its indent are
    // passed on unchanged.
    GradeParcelas g;
    g.limite = forma.limite;
    g.porLinha = 3;
    g.recuo = forma.recuo;
    g.entrada = forma.entrada;
    // The lambdas capture forma by reference. They stay valid because escreveParcelas runs while
    // forma is still in scope.
    g.crlfFinal = [&forma](int quantidade) { return forma.crlfFinal[static_cast<std::size_t>(quantidade)]; };
    g.semParcelas = [&forma](FolhaNF& folha) { folha.vazia(forma.crlfSemParcelas); };
    g.acimaDoLimite = [&forma](FolhaNF& folha) {
        folha.linha(textoAcimaDoLimite(forma.limite), forma.crlfAcimaDoLimite);
    };
    escreveParcelas(f, d, g);
}

FormaGrade gradeDeTresLinhas(int recuo) {
    FormaGrade g;
    g.recuo = QString(recuo, u' ');
    g.crlfSemParcelas = 3;
    g.crlfAcimaDoLimite = 5;
    // Indexed by QTDE_PARC: 5 installments close with 2 line ends and 7 with 1. Counts 0 and 9
    // hold no value, so after nine entries nothing more is written.
    g.crlfFinal = {std::nullopt, 3, 3, 2, 2, 2, 1, 1, 1, std::nullopt};
    return g;
}

// --- Totals, carrier and volume lines --------------------------------------------------------

namespace {

LinhaNF linhaValores(const std::array<Decimal, 5>& valores, const FormaTotais& forma) {
    LinhaNF l;
    for (std::size_t k = 0; k < valores.size(); ++k)
        l.brancos(forma.antes[k]).mascara(valores[k], "###,###0.00", forma.larguras[k]);
    l.brancos(forma.depois);
    return l;
}

QString peso(const DocumentoNF& d, const char* campo) {
    return mascara(d.numero(DocumentoNF::kCabecalho, campo), "#,###,##0.000");
}

} // namespace

LinhaNF linhaImpostos(const DocumentoNF& d, const FormaTotais& forma) {
    // The fifth amount is the products' total less the discount, not VALOR_TOTAL itself.
    return linhaValores({d.total("VALOR_BASE_ICMS"), d.total("VALOR_ICMS"), d.total("VALOR_BAS_ICMS_RTD"),
                         d.total("VALOR_ICMS_RTD"), d.total("VALOR_TOTAL") - d.total("VALOR_TOTAL_DESC")},
                        forma);
}

LinhaNF linhaDespesas(const DocumentoNF& d, const FormaTotais& forma) {
    std::array<Decimal, 5> valores;
    for (std::size_t k = 0; k < valores.size(); ++k)
        valores[k] = d.total(kTotaisDespesas[k]);
    return linhaValores(valores, forma);
}

LinhaNF linhaTransportadora(const DocumentoNF& d, const FormaTransportadora& forma) {
    const auto& a = forma.antes;
    const auto& w = forma.larguras;
    return linhaPecas({{a[0], d.cabecalho("DC_TRP"), w[0]},
                       {a[1], d.cabecalho("IC_RESP_FRT"), w[1]},
                       {a[2], d.cabecalho("CD_PLC_VEI_TRP"), w[2]},
                       {a[3], d.cabecalho("UF_PLACA_TRP"), w[3]},
                       {a[4], cnpjTransportadora(d.cabecalho("NR_CGC_CPL_TRP")), w[4]}},
                      forma.depois);
}

LinhaNF linhaEnderecoTransportadora(const DocumentoNF& d, const FormaEnderecoTransportadora& forma) {
    const auto& a = forma.antes;
    const auto& w = forma.larguras;
    return linhaPecas({{a[0], d.cabecalho("DC_LG_TRP"), w[0]},
                       {a[1], d.cabecalho("NM_MUN_TRP"), w[1]},
                       {a[2], d.cabecalho("SG_UF_TRP"), w[2]},
                       {a[3], d.cabecalho("CD_ICR_EST_TRP"), w[3]}},
                      forma.depois);
}

LinhaNF linhaVolumes(const DocumentoNF& d, const FormaVolumes& forma) {
    LinhaNF l;
    // QT_ESP is masked with three decimals like the weights.
    l.brancos(forma.antes[0]).numero(peso(d, "QT_ESP"), forma.larguras[0]);
    l.brancos(forma.antes[1]).campo(QStringLiteral("VOLUME"), forma.larguras[1]);
    // The third and fourth columns print only blanks, their gap plus their width.
    l.brancos(forma.antes[2]).brancos(forma.larguras[2]);
    l.brancos(forma.antes[3]).brancos(forma.larguras[3]);
    l.brancos(forma.antes[4]).numero(peso(d, "PESO_BRU"), forma.larguras[4]);
    l.brancos(forma.antes[5]).numero(peso(d, "PESO_LIQ"), forma.larguras[5]);
    l.brancos(forma.depois);
    return l;
}

// --- Services area ---------------------------------------------------------------------------

namespace {

struct ResumoIss {
    bool temServico = false;
    Decimal aliquota; // of the last service row
    Decimal iss;
    Decimal total;
};

// Every service row of the document counts, also those that find no line in the area.
ResumoIss resumoIss(const DocumentoNF& d) {
    ResumoIss r;
    for (const int i : d.itens()) {
        if (!ehServico(d, i)) continue;
        r.temServico = true;
        // The rate is overwritten for each service row, so the last one wins. The ISS and the
        // total add up every service row.
        r.aliquota = d.numero(i, "AQ_ISS");
        r.iss = r.iss + d.numero(i, "VL_ISS");
        r.total = r.total + d.numero(i, "VL_LIQ_IT");
    }
    return r;
}

} // namespace

void escreveServicos(FolhaNF& f, const DocumentoNF& d, TextosLegais& textos, bool produtoImpresso,
                     const FormaServicos& forma) {
    const int linhas = d.inteiro(DocumentoNF::kParametros, "QT_MAX_IT_NF_SRV");
    // With no lines in the area, nothing is written and the legal-text list is left unchanged.
    if (linhas <= 0) return;
    // This entry is added even when an empty one is already listed, so the join gains a separator
    // after the product texts.
    if (produtoImpresso) textos.acrescentaVazia();

    const ResumoIss resumo = resumoIss(d);
    // Without any service row the three pieces print as blanks.
    const auto peca = [&](const Decimal& valor, const char* m) {
        // Without a service row, the three pieces are empty and their fields print as blanks.
        return resumo.temServico ? mascara(valor, m) : QString();
    };
    const QString aliquota = peca(resumo.aliquota, "####0.00");
    const QString iss = peca(resumo.iss, "####0.00");
    const QString total = peca(resumo.total, "#,###,##0.00");

    const std::vector<int>& itens = d.itens();
    std::size_t ponteiro = 0;
    for (int k = 1; k <= linhas; ++k) {
        while (ponteiro < itens.size() && ehProduto(d, itens[ponteiro]))
            ++ponteiro; // product rows take no line
        LinhaNF l;
        const bool servico = ponteiro < itens.size() && ehServico(d, itens[ponteiro]);
        if (servico) {
            const int i = itens[ponteiro];
            l.brancos(forma.recuo)
                .campo(d.texto(i, "CD_PRO"), forma.larguraCodigo)
                .brancos(forma.antesDescricao)
                .campo(d.texto(i, "DESCRICAO"), forma.larguraDescricao)
                .brancos(forma.antesValor)
                .mascara(d.numero(i, "VL_LIQ_IT"), "####0.00", forma.larguraValor);
            textos.coleta(d.texto(i, "DC_TXT_LEG_NF"));
        }
        // The summary stands in the column of a line without a service row: a service row's
        // line gives up its last blanks there.
        const bool resumoNaLinha = k == 4 || k == 6;
        if (!servico)
            l.brancos(forma.colunaResumo);
        else if (!resumoNaLinha)
            l.brancos(forma.depois);
        else
            l.brancos(forma.colunaResumo - static_cast<int>(l.str().size()));
        if (k == 4)
            l.numero(aliquota, forma.larguraAliquota).brancos(forma.antesIss).numero(iss, forma.larguraIss);
        if (k == 6) l.numero(total, forma.larguraTotal);
        f.linha(l, 1);
        // Moves past the row just used, whether or not it was a service row.
        ++ponteiro;
    }
}

} // namespace zalt::referencia
