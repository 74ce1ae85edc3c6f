// A second rendering of five reference-line forms, written line by line from each form's page
// table with its own reading of the reply, its own masks, installment grid, services area and
// line writer, compared byte for byte with what the layouts send over the golden documents and
// a set of harder ones (every installment count, service rows beyond the area, wide numbers
// and rates, both person types and both marks).
#include "nf_layouts/FamiliaReferenciaFixtures.h"
#include "nf_layouts/LeituraIndependente.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;
using namespace zalt::testing::independente;

namespace {

// ---- What the forms share, read afresh --------------------------------------------------

QString tipo(const Resposta& r, int i) {
    // The kind is compared elsewhere with exactly "P" and "S", so a lower-case "p" or an "X" row
    // counts as neither: produtos skips it unless it writes every row, and servicos gives it an
    // empty line.
    return r.txt(i, QStringLiteral("IC_TP_CAD"));
}
// Plain text of a row field, written as read; used for codes, descriptions, units and legal texts.
QString item(const Resposta& r, int i, const char* campo) {
    return r.txt(i, QLatin1String(campo));
}
// The field is read through numZero and shaped by the pattern m, e.g. "####0.00" for rates and
// unit values.
QString mascaraItem(const Resposta& r, int i, const char* campo, const char* m) {
    return mascara(numZero(r, i, QLatin1String(campo)), QLatin1String(m));
}
// QTDE goes through numPonto, not numZero as the other amounts do, and is shaped with three
// decimals.
QString quantidade(const Resposta& r, int i) {
    return mascara(numPonto(r, i, QStringLiteral("QTDE")), QStringLiteral("##0.000"));
}
// The amount is unit value times quantity, computed here before masking rather than read from the
// reply; desconto reads this same printed text back, so the two must stay in step.
QString valorItem(const Resposta& r, int i) {
    return mascara(vezes(numZero(r, i, QStringLiteral("VALOR_UN")), numPonto(r, i, QStringLiteral("QTDE"))),
                   QStringLiteral("##,###0.00"));
}
// Origin and tax situation run together into one text, which most forms give a single 3-wide
// column.
QString origem(const Resposta& r, int i) {
    return item(r, i, "IC_ORI_PRO") + item(r, i, "SIT_TRI");
}
// The rate as it was read, with no mask, unlike mascaraItem; the forms give it narrow columns of 2
// or 4.
QString taxa(const Resposta& r, int i, const char* campo) {
    return r.comoLido(i, QLatin1String(campo));
}
// ID_VND_DIR, blank when it reads as the number 0.
QString pedido(const Resposta& r) {
    // v is kept untouched for output; only a copy has its points turned into commas before it is
    // parsed with the comma as separator, so "00" reads as 0 and prints blank, while "ABC" does
    // not parse and is printed as it stands.
    const QString v = r.cab(QStringLiteral("ID_VND_DIR"));
    const auto n = leNumero(QString(v).replace(u'.', u','), u',');
    return n && *n == 0 ? QString() : v;
}

// Legal texts of the written rows in first-seen order, each once; servicos may append an empty
// entry straight to lista, past the duplicate check.
struct Legais {
    QStringList lista;
    void coleta(const QString& t) {
        // Empty texts are collected too, once, so rows without legal text still add one empty
        // entry, and with it a separator in junta.
        if (!lista.contains(t)) lista.append(t);
    }
    QString junta(const QString& obs, bool rotulo) const {
        QString j;
        for (const QString& e : lista) {
            if (!j.isEmpty()) j += QStringLiteral(" \\\\ ");
            j += e;
        }
        if (!obs.isEmpty()) j += (rotulo ? QStringLiteral(" OBS.: ") : QString()) + obs;
        return j;
    }
};

// The product rows (or every row), each written with its line, its legal text collected; then
// the fill: QT_MAX_IT plus the correction less the rows, nothing when that is not above 0.
int produtos(Trabalho& j, const Resposta& r, Legais& leg, bool todas, int correcao,
             const std::function<L(int)>& linha) {
    // n counts only the rows actually written; etb3341 hands it to servicos to decide whether the
    // legal list gets its empty divider.
    int n = 0;
    for (const int i : r.itens()) {
        // With todas set, services and rows of any kind are written as product rows too, as in
        // 2041 and 1361.
        if (!todas && tipo(r, i) != QLatin1String("P")) continue;
        ++n;
        leg.coleta(item(r, i, "DC_TXT_LEG_NF"));
        j.escreve(linha(i), 1);
    }
    // Example: QT_MAX_IT of 3, a correction of -1 and one written row leave 3 - 1 - 1 = 1 empty
    // line; four rows give -1 and no fill, so rows beyond the limit push the rest of the page
    // down.
    const int fill = limiteItens(r) + correcao - n;
    if (fill > 0) j.escreve(QString(), fill);
    return n;
}

// The grid of three installments to a line. The closing write's line ends by count (none:
// the closing write is left out).
struct Grade {
    // Spacing that opens every grid line: the first one and each fresh one after a full row of
    // three.
    int recuo;
    // Spacing put after each installment that does not close a row of three, including the last
    // one when the count is not a multiple of three.
    int entre;
    // Writes installment i (counted from 1) into the current line; the forms pick the NR_DOC,
    // DT_VNC_DOC and value fields by that number.
    std::function<void(L&, int)> entrada;
    // Line ends for the closing write given the count; each form picks them so that its block
    // takes the same number of line ends for every count.
    std::function<std::optional<int>(int)> fecho;
    // Line ends written in place of the grid when the count is 0 or below.
    int semParcelas;
    // Line ends after the over-limit message; limite is the highest count still drawn as a grid.
    int acima = 5;
    int limite = 9;
};
void grade(Trabalho& j, const Resposta& r, const Grade& g) {
    const int q = quantidadeParcelas(r);
    // A count of 0 or a negative one writes only semParcelas empty line ends.
    if (q <= 0) return j.escreve(QString(), g.semParcelas);
    // Above the limit no installment is written, only the message naming the limit, e.g. ten
    // installments against a limit of 9.
    if (q > g.limite)
        return j.escreve(QStringLiteral("Número de Parcelas maior do que %1").arg(g.limite), g.acima);
    L l;
    l.b(g.recuo);
    // Example with fechoDeTres and q = 4: installments 1 to 3 fill a line written with one end;
    // installment 4 starts the fresh line, which the closing write ends with fechoDeTres(4) = 2,
    // three ends in all.
    for (int i = 1; i <= q; ++i) {
        g.entrada(l, i);
        if (i % 3 == 0) {
            j.escreve(l, 1);
            l = L();
            l.b(g.recuo);
        } else {
            l.b(g.entre);
        }
    }
    // When q is a multiple of three the closing line holds only its opening spacing; a nullopt
    // leaves that write out, as for nine in fechoDeTres.
    if (const auto lf = g.fecho(q)) j.escreve(l, *lf);
}
// Closing ends chosen so the grid takes three line ends at any count: 1-2 installments give 0 + 3,
// 3-5 give 1 + 2, 6-8 give 2 + 1 and nine give 3 + 0; the callers' semParcelas of 3 keeps the same
// height with no installments.
std::optional<int> fechoDeTres(int q) {
    if (q <= 2) return 3;
    if (q <= 5) return 2;
    if (q <= 8) return 1;
    return std::nullopt; // nine: the block keeps its three lines
}

// One line of five amounts: antes and w give each column's spacing before it and its width, fim
// the spacing after, lf the line ends. The tax line takes four ICMS fields and the product total
// in its last column; the expense line takes five total fields.
void totais(Trabalho& j, const Resposta& r, const std::array<int, 5>& antes, const std::array<int, 5>& w,
            int fim, int lf, bool despesas) {
    static const char* const kImpostos[] = {"VALOR_BASE_ICMS", "VALOR_ICMS", "VALOR_BAS_ICMS_RTD",
                                            "VALOR_ICMS_RTD"};
    static const char* const kDespesas[] = {"VALOR_FRETE", "VALOR_SEGURO", "VALOR_DES_ASC", "VALOR_TOT_IPI",
                                            "VALOR_TOT_NF"};
    L l;
    for (int k = 0; k < 5; ++k)
        l.b(antes[k]).n(despesas ? valor(r, kDespesas[k])
                        : k < 4  ? valor(r, kImpostos[k])
                                 : totalProdutos(r),
                        w[k]);
    j.escreve(l.b(fim), lf);
}

// The services area: the summary over every service row, the pointer over the item rows that
// skips product rows, lines 4 and 6 carrying the summary in the column of an empty line.
struct Servicos {
    int recuo, wCodigo, antesDesc, wDesc, antesValor, wValor, fim, vazia;
    int wTaxa, entreIss, wIss, wTotal;
};
// Writes one line for each line of the area, whose size is QT_MAX_IT_NF_SRV read at index 2.
void servicos(Trabalho& j, const Resposta& r, Legais& leg, int impressos, const Servicos& s) {
    // The size is read as a Num, divided by kUm and truncated to whole lines by the cast.
    const int linhas = static_cast<int>(numZero(r, 2, QStringLiteral("QT_MAX_IT_NF_SRV")) / kUm);
    // Without an area nothing is written and leg stays as produtos left it.
    if (linhas <= 0) return;
    if (impressos > 0) leg.lista.append(QString());
    bool algum = false;
    Num aliquota = 0, iss = 0, total = 0;
    // The summary covers every service row, including those beyond the area that get no line: ISS
    // and net values are summed, while the rate is the last service row's AQ_ISS, not a sum.
    for (const int i : r.itens())
        if (tipo(r, i) == QLatin1String("S")) {
            algum = true;
            aliquota = numZero(r, i, QStringLiteral("AQ_ISS"));
            iss += numZero(r, i, QStringLiteral("VL_ISS"));
            total += numZero(r, i, QStringLiteral("VL_LIQ_IT"));
        }
    // Without any service row the three summary texts stay empty, so the fourth and sixth lines
    // carry only empty columns, as in the sem-servico case.
    const QString pTaxa = algum ? mascara(aliquota, QStringLiteral("####0.00")) : QString();
    const QString pIss = algum ? mascara(iss, QStringLiteral("####0.00")) : QString();
    const QString pTotal = algum ? mascara(total, QStringLiteral("#,###,##0.00")) : QString();
    const std::vector<int> its = r.itens();
    std::size_t p = 0;
    // p advances with k, so each area line uses up one item row once the product rows before it
    // are skipped; a row of neither kind gives an empty line and is used up all the same.
    for (int k = 1; k <= linhas; ++k, ++p) {
        // Only exact "P" rows are skipped; a lower-case "p" stops the pointer and yields an empty
        // line.
        while (p < its.size() && tipo(r, its[p]) == QLatin1String("P"))
            ++p;
        L l;
        if (p < its.size() && tipo(r, its[p]) == QLatin1String("S")) {
            const int i = its[p];
            l.b(s.recuo)
                .f(item(r, i, "CD_PRO"), s.wCodigo)
                .b(s.antesDesc)
                .f(item(r, i, "DESCRICAO"), s.wDesc)
                .b(s.antesValor)
                .n(mascaraItem(r, i, "VL_LIQ_IT", "####0.00"), s.wValor)
                .b(s.fim);
            // Legal texts come only from services that get a line; services beyond the area add
            // nothing to the list.
            leg.coleta(item(r, i, "DC_TXT_LEG_NF"));
            if (k == 4 || k == 6) l.s.chop(2); // the summary keeps the column of an empty line
        } else {
            l.b(s.vazia);
        }
        // The rate and the ISS total go on the fourth line, the net total on the sixth, after
        // either the service columns or the empty line's spacing.
        if (k == 4) l.n(pTaxa, s.wTaxa).b(s.entreIss).n(pIss, s.wIss);
        if (k == 6) l.n(pTotal, s.wTotal);
        j.escreve(l, 1);
    }
}

// QT_ESP, "VOLUME", two empty columns, PESO_BRU, PESO_LIQ: each after its blanks in its width.
void volumes(Trabalho& j, const Resposta& r, const std::array<int, 6>& antes, const std::array<int, 6>& w,
             int fim, int lf) {
    // The two middle columns are written empty; 2321 passes widths of 0 for them, leaving only the
    // spacing before them.
    L l;
    l.b(antes[0]).n(peso(r, "QT_ESP"), w[0]).b(antes[1]).f("VOLUME", w[1]);
    l.b(antes[2]).f(QString(), w[2]).b(antes[3]).f(QString(), w[3]);
    l.b(antes[4]).n(peso(r, "PESO_BRU"), w[4]).b(antes[5]).n(peso(r, "PESO_LIQ"), w[5]);
    j.escreve(l.b(fim), lf);
}

void pedacos(Trabalho& j, const QString& texto, int recuo, int largura, std::initializer_list<int> lfs) {
    int k = 0;
    // Example with a width of 62: slices start at characters 1, 63, 125 and so on, one slice per
    // entry of lfs, each written with that entry's line ends; text past the last slice is not
    // written.
    for (const int lf : lfs)
        j.escreve(L().b(recuo).t(pedaco(texto, 1 + largura * k++, largura)), lf);
}

// ---- Establishment 3341 and establishments 3381-3385 -----------------------------------

// The same page on two forms: establishment 3341, and the narrower one (e) of 3381-3385, without
// the indent of 4 before its rows 3 to 6, item and service lines, carrier lines and texts.
QByteArray etb3341(const Resposta& r, const QString& nf, bool e) {
    // On the narrow form a company's document gets width 30 and a person's 28; the wide form gives
    // 28 to both.
    const bool cpf = r.cab("IC_TIP_PES") == QLatin1String("F");
    const int recuo = e ? 0 : 4;
    Trabalho j;
    // The number is written at the top here and again at the foot of the page.
    j.escreve(L().b(e ? 118 : 140).t(nf6(nf)), e ? 1 : 2);
    // The mark's spacing depends on entrada(r): 101 or 88 on the narrow form, 117 or 104 on the
    // wide one.
    j.escreve(L().b(e ? (entrada(r) ? 101 : 88) : (entrada(r) ? 117 : 104)).t("X"), e ? 5 : 4);
    j.escreve(L().b(recuo).f(r.cab("NatOper"), e ? 37 : 40).b(e ? 2 : 4).f(cfop(r), 8), 2);
    j.escreve(L().b(recuo)
                  .f(r.cab("RAZAO"), e ? 80 : 82)
                  .b(e ? 2 : 12)
                  .f(documento(r), e && !cpf ? 30 : 28)
                  .b(e ? 5 : 15)
                  .f(r.cab("DT_EMS_NF"), 14)
                  .b(e ? 0 : 2),
              2);
    j.escreve(L().b(recuo)
                  .f(r.cab("ENDERECO"), e ? 69 : 81)
                  .f(r.cab("BAIRRO"), e ? 18 : 21)
                  .b(10)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(7)
                  .b(14)
                  .b(2),
              1);
    j.escreve(L().b(recuo)
                  .f(r.cab("MUNICIPIO"), e ? 50 : 49)
                  .b(e ? 3 : 7)
                  .f(r.cab("FONEFAX"), 18)
                  .b(e ? 8 : 14)
                  .f(r.cab("UF"), 3)
                  .b(5)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6)
                  .b(14)
                  .b(2),
              e ? 2 : 3);
    // Grid with fechoDeTres and semParcelas 3, so the block takes three line ends at every count
    // up to 9; the over-limit message takes the default 5.
    grade(j, r,
          {4, e ? 10 : 13,
           [&](L& l, int i) {
               l.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10)
                   .b(e ? 2 : 3)
                   .f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10)
                   .b(3)
                   .n(parcelaValor(r, i), e ? 10 : 15);
           },
           fechoDeTres, 3});
    Legais leg;
    // Only exact "P" rows are written here; their count tells servicos whether to add the empty
    // legal divider.
    const int n = produtos(j, r, leg, false, 0, [&](int i) {
        return L()
            .b(recuo)
            .f(item(r, i, "CD_PRO"), 7)
            .b(e ? 2 : 3)
            .f(item(r, i, "DESCRICAO"), e ? 62 : 64)
            .b(e ? 2 : 8)
            .f(origem(r, i), 3)
            .b(e ? 2 : 3)
            .f(item(r, i, "UNIDADE"), 5)
            .b(e ? 2 : 3)
            .n(quantidade(r, i), 7)
            .b(e ? 4 : 13)
            .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 9)
            .b(e ? 3 : 5)
            .n(valorItem(r, i), 17)
            .b(e ? 8 : 6)
            .n(taxa(r, i, "ICMS"), 2, false);
    });
    j.escreve(QString(), 3);
    // Values follow the field order of Servicos: indent, code, description and value columns,
    // spacing after, the empty line's width, then the rate, ISS and total widths of the summary.
    servicos(j, r, leg, n,
             e ? Servicos{0, 12, 2, 75, 2, 15, 14, 118, 5, 2, 7, 15}
               : Servicos{4, 14, 3, 90, 6, 20, 3, 138, 5, 3, 11, 19});
    j.escreve(QString(), 1);
    // Both totals lines share these widths; only the spacing before each column and the line ends
    // differ between them.
    const std::array<int, 5> w = {24, 23, 22, 22, 24};
    totais(j, r, e ? std::array<int, 5>{0, 2, 3, 2, 10} : std::array<int, 5>{0, 5, 5, 5, 15}, w, 0, e ? 1 : 2,
           false);
    totais(j, r, e ? std::array<int, 5>{0, 2, 2, 2, 10} : std::array<int, 5>{0, 5, 5, 5, 15}, w, 2, e ? 3 : 2,
           true);
    linhaTrp(j, r,
             {{recuo, "DC_TRP", e ? 63 : 59},
              {e ? 18 : 33, "IC_RESP_FRT", 2},
              {e ? 2 : 5, "CD_PLC_VEI_TRP", 13},
              {e ? 2 : 4, "UF_PLACA_TRP", 2},
              {e ? 2 : 5, "NR_CGC_CPL_TRP", 27}},
             2, 1);
    linhaTrp(j, r,
             {{recuo, "DC_LG_TRP", 65},
              {e ? 5 : 12, "NM_MUN_TRP", e ? 28 : 35},
              {e ? 2 : 4, "SG_UF_TRP", e ? 3 : 2},
              {e ? 2 : 5, "CD_ICR_EST_TRP", e ? 25 : 27}},
             e ? 0 : 2, 2);
    if (e)
        volumes(j, r, {0, 3, 5, 5, 10, 5}, {15, 17, 15, 21, 22, 15}, 2, 2);
    else
        volumes(j, r, {0, 6, 5, 5, 21, 8}, {17, 17, 15, 21, 22, 20}, 2, 2);
    // The four references share one line, separated by ", ", each in its own width.
    j.escreve(L().b(recuo)
                  .f("FAT: " + nf6(nf), e ? 12 : 15)
                  .t(", ")
                  .f("N/PED: " + pedido(r), e ? 15 : 20)
                  .t(", ")
                  .f("S/PED: " + r.cab("NR_PED_CLI"), e ? 16 : 20)
                  .t(", ")
                  .f("VEND: " + r.cab("VENDEDOR"), e ? 15 : 30),
              1);
    // Six slices of 62 with the " OBS.: " label: at most 372 characters, the last slice followed
    // by four line ends.
    pedacos(j, leg.junta(r.cab("DC_OBS"), true), recuo, 62, {1, 1, 1, 1, 1, 4});
    j.escreve(L().b(e ? 120 : 135).t(nf6(nf)), 5);
    return j.bytes;
}

