/*
 * Helpers for the limited layouts: they walk a DocumentoNF's item rows, collect legal texts and
 * fiscal legends, pad the sheet and write instalments, totals and item pieces to a FolhaNF through
 * LinhaNF. percorreItens feeds a TextosLegais as it prints, so its texts are joined only after the
 * walk. escreveParcelas chooses one of a PadraoParcelas's three writers by the instalment count.
 * Values are read as exact decimals and masked to fixed widths.
 */
#include "nf_layouts/FamiliaLimitada.h"

#include <string_view>

namespace zalt::limitada {

// The configuration job with the given codes, then the concluded sheet, in that order.
std::vector<PrintJob> doisTrabalhos(const QString& codigos, FolhaNF& nf) {
    std::vector<PrintJob> jobs;
    jobs.push_back(trabalhoConfiguracao(codigos, kNomeTrabalho));
    jobs.push_back(nf.conclui());
    return jobs;
}

void TextosLegais::coleta(const QString& texto) {
    // Duplicates are dropped by exact comparison, so texts differing only in case are both kept,
    // in first-seen order.
    if (!entradas_.contains(texto)) entradas_.append(texto);
}

QString TextosLegais::junta() const {
    QString junto;
    for (const QString& e : entradas_) {
        if (!junto.isEmpty()) junto += QStringLiteral(" \\\\ ");
        junto = u' ' + junto + e;
    }
    return junto;
}

QString TextosLegais::juntaSemBrancos() const {
    QString junto;
    for (const QString& e : entradas_) {
        if (!junto.isEmpty()) junto += QStringLiteral(" \\\\ ");
        junto += e;
    }
    return junto;
}

QString pedaco(const QString& texto, int inicio, int comprimento) {
    // Start is 1-based; mid clips at the end, so pedaco("ABCDE", 4, 5) is "DE".
    if (inicio < 1 || comprimento <= 0 || inicio > texto.size()) return {};
    return texto.mid(inicio - 1, comprimento);
}

void escreveBlocoDeTexto(FolhaNF& folha, const QString& texto, int tamanho, int quantos, bool comLinhaFinal) {
    if (texto.isEmpty()) {
        // An empty text still takes its lines, as blanks.
        folha.vazia(quantos + (comLinhaFinal ? 1 : 0));
        return;
    }
    // With tamanho 10 and quantos 3, characters 1-10, 11-20 and 21-30; pieces past the end are
    // empty lines.
    for (int k = 0; k < quantos; ++k)
        folha.linha(pedaco(texto, 1 + tamanho * k, tamanho), 1);
    if (comLinhaFinal) folha.vazia(1);
}

int percorreItens(const DocumentoNF& doc, std::optional<int> limite, TextosLegais& textos,
                  const std::function<void(int)>& imprime) {
    int posicao = 0;
    int impressos = 0;
    for (const int linha : doc.itens()) {
        // posicao counts every item row, printed or not, so the limit cuts by place in the
        // document.
        ++posicao;
        if (limite && posicao > *limite) continue;
        if (doc.texto(linha, "IC_TP_CAD") != QLatin1String("P")) continue;
        ++impressos;
        textos.coleta(doc.texto(linha, "DC_TXT_LEG_NF"));
        imprime(linha);
    }
    return impressos;
}

int limiteItens(const DocumentoNF& doc) {
    // 0 when QT_MAX_IT is missing or not a number.
    return doc.inteiro(DocumentoNF::kParametros, "QT_MAX_IT");
}

int linhasDePreenchimento(int limite, int impressos, int constante) {
    // Limit 10, 7 printed, constant 2 gives 5; negative when more were printed than the limit.
    return limite - impressos + constante;
}

void preenche(FolhaNF& folha, int linhas, bool brancoQuandoCheia) {
    if (linhas > 0 || brancoQuandoCheia)
        folha.vazia(linhas);
}

namespace {

std::optional<Decimal> comoNumero(const QString& texto) {
    // The usual group is plain digits: read at once, as the parse below would read it.
    if (!texto.isEmpty() && texto.size() <= 18) {
        long long valor = 0;
        bool digitos = true;
        for (const QChar c : texto) {
            if (c < u'0' || c > u'9') {
                digitos = false;
                break;
            }
            valor = valor * 10 + (c.unicode() - u'0');
        }
        if (digitos) return Decimal::fromInt(valor);
    }
    const QString t = texto.trimmed();
    // A blank text counts as 0; otherwise the Brazilian form, then the point form, else no value.
    if (t.isEmpty()) return Decimal();
    if (auto d = Decimal::parseBrazilian(t)) return d;
    return Decimal::parsePoint(t);
}

} // namespace

bool mesmoGrupo(const QString& a, const QString& b) {
    const std::optional<Decimal> na = comoNumero(a);
    const std::optional<Decimal> nb = comoNumero(b);
    // Groups that read as numbers compare by value: "007" and "7" are one group.
    if (na && nb) return *na == *nb;
    return a == b;
}

void LegendaFiscal::item(const QString& grupo, const QString& classe) {
    // Rows of one group mostly follow each other: the same text is the same group, and the
    // previous group is read as a number once.
    if (grupo == anterior_) return;
    std::optional<Decimal> numero = comoNumero(grupo);
    // "010" after "10" is the same group: nothing is written, but it becomes the previous group.
    const bool mesmo = numero && anteriorNumero_ && *numero == *anteriorNumero_;
    if (!grupo.isEmpty() && !mesmo) {
        texto_ += u' ';
        texto_ += grupo;
        texto_ += QLatin1String(") ");
        texto_ += classe;
        texto_ += u' ';
    }
    anterior_ = grupo;
    anteriorNumero_ = std::move(numero);
}

void escreveParcelas(FolhaNF& folha, const DocumentoNF& doc, const PadraoParcelas& padrao) {
    const int quantidade = quantidadeParcelas(doc);
    // Zero or negative counts take the semParcelas writer; counts above padrao.limite the
    // acimaDoLimite one.
    if (quantidade <= 0)
        padrao.semParcelas(folha);
    else if (quantidade > padrao.limite)
        padrao.acimaDoLimite(folha);
    else
        padrao.parcelas(folha, quantidade);
}

void escreveLinhasDeParcelas(FolhaNF& folha, const DocumentoNF& doc, int quantidade,
                             const LinhasDeParcelas& l) {
    LinhaNF linha;
    bool aberta = false;
    int escritas = 0;
    for (int i = 1; i <= quantidade; ++i) {
        if (!aberta) linha.texto(l.recuo);
        aberta = true;
        l.entrada(linha, parcela(doc, i), i);
        // With porLinha 3, quebraAte 6 and 8 instalments, lines close after 3 and 6; 7 and 8 go in
        // the final line, of height altura minus 2 crlfLinha.
        if (i % l.porLinha == 0 && i <= l.quebraAte) {
            folha.linha(linha, l.crlfLinha);
            ++escritas;
            linha = LinhaNF();
            aberta = false;
            if (l.recuoAntecipado) {
                linha.texto(l.recuo);
                aberta = true;
            }
        }
    }
    // recuoAntecipado leaves a line open, so it is always written.
    if (l.fechaSoComEntradas && !aberta) return;
    folha.linha(linha, l.altura - escritas * l.crlfLinha);
}

void escreveParcelasEmLinhas(FolhaNF& folha, const DocumentoNF& doc, int limite, const LinhasDeParcelas& linhas,
                             const std::function<void(FolhaNF&)>& acimaDoLimite) {
    PadraoParcelas padrao;
    padrao.limite = limite;
    // The writers capture by reference and are used only within escreveParcelas below.
    padrao.semParcelas = [&](FolhaNF& f) { f.vazia(linhas.altura); };
    padrao.acimaDoLimite = acimaDoLimite;
    padrao.parcelas = [&](FolhaNF& f, int q) { escreveLinhasDeParcelas(f, doc, q, linhas); };
    escreveParcelas(folha, doc, padrao);
}

Decimal totalProdutos(const DocumentoNF& doc) {
    return doc.total("VALOR_TOTAL") - doc.total("VALOR_TOTAL_DESC");
}

LinhaNF linhaTotais(const DocumentoNF& doc, const char* const (&campos)[5], const ColunaTotal (&colunas)[5],
                    int brancosFinais) {
    LinhaNF l;
    for (int k = 0; k < 5; ++k) {
        const std::string_view campo(campos[k]);
        // The VALOR_TOTAL column shows the total net of VALOR_TOTAL_DESC.
        const Decimal valor = campo == "VALOR_TOTAL" ? totalProdutos(doc) : doc.total(campo);
        l.brancos(colunas[k].brancos).mascara(valor, "###,###0.00", colunas[k].largura);
    }
    return l.brancos(brancosFinais);
}

LinhaNF linhaReferencias(const DocumentoNF& doc, std::initializer_list<const char*> campos) {
    LinhaNF l;
    for (const char* campo : campos) {
        const QString& v = doc.cabecalho(campo);
        // An empty reference takes no room, so the ones after it move left.
        if (!v.isEmpty()) l.campo(v, 28).brancos(5);
    }
    return l;
}

LinhaNF& origemESituacao(LinhaNF& l, const DocumentoNF& d, int item) {
    // Joined in a buffer kept between items, so that no text is made for each.
    thread_local QString junto;
    // thread_local: each thread joins into its own buffer.
    junto.truncate(0);
    junto += d.texto(item, "IC_ORI_PRO");
    junto += d.texto(item, "SIT_TRI");
    return l.campo(junto, 4);
}

QString mascaraPeso(const Decimal& v) {
    return mascara(v, "#,###,##0.000");
}

QString mascaraValor(const Decimal& v) {
    return mascara(v, "###,###0.00");
}

QString taxaIpi(const Decimal& aqIpi) {
    const QString t = mascara(aqIpi, "####0.000");
    // Drops the last four characters, the mask's decimal part.
    return t.left(t.size() - 4);
}

void pecasIpi(LinhaNF& l, const DocumentoNF& d, int item, int brancosSemTaxa, int brancosAposTaxa,
              int larguraValor) {
    // The rate as taxaIpi shows it: the whole part of AQ_IPI rounded to three decimals.
    const Decimal taxa = d.numero(item, "AQ_IPI").rounded(3).truncated(0);
    // Without a rate, the blanks before it and three more take its place.
    if (taxa.isZero())
        l.brancos(brancosSemTaxa).brancos(3);
    else
        l.mascara(taxa, "####0", 2).brancos(brancosAposTaxa).mascara(d.numero(item, "VL_IPI"), "####0.00", larguraValor);
}

} // namespace zalt::limitada