// ---- Company 2041 ----------------------------------------------------------------------

QByteArray emp2041(const Resposta& r, const QString& nf) {
    // Before the date a person's document is followed by a spacing of 6, a company's by 12.
    const bool cpf = r.cab("IC_TIP_PES") == QLatin1String("F");
    Trabalho j;
    j.escreve(QString(), 3);
    j.escreve(L().b(160).t(nf6(nf)), 1);
    j.escreve(L().b(entrada(r) ? 129 : 119).t("X"), 1);
    j.escreve(QString(), 4);
    j.escreve(L().b(4).f(r.cab("NatOper"), 50).b(2).f(cfop(r), 8).b(4), 1);
    j.escreve(QString(), 2);
    j.escreve(L().b(4)
                  .f(r.cab("RAZAO"), 115)
                  .b(5)
                  .f(documento(r), 28)
                  .b(cpf ? 6 : 12)
                  .f(r.cab("DT_EMS_NF"), 14)
                  .b(2),
              2);
    j.escreve(L().b(4)
                  .f(r.cab("ENDERECO"), 90)
                  .b(3)
                  .f(r.cab("BAIRRO"), 35)
                  .b(2)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(6)
                  .f(QString(), 14)
                  .b(2),
              1);
    j.escreve(QString(), 1);
    j.escreve(L().b(4)
                  .f(r.cab("MUNICIPIO"), 77)
                  .b(4)
                  .f(r.cab("FONEFAX"), 22)
                  .b(2)
                  .f(r.cab("UF"), 3)
                  .b(10)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6)
                  .f(QString(), 14)
                  .b(2),
              3);
    // Grid with 15 after each installment and closing ends of 5, 4, 3 and 2, so the block takes
    // five line ends at every count (0 + 5, 1 + 4, 2 + 3, 3 + 2); semParcelas and the default
    // acima are 5 as well.
    grade(j, r,
          {10, 15,
           [&](L& l, int i) {
               l.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10)
                   .b(2)
                   .n(parcelaValor(r, i), 12)
                   .b(10)
                   .f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10);
           },
           [](int q) -> std::optional<int> { return q <= 2   ? 5
                                                    : q <= 5 ? 4
                                                    : q <= 8 ? 3
                                                             : 2; }, 5});
    Legais leg;
    // Every row is written as a product row, services included, and the fill is one line less than
    // QT_MAX_IT.
    produtos(j, r, leg, true, -1, [&](int i) {
        return L()
            .b(4)
            .f(item(r, i, "CD_PRO"), 10)
            .b(3)
            .f(item(r, i, "DESCRICAO"), 55)
            .b(8)
            .f(item(r, i, "CL_FISCAL"), 12)
            .f(origem(r, i), 3)
            .b(3)
            .f(item(r, i, "UNIDADE"), 2)
            .b(4)
            .n(quantidade(r, i), 10)
            .b(2)
            .n(mascaraItem(r, i, "VALOR_UN", "##,##0.00"), 15)
            .b(3)
            .n(valorItem(r, i), 18)
            .b(4)
            .n(mascaraItem(r, i, "ICMS", "####0.00"), 5)
            .n(mascaraItem(r, i, "AQ_IPI", "####0.00"), 5)
            .b(4)
            .n(mascaraItem(r, i, "VL_IPI", "##,##0.00"), 15, false)
            .b(2);
    });
    j.escreve(QString(), 1);
    totais(j, r, {5, 10, 10, 10, 12}, {25, 23, 22, 22, 25}, 2, 2, false);
    totais(j, r, {5, 10, 10, 10, 12}, {25, 23, 22, 22, 25}, 2, 3, true);
    linhaTrp(j, r,
             {{4, "DC_TRP", 76},
              {10, "IC_RESP_FRT", 2},
              {11, "CD_PLC_VEI_TRP", 13},
              {15, "UF_PLACA_TRP", 2},
              {10, "NR_CGC_CPL_TRP", 27}},
             2, 2);
    linhaTrp(j, r,
             {{4, "DC_LG_TRP", 65}, {4, "NM_MUN_TRP", 57}, {3, "SG_UF_TRP", 2}, {10, "CD_ICR_EST_TRP", 27}},
             2, 2);
    volumes(j, r, {4, 8, 5, 5, 20, 10}, {13, 17, 15, 21, 22, 20}, 2, 3);
    // Legal texts and observation are joined here without the label.
    const QString legal = leg.junta(r.cab("DC_OBS"), false);
    j.escreve(L().b(4).f(pedido(r), 20).b(2).f("COND.PAGTO: " + r.cab("DC_CND_PAG"), 70), 1);
    // The joined text runs in four slices of 85 starting at 1, 86, 171 and 256, interleaved with
    // the order numbers and the seller in the left column.
    j.escreve(L().b(26).t(pedaco(legal, 1, 85)), 1);
    j.escreve(L().b(4).f(r.cab("NR_PED_CLI"), 20).b(2).t(pedaco(legal, 86, 85)), 1);
    j.escreve(L().b(26).t(pedaco(legal, 171, 85)), 1);
    j.escreve(L().b(4).f(r.cab("VENDEDOR"), 20).b(2).t(pedaco(legal, 256, 85)), 6);
    j.escreve(L().b(160).t(nf6(nf)), 4);
    return j.bytes;
}

// ---- Company 2321 ----------------------------------------------------------------------

void referenciasEmDuasLinhas(Trabalho& j, const Resposta& r, const QString& nf) {
    // The four references of the single-line forms, split two to a line with no indent; both 2321
    // and 2421 use it.
    j.escreve(L().f("FAT: " + nf6(nf), 15).t(", ").f("N/PED: " + pedido(r), 20), 1);
    j.escreve(L().f("S/PED: " + r.cab("NR_PED_CLI"), 20).t(", ").f("VEND: " + r.cab("VENDEDOR"), 30), 1);
}

QByteArray emp2321(const Resposta& r, const QString& nf) {
    // This form writes the number only inside the FAT reference, with no number at the top or the
    // foot.
    Trabalho j;
    j.escreve(QString(), 2);
    j.escreve(L().b(entrada(r) ? 99 : 87).t("X"), 4);
    j.escreve(L().f(r.cab("NatOper"), 40).b(6).f(cfop(r), 8), 3);
    j.escreve(L().f(r.cab("RAZAO"), 82).b(8).f(documento(r), 28).b(2).f(r.cab("DT_EMS_NF"), 14), 2);
    j.escreve(L().f(r.cab("ENDERECO"), 71).f(r.cab("BAIRRO"), 21).b(10).f(cepDe(r.cab("CEP")), 12).b(16), 2);
    j.escreve(L().f(r.cab("MUNICIPIO"), 49)
                  .b(10)
                  .f(r.cab("FONEFAX"), 18)
                  .b(3)
                  .f(r.cab("UF"), 3)
                  .b(5)
                  .f(r.cab("INSC_EST"), 28)
                  .b(20),
              2);
    // Grid with indent 2 and 6 after each installment; fechoDeTres and semParcelas 3 keep the
    // block at three line ends.
    grade(j, r,
          {2, 6,
           [&](L& l, int i) {
               l.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 7)
                   .b(1)
                   .f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10)
                   .b(1)
                   .n(parcelaValor(r, i), 15);
           },
           fechoDeTres, 3});
    j.escreve(QString(), 1);
    Legais leg;
    produtos(j, r, leg, false, 0, [&](int i) {
        return L()
            .f(item(r, i, "DESCRICAO"), 69)
            .b(3)
            .f(origem(r, i), 3)
            .b(4)
            .f(item(r, i, "UNIDADE"), 5)
            .b(3)
            .n(quantidade(r, i), 7)
            .b(3)
            .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 9)
            .b(1)
            .n(valorItem(r, i), 17)
            .b(2)
            .n(taxa(r, i, "ICMS"), 2, false);
    });
    j.escreve(QString(), 3);
    totais(j, r, {0, 3, 5, 5, 6}, {22, 20, 22, 22, 24}, 0, 2, false);
    totais(j, r, {0, 3, 5, 5, 6}, {22, 20, 22, 22, 24}, 0, 3, true);
    linhaTrp(j, r,
             {{0, "DC_TRP", 59},
              {14, "IC_RESP_FRT", 2},
              {5, "CD_PLC_VEI_TRP", 13},
              {4, "UF_PLACA_TRP", 2},
              {5, "NR_CGC_CPL_TRP", 27}},
             2, 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 65}, {8, "NM_MUN_TRP", 24}, {1, "SG_UF_TRP", 2}, {5, "CD_ICR_EST_TRP", 27}}, 2,
             2);
    // The two empty columns get widths of 0, so the 48 before them is the whole gap between VOLUME
    // and PESO_BRU.
    volumes(j, r, {0, 6, 48, 0, 0, 2}, {17, 17, 0, 0, 22, 18}, 0, 3);
    referenciasEmDuasLinhas(j, r, nf);
    // Four slices of 64 with the label: at most 256 characters.
    pedacos(j, leg.junta(r.cab("DC_OBS"), true), 0, 64, {1, 1, 1, 6});
    return j.bytes;
}

// ---- Company 2421, both page bodies ----------------------------------------------------

QByteArray emp2421(const Resposta& r, const QString& nf, bool a) {
    // a draws the first body, with narrower name and address columns; false draws the second.
    Trabalho j;
    j.escreve(QString(), 2);
    j.escreve(L().b(a ? 120 : 140).t(nf6(nf)), 1);
    j.escreve(L().b(a ? (entrada(r) ? 108 : 85) : (entrada(r) ? 116 : 105)).t("X"), a ? 6 : 5);
    j.escreve(L().f(r.cab("NatOper"), a ? 40 : 46).b(3).f(cfop(r), 12), 3);
    j.escreve(
        L().f(r.cab("RAZAO"), a ? 85 : 100).b(4).f(documento(r), 28).b(a ? 6 : 10).f(r.cab("DT_EMS_NF"), 14),
        a ? 1 : 2);
    j.escreve(L().f(r.cab("ENDERECO"), a ? 66 : 74)
                  .b(a ? 3 : 4)
                  .f(r.cab("BAIRRO"), a ? 25 : 33)
                  .b(a ? 8 : 5)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(4)
                  .b(14),
              2);
    j.escreve(L().f(r.cab("MUNICIPIO"), a ? 38 : 48)
                  .b(a ? 14 : 3)
                  .f(r.cab("FONEFAX"), a ? 16 : 34)
                  .b(a ? 8 : 3)
                  .f(r.cab("UF"), 3)
                  .b(15)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6)
                  .b(14),
              a ? 2 : 3);
    // This form has no installment grid, only the payment condition, written when QTDE_PARC at
    // index 0 is above 0; otherwise an empty line keeps the page the same height.
    if (numZero(r, 0, QStringLiteral("QTDE_PARC")) > 0)
        j.escreve(L().b(a ? 58 : 78).t("COND. PAGTO: ").f(r.cab("DC_CND_PAG"), 38), 1);
    else
        j.escreve(QString(), 1);
    j.escreve(QString(), a ? 2 : 3);
    j.escreve(L().f(r.cab("ENDERECO_COB"), 154).b(10), a ? 4 : 5);
    Legais leg;
    // Corrections of 2 and 1 give the item area QT_MAX_IT plus two or plus one lines.
    produtos(j, r, leg, false, a ? 2 : 1, [&](int i) {
        if (a)
            return L()
                .b(4)
                .f(item(r, i, "DESCRICAO"), 60)
                .b(10)
                .f(origem(r, i), 6)
                .b(2)
                .f(item(r, i, "UNIDADE"), 3)
                .b(1)
                .n(quantidade(r, i), 8)
                .b(1)
                .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 11)
                .b(1)
                .n(valorItem(r, i), 18)
                .b(2)
                .n(taxa(r, i, "ICMS"), 4, false);
        L l;
        l.b(7)
            .f(item(r, i, "DESCRICAO"), 48)
            .b(1)
            .f(item(r, i, "CL_FISCAL"), 10)
            .b(6)
            .f(origem(r, i), 6)
            .b(2)
            .f(item(r, i, "UNIDADE"), 3)
            .b(1)
            .n(quantidade(r, i), 8)
            .b(1)
            .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 16)
            .b(7)
            .n(valorItem(r, i), 18)
            .b(5)
            .n(taxa(r, i, "ICMS"), 4, false)
            .b(1);
        // When the IPI rate reads as 0 both IPI columns are left empty: the 5 and 8 add up to the
        // 4 + 1 + 8 of the other branch.
        if (numZero(r, i, QStringLiteral("AQ_IPI")) == 0)
            l.b(5).b(8);
        else
            l.n(taxa(r, i, "AQ_IPI"), 4, false).b(1).n(mascaraItem(r, i, "VL_IPI", "####0.00"), 8);
        return l;
    });
    const std::array<int, 5> antes =
        a ? std::array<int, 5>{0, 3, 5, 3, 3} : std::array<int, 5>{0, 1, 3, 3, 3};
    const std::array<int, 5> w =
        a ? std::array<int, 5>{18, 18, 24, 24, 24} : std::array<int, 5>{26, 28, 30, 30, 30};
    totais(j, r, antes, w, 0, 3, false);
    totais(j, r, antes, w, 0, 4, true);
    linhaTrp(j, r,
             {{0, "DC_TRP", a ? 55 : 70},
              {16, "IC_RESP_FRT", 2},
              {a ? 5 : 6, "CD_PLC_VEI_TRP", a ? 14 : 20},
              {a ? 7 : 4, "UF_PLACA_TRP", 2},
              {7, "NR_CGC_CPL_TRP", 27}},
             2, a ? 1 : 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", a ? 55 : 70},
              {4, "NM_MUN_TRP", a ? 35 : 42},
              {a ? 4 : 2, "SG_UF_TRP", 4},
              {5, "CD_ICR_EST_TRP", 27}},
             2, 2);
    volumes(j, r, a ? std::array<int, 6>{0, 5, 3, 3, 4, 3} : std::array<int, 6>{0, 3, 3, 3, 3, 3},
            a ? std::array<int, 6>{5, 20, 21, 21, 20, 20} : std::array<int, 6>{10, 24, 30, 28, 26, 26}, 0, 3);
    referenciasEmDuasLinhas(j, r, nf);
    const QString legal = leg.junta(r.cab("DC_OBS"), true);
    // The first body gives its third slice one end, then five empty ends and the number with no
    // line end; the second gives the third slice six ends and the number one.
    if (a) {
        pedacos(j, legal, 0, 90, {1, 1, 1});
        j.escreve(QString(), 5);
        j.escreve(L().b(120).t(nf6(nf)), 0);
    } else {
        pedacos(j, legal, 0, 90, {1, 1, 6});
        j.escreve(L().b(140).t(nf6(nf)), 1);
    }
    return j.bytes;
}

// ---- Companies 1361 and 141 ------------------------------------------------------------

// The discount in percent of the item amount as printed and read back; 0 without an amount.
QString desconto(const Resposta& r, int i) {
    // The percentage is taken from the amount as printed, rounded as printed, not from the raw
    // product.
    const QString impresso = valorItem(r, i);
    // The mask's points are removed and the comma is read as decimal separator; a text that does
    // not parse counts as 0.
    const Num valor = leNumero(QString(impresso).remove(u'.'), u',').value_or(0);
    // Example: unit value 200, quantity 1 and VL_DSC 10 give an amount of 200 and 5 percent;
    // VL_DSC 1000 on an amount of 3 gives 33333.33. An amount of 0 or below gives 0 without
    // dividing.
    const Num pct = valor > 0 ? numZero(r, i, QStringLiteral("VL_DSC")) * 100 * kUm / valor : 0;
    return mascara(pct, QStringLiteral("####0.00"));
}

QByteArray emp1361(const Resposta& r, const QString& nf) {
    Trabalho j;
    // Mark and number share the first line: 102 + 20 and 88 + 34 both give 122, so the number's
    // spacing is the same whichever mark is drawn.
    j.escreve(L().b(entrada(r) ? 102 : 88).t("X").b(entrada(r) ? 20 : 34).t(nf6(nf)), 1);
    j.escreve(QString(), 5);
    j.escreve(L().f(r.cab("NatOper"), 38).b(4).n(cfop(r), 8, false).b(4), 1);
    j.escreve(QString(), 2);
    j.escreve(L().f(r.cab("RAZAO"), 82).b(5).f(documento(r), 28).b(6).f(r.cab("DT_EMS_NF"), 14).b(2), 1);
    j.escreve(QString(), 1);
    j.escreve(L().f(r.cab("ENDERECO"), 74)
                  .b(3)
                  .f(r.cab("BAIRRO"), 21)
                  .b(5)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(6)
                  .f(QString(), 14)
                  .b(2),
              1);
    j.escreve(QString(), 1);
    j.escreve(L().f(r.cab("MUNICIPIO"), 53)
                  .b(4)
                  .f(r.cab("FONEFAX"), 18)
                  .b(4)
                  .f(r.cab("UF"), 3)
                  .b(5)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6)
                  .f(QString(), 14)
                  .b(2),
              3);
    // Grid with indent 21 and no common spacing between installments, since each entry carries its
    // own; the closing ends 5, 4, 3, 2 give five line ends for counts 1 to 9, while semParcelas
    // and acima are 6.
    grade(j, r,
          {21, 0,
           [&](L& l, int i) {
               static const int antes[] = {0, 7, 7}, larguras[] = {17, 18, 20}, entre[] = {5, 6, 4};
               // k is the position within the row of three: installment 5 gives k = 1, so a
               // spacing of 7, a value width of 18 and 6 before the due date.
               const int k = (i - 1) % 3;
               l.b(antes[k])
                   .n(parcelaValor(r, i), larguras[k])
                   .b(entre[k])
                   .f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10);
           },
           [](int q) -> std::optional<int> { return q <= 2   ? 5
                                                    : q <= 5 ? 4
                                                    : q <= 8 ? 3
                                                             : 2; }, 6, 6});
    Legais leg;
    // Every row is written as a product row, each with its discount column from desconto.
    produtos(j, r, leg, true, 0, [&](int i) {
        return L()
            .f(item(r, i, "CD_PRO"), 7)
            .b(3)
            .f(item(r, i, "DESCRICAO"), 46)
            .b(2)
            .f(item(r, i, "POS_NF"), 2)
            .b(2)
            .f(origem(r, i), 3)
            .b(2)
            .f(item(r, i, "UNIDADE"), 5)
            .b(4)
            .n(quantidade(r, i), 7)
            .b(4)
            .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 9)
            .b(3)
            .n(valorItem(r, i), 17)
            .b(2)
            .n(desconto(r, i), 5)
            .n(mascaraItem(r, i, "ICMS", "####0.00"), 5, false)
            .n(mascaraItem(r, i, "AQ_IPI", "####0.00"), 5, false)
            .f(QString(), 5);
    });
    j.escreve(QString(), 2);
    totais(j, r, {0, 5, 5, 5, 5}, {24, 23, 22, 22, 24}, 2, 2, false);
    totais(j, r, {0, 5, 5, 5, 5}, {24, 23, 22, 22, 24}, 2, 3, true);
    linhaTrp(j, r,
             {{0, "DC_TRP", 59},
              {18, "IC_RESP_FRT", 2},
              {5, "CD_PLC_VEI_TRP", 13},
              {4, "UF_PLACA_TRP", 2},
              {5, "NR_CGC_CPL_TRP", 27}},
             2, 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 59}, {4, "NM_MUN_TRP", 34}, {4, "SG_UF_TRP", 2}, {5, "CD_ICR_EST_TRP", 27}}, 2,
             2);
    volumes(j, r, {0, 4, 5, 5, 5, 4}, {17, 17, 15, 21, 22, 20}, 2, 3);
    // The references take four lines of their own, at indent 14 and width 48.
    j.escreve(L().b(14).f("FATURA..: " + nf6(nf), 48), 1);
    j.escreve(L().b(14).f("N/PEDIDO: " + pedido(r), 48), 1);
    j.escreve(L().b(14).f("S/PEDIDO: " + r.cab("NR_PED_CLI"), 48), 1);
    j.escreve(L().b(14).f("VENDEDOR: " + r.cab("VENDEDOR"), 48), 1);
    // Three slices of 62 with the label, the last followed by four ends.
    pedacos(j, leg.junta(r.cab("DC_OBS"), true), 0, 62, {1, 1, 4});
    j.escreve(L().b(121).t(nf6(nf)), 8);
    return j.bytes;
}

// ---- Companies 1581 and 2801 -----------------------------------------------------------

// The quantity rounded to 3 decimals, written with a point, a blank before it unless negative.
QString quantidadeTexto(const Resposta& r, int i) {
    // Example: 0.5 is masked to three decimals, loses its trailing zeros and then its point to
    // give "0.5", and gets a leading blank; 1000 stays "1000", as the loop stops at the point
    // before reaching the integer zeros.
    const QString m = mascara(numPonto(r, i, QStringLiteral("QTDE")), QStringLiteral("0.000"));
    // The mask's comma becomes the point this form prints.
    QString t = QString(m).replace(u',', u'.');
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    // A negative quantity that rounds to zero leaves "-0" here; it is printed as a plain 0 with
    // the leading blank.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t.startsWith(u'-') ? t : u' ' + t;
}

// larga draws the wide form of 2801 with the same steps; false draws 1581.
QByteArray emp1581(const Resposta& r, const QString& nf, bool larga) {
    // The person type only changes the spacing on the wide form: 7 before the date for a person, 3
    // for a company.
    const bool cpf = r.cab("IC_TIP_PES") == QLatin1String("F");
    Trabalho j;
    j.escreve(L().b(larga ? 154 : 120).t(nf6(nf)), larga ? 1 : 2);
    j.escreve(L().b(larga ? (entrada(r) ? 126 : 109) : (entrada(r) ? 107 : 94)).t("X"), 5);
    j.escreve(
        L().f(r.cab("NatOper"), larga ? 36 : 38).b(larga ? 3 : 0).n(cfop(r), larga ? 12 : 8, false),
        3);
    j.escreve(L().f(r.cab("RAZAO"), larga ? 100 : 82)
                  .b(larga ? 13 : 5)
                  .f(documento(r), 28)
                  .b(larga ? (cpf ? 7 : 3) : 5)
                  .f(r.cab("DT_EMS_NF"), 10),
              2);
    j.escreve(L().f(r.cab("ENDERECO"), larga ? 88 : 70)
                  .b(larga ? 3 : 0)
                  .f(r.cab("BAIRRO"), larga ? 24 : 21)
                  .b(larga ? 4 : 10)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(larga ? 6 : 7),
              2);
    j.escreve(L().f(r.cab("MUNICIPIO"), larga ? 68 : 49)
                  .b(larga ? 3 : 4)
                  .f(r.cab("FONEFAX"), larga ? 22 : 18)
                  .b(larga ? 1 : 5)
                  .f(r.cab("UF"), larga ? 4 : 3)
                  .b(larga ? 15 : 5)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6),
              4);
    Legais leg;
    produtos(j, r, leg, false, 0, [&](int i) {
        if (!larga)
            return L()
                .b(4)
                .f(item(r, i, "CD_PRO"), 7)
                .b(5)
                .f(item(r, i, "DESCRICAO"), 66)
                .b(2)
                .f(origem(r, i), 3)
                .b(3)
                .f(item(r, i, "UNIDADE"), 3)
                .b(1)
                .n(quantidadeTexto(r, i), 7, false)
                .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 9)
                .b(1)
                .n(valorItem(r, i), 17)
                .b(3)
                .n(taxa(r, i, "ICMS"), 2, false);
        return L()
            .f(item(r, i, "CD_PRO"), 7)
            .b(4)
            .f(item(r, i, "DESCRICAO"), 92)
            .b(3)
            .f(origem(r, i), 4)
            .b(2)
            .f(item(r, i, "UNIDADE"), 8)
            .b(1)
            .n(quantidadeTexto(r, i), 8, false)
            .b(2)
            .n(mascaraItem(r, i, "VALOR_UN", "####0.00"), 13)
            .b(1)
            .n(valorItem(r, i), 13)
            .b(2)
            .n(taxa(r, i, "ICMS"), 2, false);
    });
    j.escreve(QString(), larga ? 2 : 3);
    const std::array<int, 5> antes =
        larga ? std::array<int, 5>{0, 2, 2, 2, 2} : std::array<int, 5>{0, 5, 5, 5, 5};
    const std::array<int, 5> w =
        larga ? std::array<int, 5>{26, 26, 38, 30, 34} : std::array<int, 5>{20, 23, 22, 22, 22};
    totais(j, r, antes, w, 0, 2, false);
    totais(j, r, antes, w, 0, 3, true);
    linhaTrp(j, r,
             {{0, "DC_TRP", larga ? 70 : 59},
              {larga ? 24 : 16, "IC_RESP_FRT", 2},
              {5, "CD_PLC_VEI_TRP", larga ? 18 : 13},
              {2, "UF_PLACA_TRP", 2},
              {4, "NR_CGC_CPL_TRP", 27}},
             0, 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", larga ? 70 : 60},
              {larga ? 2 : 4, "NM_MUN_TRP", larga ? 46 : 32},
              {larga ? 3 : 1, "SG_UF_TRP", 2},
              {larga ? 6 : 2, "CD_ICR_EST_TRP", larga ? 36 : 20}},
             0, 2);
    volumes(j, r, larga ? std::array<int, 6>{0, 3, 2, 2, 2, 2} : std::array<int, 6>{0, 6, 5, 5, 5, 3},
            larga ? std::array<int, 6>{18, 30, 20, 28, 27, 28} : std::array<int, 6>{17, 17, 15, 21, 18, 20},
            larga ? 0 : 2, 3);
    j.escreve(L().f("FAT: " + nf6(nf), 15)
                  .t(", ")
                  .f("N/PED: " + pedido(r), 20)
                  .t(", ")
                  .f("S/PED: " + r.cab("NR_PED_CLI"), 20)
                  .t(", ")
                  .f("VEND: " + r.cab("VENDEDOR"), 30),
              1);
    j.escreve(L().f("COND.PAGTO: " + r.cab("DC_CND_PAG"), 70), 1);
    // Here the grid comes after the references and the payment condition; each installment is
    // labelled " i)", limite is 6, semParcelas and acima are 2, and the closing ends 2, 1 and none
    // keep the block at two line ends (0 + 2, 1 + 1, 2 + 0).
    grade(j, r,
          {0, 0,
           [&](L& l, int i) {
               l.t(QStringLiteral(" %1)").arg(i))
                   .f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10)
                   .n(parcelaValor(r, i), 9);
           },
           [](int q) -> std::optional<int> {
               if (q <= 2) return 2;
               if (q <= 5) return 1;
               return std::nullopt;
           },
           2, 2, 6});
    // Four slices of 62 with the label; the last gets 3 ends on the wide form and 4 on the narrow
    // one.
    pedacos(j, leg.junta(r.cab("DC_OBS"), true), 0, 62, {1, 1, 1, larga ? 3 : 4});
    j.escreve(L().b(larga ? 132 : 122).t(nf6(nf)), larga ? 4 : 5);
    return j.bytes;
}

// ---- The documents ---------------------------------------------------------------------

struct Caso {
    std::string nome;
    NfDocumentBuilder doc;
    QString nf;
};

// The layout's own fixtures come first, then the harder documents below, all drawn the same way by
// both sides.
std::vector<Caso> casos(const LayoutReferencia& layout) {
    std::vector<Caso> v;
    for (FixtureReferencia& f : fixturesReferencia(layout))
        v.push_back({f.nome, f.doc, f.nf});
    // A layout without a limit of its own is tested against 9, the Grade default.
    const int limite = layout.limiteParcelas > 0 ? layout.limiteParcelas : 9;
    // Products, services and a row of neither kind, every installment count 0 to limit + 1.
    for (int q = 0; q <= limite + 1; ++q) {
        NfDocumentBuilder d;
        d.parametro("QT_MAX_IT_NF_SRV", "6")
            .item()
            .item(servico("S1", "100", "5", "ISS A"))
            .item({{"IC_TP_CAD", "X"}})
            .item(servico("S2", "200.5", "10.03", ""))
            .parcelas(q);
        v.push_back({"parcelas-" + std::to_string(q), d, QStringLiteral("77")});
    }
    // Service rows beyond the area, one on each summary line; a person's CPF, an entrada.
    NfDocumentBuilder muitos;
    // QT_MAX_IT of 3, a person's CPF, entrada "E" and an own order of "00", which pedido prints
    // blank.
    muitos.parametro("QT_MAX_IT_NF_SRV", "6").parametro("QT_MAX_IT", "3").cabecalho("IC_TIP_PES", "F");
    muitos.cabecalho("Ent_Sai", "E").cabecalho("CGC_CPF", "191").cabecalho("ID_VND_DIR", "00");
    // Eight services on an area of six: rows 1 to 6 carry TEXTO 1, 2 and 0 twice each (k % 3), so
    // coleta keeps three of them; rows 7 and 8 get no line, so TEXTO 7 and TEXTO 8 never reach the
    // list.
    for (int k = 1; k <= 8; ++k)
        muitos.item(servico(QStringLiteral("SV%1").arg(k), QStringLiteral("%1.25").arg(k * 100),
                            QStringLiteral("%1.5").arg(k),
                            QStringLiteral("TEXTO %1").arg(k > 6 ? k : k % 3)));
    muitos.itens(5).parcelas(9);
    v.push_back({"servicos-acima", muitos, QStringLiteral("9")});
    // Wide numbers and rates, quantities that round, texts with control characters, no service
    // area at all, a lower-case mark.
    NfDocumentBuilder largo;
    // Without QT_MAX_IT_NF_SRV the services area is skipped; the mark comes in lower case.
    largo.cabecalho("Ent_Sai", "e")
        .cabecalho("RAZAO", QStringLiteral("NOME\tCOM\rCODIGOS"))
        .cabecalho("CEP", "1310100")
        .cabecalho("NR_CGC_CPL_TRP", "191")
        .cabecalho("QT_ESP", "123456.5")
        .cabecalho("ID_VND_DIR", "ABC")
        .parametro("QT_MAX_IT", "4")
        .item({{"ICMS", "7.5"}, {"AQ_IPI", "12.75"}, {"QTDE", "2.0005"}, {"VALOR_UN", "123456.78"}})
        .item({{"ICMS", "125.25"}, {"AQ_IPI", "0.00"}, {"QTDE", "1000"}, {"VL_IPI", "123456.5"}})
        .item({{"AQ_IPI", "abc"}, {"QTDE", "abc"}, {"DC_TXT_LEG_NF", QString(90, u'L')}})
        .item({{"AQ_IPI", "0.001"}, {"QTDE", "-1.0005"}})
        .item(servico("S9", "99999999.99", "123456.5", "S"))
        .item({{"VALOR_UN", "200"}, {"QTDE", "1"}, {"VL_DSC", "10"}})
        .item({{"VALOR_UN", "3"}, {"QTDE", "1"}, {"VL_DSC", "1000"}})
        .item({{"VALOR_UN", "0.07"}, {"QTDE", "3"}, {"VL_DSC", "0.1"}})
        .item({{"QTDE", "0.5"}, {"VL_DSC", "-2"}})
        .total("VALOR_TOT_NF", "1234567890.5")
        .total("VALOR_TOTAL_DESC", "12.345")
        .parcelas(2)
        .cabecalho("VL_PRN_DOC1", "123456789.5");
    v.push_back({"largo", largo, QStringLiteral("1234567")});
    // Only services, an area of four lines and no observation.
    NfDocumentBuilder soServicos;
    // Four services fill the four-line area exactly, and the empty DC_OBS leaves no observation
    // for junta to append.
    soServicos.parametro("QT_MAX_IT_NF_SRV", "4").cabecalho("DC_OBS", "").parcelas(1);
    for (int k = 1; k <= 4; ++k)
        soServicos.item(servico(QStringLiteral("T%1").arg(k), "10", "0.5", QString()));
    v.push_back({"so-servicos", soServicos, QStringLiteral("3")});
    // Installment counts below zero and absent, a product kind in lower case, rows without
    // legal texts but with an observation, an empty own order and a long payment text.
    NfDocumentBuilder negativo;
    // A QTDE_PARC of -2 is not above 0, so 2421 writes its empty line in place of the payment
    // condition; the "p" row is neither a product nor a service.
    negativo.cabecalho("QTDE_PARC", "-2")
        .cabecalho("ID_VND_DIR", "")
        .cabecalho("DC_CND_PAG", QString(80, u'C'))
        .item({{"IC_TP_CAD", "p"}, {"DC_TXT_LEG_NF", "MINUSCULO"}})
        .item({{"DC_TXT_LEG_NF", ""}})
        .item({{"DC_TXT_LEG_NF", ""}});
    v.push_back({"parcelas-negativas", negativo, QStringLiteral("100")});
    NfDocumentBuilder semParcelas;
    // semCampo leaves QTDE_PARC out entirely, to be read as absent.
    semParcelas.semCampo("QTDE_PARC").itens(1).item({{"DC_TXT_LEG_NF", "A"}}).item({{"DC_TXT_LEG_NF", ""}});
    v.push_back({"sem-QTDE_PARC", semParcelas, QStringLiteral("101")});
    // Amounts on the rounding boundary, negative ones, one that rounds to a wider text.
    NfDocumentBuilder arredonda;
    arredonda.itens(2)
        .total("VALOR_BASE_ICMS", "0.005")
        .total("VALOR_ICMS", "-0.005")
        .total("VALOR_FRETE", "-0.004")
        .total("VALOR_SEGURO", "999999999999.995")
        .total("VALOR_TOTAL", "10")
        .total("VALOR_TOTAL_DESC", "12.345")
        .cabecalho("PESO_BRU", "0.0005")
        .cabecalho("QT_ESP", "-1234.5")
        .parcelas(4)
        .cabecalho("VL_PRN_DOC2", "0.125")
        .cabecalho("VL_PRN_DOC3", "-7.005")
        .item({{"VALOR_UN", "0.005"},
               {"QTDE", "1"},
               {"ICMS", "-3"},
               {"AQ_IPI", "99999.999"},
               {"VL_IPI", "-0.015"}});
    v.push_back({"arredonda", arredonda, QStringLiteral("999999")});
    // A services area and product rows, but no service row.
    NfDocumentBuilder semServico;
    // An area of six with no service row: algum stays false and the summary texts stay empty.
    semServico.parametro("QT_MAX_IT_NF_SRV", "6").itens(2).parcelas(4);
    v.push_back({"sem-servico", semServico, QStringLiteral("45")});
    return v;
}

struct Forma {
    const char* nome; // as in the fixture table
    // Must equal the first job's bytes exactly.
    QByteArray configuracao;
    // Both jobs' names are compared with this text, an empty one included.
    const char* documento; // both jobs' name ("": none)
    // Builds the expected bytes of the second job from the reply as read by Resposta.
    std::function<QByteArray(const Resposta&, const QString&)> desenha;
};

// gtest prints the parameter by its name in failure messages.
void PrintTo(const Forma& f, std::ostream* os) {
    *os << f.nome;
}

class NfReferenciaIndependente : public ::testing::TestWithParam<Forma> {};

TEST_P(NfReferenciaIndependente, TheLayoutSendsWhatItsFormAsks) {
    const Forma f = GetParam();
    const auto& todos = layoutsReferencia();
    // The form is matched to its layout by name; the assert stops the test when layoutsReferencia
    // has no such entry.
    const auto layout = std::find_if(todos.begin(), todos.end(), [&](const LayoutReferencia& l) {
        return QLatin1String(l.nome) == QLatin1String(f.nome);
    });
    ASSERT_NE(layout, todos.end());
    for (const Caso& c : casos(*layout)) {
        const ReplyDocument reply = c.doc.documento();
        const std::vector<PrintJob> jobs =
            layout->layout(*DocumentoNF::de(reply), c.nf, layout->empresa, layout->estabelecimento);
        // The assert stops at the first case giving other than two jobs, so front() and back()
        // below are valid.
        ASSERT_EQ(jobs.size(), 2u) << c.nome;
        EXPECT_EQ(jobs.front().bytes, f.configuracao) << c.nome;
        EXPECT_EQ(jobs.front().documentName, QLatin1String(f.documento)) << c.nome;
        EXPECT_EQ(jobs.back().documentName, QLatin1String(f.documento)) << c.nome;
        // The expected bytes come from the XML read by Resposta, apart from the DocumentoNF the
        // layout reads.
        const Resposta r(c.doc.xml());
        const QByteArray esperado = f.desenha(r, c.nf);
        // On failure the case name and diferenca's report of where the bytes part go into the
        // message.
        EXPECT_TRUE(jobs.back().bytes == esperado) << c.nome << "\n"
                                                   << diferenca(esperado, jobs.back().bytes);
    }
}

// Each name must match an entry of layoutsReferencia and becomes the test name; Emp2801 and
// Etb3381 reuse the 1581 and 3341 drawings with their flags set.
const Forma kFormas[] = {
    {"Emp1361", " \x0F", "", &emp1361},
    {"Emp1581", " \x0F", "", [](const Resposta& r, const QString& nf) { return emp1581(r, nf, false); }},
    {"Emp2801", " \x0F\x1BM", "", [](const Resposta& r, const QString& nf) { return emp1581(r, nf, true); }},
    {"Etb3341", " \x0F", "", [](const Resposta& r, const QString& nf) { return etb3341(r, nf, false); }},
    {"Etb3381", " \x0F", "", [](const Resposta& r, const QString& nf) { return etb3341(r, nf, true); }},
    {"Emp2041", " \x0F", "", &emp2041},
    {"Emp2321", " \x0F\x1B\x1BG", "", &emp2321},
    {"Emp2421A", " \x0F\x1B\x1BG", "Nota Fiscal",
     [](const Resposta& r, const QString& nf) { return emp2421(r, nf, true); }},
    {"Emp2421B", " \x0F\x1B\x1BM", "Nota Fiscal",
     [](const Resposta& r, const QString& nf) { return emp2421(r, nf, false); }},
};

// The generated test names are the forms' names, which gtest needs unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formas, NfReferenciaIndependente, ::testing::ValuesIn(kFormas),
                         [](const ::testing::TestParamInfo<Forma>& info) {
                             return std::string(info.param.nome);
                         });

} // namespace
