// A second rendering of every limited layout, written line by line from its form's page
// table, with its own reading of the reply, its own masks and its own line writer, compared
// byte for byte with what the layouts send over the golden documents and a few more.
#include "nf_layouts/LayoutsLimitados.h"
#include "printing/Extenso.h"

#include "nf_layouts/LeituraIndependente.h"
#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;
using namespace zalt::testing::independente;

namespace {

// Items printed: positions up to the limit (none: every row) whose IC_TP_CAD is exactly "P";
// their distinct legal texts in order.
struct Itens {
    // Reply indices of the rows to print, in reply order.
    std::vector<int> impressos;
    // Each distinct DC_TXT_LEG_NF of the printed rows, first occurrence first, an empty text
    // included.
    QStringList textos;
};
Itens itensImpressos(const Resposta& r, bool comLimite) {
    Itens it;
    // The limit comes from QT_MAX_IT, divided by kUm and truncated to int. With comLimite false it
    // is read but ignored, so every product row is taken.
    const int limite = static_cast<int>(numZero(r, 2, QStringLiteral("QT_MAX_IT")) / kUm);
    int posicao = 0;
    for (const int i : r.itens()) {
        // The position advances before the type test, so a service or untyped row still uses up
        // one of the form's positions.
        ++posicao;
        if (comLimite && posicao > limite) continue;
        // Only an exact "P" prints; "p", "S" and an empty type are all skipped.
        if (r.txt(i, QStringLiteral("IC_TP_CAD")) != QLatin1String("P")) continue;
        it.impressos.push_back(i);
        const QString t = r.txt(i, QStringLiteral("DC_TXT_LEG_NF"));
        // contains keeps only the first of equal texts and compares case-sensitively, so "A" and
        // "a" are both listed.
        if (!it.textos.contains(t)) it.textos.append(t);
    }
    return it;
}
QString juntaComBrancos(const QStringList& l) {
    QString j;
    for (const QString& e : l) {
        if (!j.isEmpty()) j += QStringLiteral(" \\\\ ");
        j = u' ' + j + e;
    }
    return j;
}
bool mesmoGrupo(const QString& a, const QString& b) {
    // An empty group counts as 0. Points become commas before leNumero reads with a comma decimal
    // mark, so "2.0" reads as 2.
    const auto na = a.isEmpty() ? std::optional<Num>(0) : leNumero(QString(a).replace(u'.', u','), u',');
    const auto nb = b.isEmpty() ? std::optional<Num>(0) : leNumero(QString(b).replace(u'.', u','), u',');
    // Numbers are compared only when both sides read as numbers; otherwise the raw texts must
    // match exactly.
    return na && nb ? *na == *nb : a == b;
}

// ---- Company 821 ---------------------------------------------------------------------------

QByteArray emp821(const Resposta& r, const QString& nf) {
    // Company 821's page, written top to bottom into one Trabalho. escreve's count is the number
    // of line ends after its text, and 0 keeps the next write on the same line.
    Trabalho j;
    j.escreve(QString(), 2);
    // An entrada changes the counts around the X from 108 and 40 to 120 and 28. 120 + 1 + 28 and
    // 108 + 1 + 40 both come to 149, so the NF number keeps its column.
    j.escreve(L().b(entrada(r) ? 120 : 108).t("X").b(entrada(r) ? 28 : 40).t(nf6(nf)), 1);
    j.escreve(QString(), 5);
    j.escreve(L().f(r.cab("NatOper"), 50).b(2).n(cfop(r), 8, false).b(4), 1);
    j.escreve(QString(), 2);
    j.escreve(L().f(r.cab("RAZAO"), 100).b(1).f(documento(r), 28).b(12).f(r.cab("DT_EMS_NF"), 14).b(2), 2);
    j.escreve(L().f(r.cab("ENDERECO"), 90).b(1).f(r.cab("BAIRRO"), 35).f(cepDe(r.cab("CEP")), 12).b(6).b(16),
              1);
    j.escreve(L().f(r.cab("MUNICIPIO"), 74)
                  .b(2)
                  .f(r.cab("FONEFAX"), 16)
                  .b(1)
                  .f(r.cab("UF"), 3)
                  .b(10)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6)
                  .b(16),
              2);

    // The installment block takes five line ends in every branch: 5 with none, 1 + 4 for the
    // message above four, 5 for a single entry, and 1 + 4 for two to four entries.
    const int q = quantidadeParcelas(r);
    const auto parcela = [&](L& l, int i) {
        l.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10)
            .b(15)
            .f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10)
            .b(10)
            .n(parcelaValor(r, i), 10);
        // The second entry ends the first row, so it alone gets no trailing b(20).
        if (i != 2) l.b(20);
    };
    if (q <= 0) {
        j.escreve(QString(), 5);
    } else if (q > 4) {
        j.escreve(QString(), 1);
        j.escreve(L().b(16).t("Numero de Parcelas maior do que 4"), 4);
    } else {
        L l1;
        l1.b(24);
        parcela(l1, 1);
        if (q == 1) {
            j.escreve(l1, 5);
        } else {
            parcela(l1, 2);
            j.escreve(l1, 1);
            L l2;
            // QTDE_PARC 2 still writes l2, empty, so the block's second row and its count of 4
            // remain.
            if (q >= 3) {
                l2.b(24);
                parcela(l2, 3);
            }
            if (q == 4) parcela(l2, 4);
            j.escreve(l2, 4);
        }
    }

    const Itens it = itensImpressos(r, true);
    QString legenda;
    // The previous group starts as "0", so a first row whose group is 0 or empty adds no legend
    // entry.
    QString anterior = QStringLiteral("0");
    for (const int i : it.impressos) {
        const QString grupo = r.txt(i, "GF_AGRUP");
        if (!grupo.isEmpty() && !mesmoGrupo(grupo, anterior))
            legenda += u' ' + grupo + QStringLiteral(") ") + r.txt(i, "ID_CLA_FIS") + u' ';
        // An empty group adds nothing but still becomes the previous group, where mesmoGrupo reads
        // it as 0.
        anterior = grupo;
        L l;
        l.f(r.txt(i, "CD_PRO"), 10).b(3).f(r.txt(i, "DESCRICAO"), 55).b(8).f(r.txt(i, "CFOP_ITEM"), 4).b(4);
        l.f(grupo, 4).b(1).f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(1).f(r.txt(i, "UNIDADE"), 6);
        // QTDE goes through numPonto and a three-decimal mask here, while some other forms print
        // it as read.
        l.n(mascara(numPonto(r, i, "QTDE"), "##0.000"), 7, false).b(1);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "##,##0.00"), 13);
        // The amount is VALOR_UN times QTDE, computed and masked here rather than read from the
        // reply.
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 19).b(4);
        l.n(mascara(numZero(r, i, "ICMS"), "####0"), 2).b(2);
        // chopped(4) drops the last four characters of the three-decimal mask, leaving the whole
        // part: 7.5 gives "7", and 0.9996 rounds to 1 before the cut.
        const QString taxa = mascara(numZero(r, i, "AQ_IPI"), "####0.000").chopped(4);
        // A rate that shows as 0 or -0, or that does not read as a number, takes the branch
        // without rate and without VL_IPI.
        if (leNumero(taxa, u',').value_or(0) == 0)
            l.b(4).b(3);
        else
            l.n(taxa, 2).b(2).n(mascara(numZero(r, i, "VL_IPI"), "####0.00"), 6);
        j.escreve(l, 1);
    }
    // Fill of limiteItens minus the rows printed, plus one. With 5 positions and 2 rows, four more
    // line ends close the item area.
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()) + 1);
    // The legend built in the loop above follows the fill on its own line.
    j.escreve(QStringLiteral("CL. FISCAL - ") + legenda, 1);
    j.escreve(QString(), 2);
    j.escreve(L().b(5)
                  .n(valor(r, "VALOR_BASE_ICMS"), 25)
                  .b(10)
                  .n(valor(r, "VALOR_ICMS"), 23)
                  .b(7)
                  .n(valor(r, "VALOR_BAS_ICMS_RTD"), 22)
                  .b(7)
                  .n(valor(r, "VALOR_ICMS_RTD"), 22)
                  .b(7)
                  .n(totalProdutos(r), 25)
                  .b(2),
              2);
    j.escreve(L().b(5)
                  .n(valor(r, "VALOR_FRETE"), 25)
                  .b(10)
                  .n(valor(r, "VALOR_SEGURO"), 23)
                  .b(7)
                  .n(valor(r, "VALOR_DES_ASC"), 22)
                  .b(7)
                  .n(valor(r, "VALOR_TOT_IPI"), 22)
                  .b(7)
                  .n(valor(r, "VALOR_TOT_NF"), 25)
                  .b(2),
              3);
    linhaTrp(j, r,
             {{0, "DC_TRP", 76},
              {22, "IC_RESP_FRT", 2},
              {8, "CD_PLC_VEI_TRP", 13},
              {6, "UF_PLACA_TRP", 2},
              {4, "NR_CGC_CPL_TRP", 22}},
             2, 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 65}, {18, "NM_MUN_TRP", 38}, {6, "SG_UF_TRP", 2}, {3, "CD_ICR_EST_TRP", 20}},
             2, 2);
    j.escreve(L().n(peso(r, "QT_ESP"), 13)
                  .b(5)
                  .f("VOLUME", 17)
                  .b(5)
                  .b(25)
                  .b(2)
                  .b(24)
                  .b(27)
                  .n(peso(r, "PESO_BRU"), 22)
                  .b(1)
                  .n(peso(r, "PESO_LIQ"), 12)
                  .b(2),
              2);
    // Legal texts of the printed rows, with their leading blanks, cut to 85 characters on one
    // line.
    j.escreve(juntaComBrancos(it.textos).left(85), 1);
    const QString obs = r.cab("DC_OBS");
    // An empty observation still takes its three line ends, so the block height does not depend on
    // DC_OBS.
    j.escreve(obs.isEmpty() ? QString() : L().f(obs, 85).s, 3);
    L ref;
    // Only present reference fields are written, so an absent one leaves no gap and the next field
    // moves left. This form also lists NR_PED_CLI.
    for (const char* c : {"ID_VND_DIR", "VENDEDOR", "NR_PED_CLI"})
        if (!r.cab(c).isEmpty()) ref.f(r.cab(c), 28).b(5);
    j.escreve(ref, 3);
    // The NF number closes the page, followed by four line ends.
    j.escreve(L().b(168).t(nf6(nf)), 4);
    return j.bytes;
}

// The fiscal-classification legend of the printed items.
QString legendaDe(const Resposta& r, const std::vector<int>& impressos) {
    QString legenda;
    // Same rules as the legend inside emp821: the previous group starts at "0" and follows every
    // row, empty groups included.
    QString anterior = QStringLiteral("0");
    for (const int i : impressos) {
        const QString grupo = r.txt(i, "GF_AGRUP");
        if (!grupo.isEmpty() && !mesmoGrupo(grupo, anterior))
            legenda += u' ' + grupo + QStringLiteral(") ") + r.txt(i, "ID_CLA_FIS") + u' ';
        anterior = grupo;
    }
    return legenda;
}
// The IPI pieces: the rate [2 R], its blanks, the value; both blank when the rate shows 0.
void ipi(L& l, const Resposta& r, int i, int semTaxa, int aposTaxa, int largura) {
    // Only the whole part of the rate survives, after rounding to three decimals. A rate reading
    // as 0 (including -0 or no number) takes semTaxa; otherwise aposTaxa separates the rate from
    // VL_IPI, masked to two decimals in largura places.
    const QString taxa = mascara(numZero(r, i, "AQ_IPI"), "####0.000").chopped(4);
    if (leNumero(taxa, u',').value_or(0) == 0)
        l.b(semTaxa).b(3);
    else
        l.n(taxa, 2).b(aposTaxa).n(mascara(numZero(r, i, "VL_IPI"), "####0.00"), largura);
}
// Text pieces of n characters, one line each; an empty text one empty line instead.
void pedacos(Trabalho& j, const QString& t, int n, int quantos, bool linhaFinal) {
    // An empty text writes no pieces, only quantos line ends plus one for linhaFinal, which is the
    // height of the filled case.
    if (t.isEmpty()) {
        j.escreve(QString(), quantos + (linhaFinal ? 1 : 0));
        return;
    }
    for (int k = 0; k < quantos; ++k)
        j.escreve(pedaco(t, 1 + n * k, n), 1);
    if (linhaFinal) j.escreve(QString(), 1);
}

// ---- Company 3301 --------------------------------------------------------------------------

QByteArray emp3301(const Resposta& r, const QString& nf) {
    // Company 3301's page has no installment block (its limiteParcelas in kFormas is 0), so no
    // installment branch appears between the header and the items.
    Trabalho j;
    j.escreve(QString(), 2);
    // 105 + 1 + 22 for an entrada and 89 + 1 + 37 otherwise both come to 128 before the NF number.
    if (entrada(r))
        j.escreve(L().b(105).t("X").b(22).t(nf6(nf)), 1);
    else
        j.escreve(L().b(89).t("X").b(37).t(nf6(nf)), 1);
    j.escreve(QString(), 5);
    j.escreve(L().f(r.cab("NatOper"), 48).b(1).n(cfop(r), 8, false).b(4), 1);
    j.escreve(QString(), 2);
    j.escreve(L().f(r.cab("RAZAO"), 87).b(3).f(documento(r), 28).b(4).f(r.cab("DT_EMS_NF"), 14), 2);
    j.escreve(L().f(r.cab("ENDERECO"), 64)
                  .b(1)
                  .f(r.cab("BAIRRO"), 35)
                  .b(1)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(6 + 14 + 6),
              1);
    j.escreve(L().f(r.cab("MUNICIPIO"), 50)
                  .b(12)
                  .f(r.cab("FONEFAX"), 16)
                  .b(6)
                  .f(r.cab("UF"), 3)
                  .b(10)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6 + 14 + 2),
              4);
    const Itens it = itensImpressos(r, true);
    for (const int i : it.impressos) {
        L l;
        l.f(r.txt(i, "CD_PRO"), 10).b(1).f(r.txt(i, "DESCRICAO"), 56).b(4).f(r.txt(i, "GF_AGRUP"), 4).b(1);
        l.f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(2).f(r.txt(i, "UNIDADE"), 4).b(1);
        // QTDE is printed as read in five places, unlike 821's masked quantity.
        l.n(r.txt(i, "QTDE"), 5, false).b(2);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "##,##0.00"), 12);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 13).b(2);
        l.n(mascara(numZero(r, i, "ICMS"), "####0"), 2).b(3);
        // IPI pieces with 4 in place of a zero rate, 1 after a rate and a value width of 7.
        ipi(l, r, i, 4, 1, 7);
        j.escreve(l, 1);
    }
    // The fill follows the same limit - printed + 1 rule as 821.
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()) + 1);
    j.escreve(QStringLiteral("CL. FISCAL - ") + legendaDe(r, it.impressos), 1);
    j.escreve(QString(), 2);
    const char* const impostos[] = {"VALOR_BASE_ICMS", "VALOR_ICMS", "VALOR_BAS_ICMS_RTD", "VALOR_ICMS_RTD"};
    const char* const despesas[] = {"VALOR_FRETE", "VALOR_SEGURO", "VALOR_DES_ASC", "VALOR_TOT_IPI",
                                    "VALOR_TOT_NF"};
    // Offsets of the five columns, shared by both total rows, all 21 wide. The first row's fifth
    // column is the products' total instead of a tax field.
    const int antes[] = {3, 3, 9, 7, 7};
    L t1, t2;
    for (int k = 0; k < 5; ++k) {
        t1.b(antes[k]).n(k < 4 ? valor(r, impostos[k]) : totalProdutos(r), 21);
        t2.b(antes[k]).n(valor(r, despesas[k]), 21);
    }
    j.escreve(t1, 2);
    j.escreve(t2, 3);
    linhaTrp(j, r,
             {{0, "DC_TRP", 72},
              {5, "IC_RESP_FRT", 2},
              {6, "CD_PLC_VEI_TRP", 13},
              {5, "UF_PLACA_TRP", 2},
              {5, "NR_CGC_CPL_TRP", 22}},
             2, 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 70}, {2, "NM_MUN_TRP", 30}, {1, "SG_UF_TRP", 2}, {5, "CD_ICR_EST_TRP", 20}}, 2,
             2);
    j.escreve(L().n(peso(r, "QT_ESP"), 13)
                  .b(5)
                  .f("VOLUME", 17)
                  .b(2 + 25 + 2 + 24 + 1)
                  .n(peso(r, "PESO_BRU"), 22)
                  .b(10)
                  .n(peso(r, "PESO_LIQ"), 12)
                  .b(2),
              3);
    // Legal texts cut to 58 characters; the observation below uses the same width and is followed
    // by seven line ends.
    j.escreve(juntaComBrancos(it.textos).left(58), 1);
    const QString obs = r.cab("DC_OBS");
    j.escreve(obs.isEmpty() ? QString() : L().f(obs, 58).s, 7);
    j.escreve(L().b(140).t(nf6(nf)), 4);
    return j.bytes;
}

// ---- Companies 3081 and 3681: the 160-column forms -----------------------------------------

void cabecalho160(Trabalho& j, const Resposta& r, const QString& nf, int lfNumero, int lfMarca) {
    // The header of the two 160-column forms. lfNumero and lfMarca are 2 and 1 for 3081 and 1 and
    // 2 for 3681, so both headers take three line ends before the empty lines that follow.
    j.escreve(L().b(140).t(nf6(nf)), lfNumero);
    j.escreve(L().b(entrada(r) ? 115 : 97).t("X"), lfMarca);
    j.escreve(QString(), 3);
    j.escreve(L().f(r.cab("NatOper"), 40).b(7).n(cfop(r), 7, false).b(2), 1);
    j.escreve(QString(), 2);
    j.escreve(L().f(r.cab("RAZAO"), 75).b(20).f(documento(r), 18).b(24).f(r.cab("DT_EMS_NF"), 14).b(2), 2);
    j.escreve(L().f(r.cab("ENDERECO"), 60)
                  .b(2)
                  .f(r.cab("COMPLEMENTO"), 18)
                  .b(2)
                  .f(r.cab("BAIRRO"), 28)
                  .b(8)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(10),
              2);
    j.escreve(L().f(r.cab("MUNICIPIO"), 40)
                  .b(20)
                  .f(r.cab("FONEFAX"), 20)
                  .b(6)
                  .f(r.cab("UF"), 3)
                  .b(8)
                  .f(r.cab("INSC_EST"), 30)
                  .b(6 + 14 + 2),
              2);
}

// aposTrp is the count in front of IC_RESP_FRT, antesVolumes the one in front of QT_ESP, and
// lfVolumes the line ends after the volumes line. 3081 passes 31, 11, 1 and 3681 passes 33, 10, 2.
void transportadora160(Trabalho& j, const Resposta& r, int aposTrp, int antesVolumes, int lfVolumes) {
    linhaTrp(j, r,
             {{0, "DC_TRP", 60},
              {aposTrp, "IC_RESP_FRT", 2},
              {6, "CD_PLC_VEI_TRP", 11},
              {8, "UF_PLACA_TRP", 2},
              {4, "NR_CGC_CPL_TRP", 18}},
             2, 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 60}, {15, "NM_MUN_TRP", 35}, {9, "SG_UF_TRP", 2}, {4, "CD_ICR_EST_TRP", 18}},
             2, 2);
    j.escreve(L().b(antesVolumes)
                  .n(peso(r, "QT_ESP"), 11)
                  .b(2)
                  .f("VOLUME", 11)
                  .b(16 + 8 + 14 + 24 + 23)
                  .n(peso(r, "PESO_BRU"), 16)
                  .b(14)
                  .n(peso(r, "PESO_LIQ"), 9)
                  .b(2),
              lfVolumes);
}

// The charges line (the products' total on its own line in 3681), the carrier and volumes.
void despesas160(Trabalho& j, const Resposta& r, const char* const (&campos)[5], int lf) {
    // Fixed offsets and widths of the five columns. campos chooses the fields, and the name
    // VALOR_TOTAL selects totalProdutos instead of a value read by valor.
    const int antes[] = {12, 19, 13, 15, 23};
    const int largura[] = {16, 10, 20, 16, 15};
    L l;
    for (int k = 0; k < 5; ++k)
        l.b(antes[k]).n(QLatin1String(campos[k]) == QLatin1String("VALOR_TOTAL") ? totalProdutos(r)
                                                                                 : valor(r, campos[k]),
                        largura[k]);
    j.escreve(l.b(2), lf);
}

// Company 3081's page: the 160-column header, up to four installments on two rows, the billing
// address, items, fill, delivery address, legend, two total rows, carrier and the two text blocks.
QByteArray emp3081(const Resposta& r, const QString& nf) {
    Trabalho j;
    cabecalho160(j, r, nf, 2, 1);
    j.escreve(QString(), 1);
    // The installment block takes three line ends in every branch: 3 with none, 3 for the message,
    // 3 for one entry, and 1 + 2 for two to four.
    const int q = quantidadeParcelas(r);
    const auto parcela = [&](L& l, int i) {
        l.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10).b(2).n(parcelaValor(r, i), 10).b(12);
        l.f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10).b(22);
    };
    if (q <= 0) {
        j.escreve(QString(), 3);
    } else if (q > 4) {
        j.escreve(L().b(16).t("Numero de Parcelas maior do que 4"), 3);
    } else {
        L l1;
        l1.b(16);
        parcela(l1, 1);
        if (q == 1) {
            j.escreve(l1, 3);
        } else {
            parcela(l1, 2);
            j.escreve(l1, 1);
            L l2;
            l2.b(16);
            // Entries 3 and 4 share the second row after its own indent; QTDE_PARC 2 writes that
            // row empty.
            for (int i = 3; i <= q; ++i)
                parcela(l2, i);
            j.escreve(l2, 2);
        }
    }
    j.escreve(L().f(r.cab("ENDERECO_COB"), 60)
                  .b(2)
                  .t("-")
                  .b(2)
                  .f(r.cab("COMPLEMENTO_COB"), 18)
                  .b(2)
                  .t("-")
                  .b(2)
                  .f(r.cab("BAIRRO_COB"), 20)
                  .b(2)
                  .t("-")
                  .b(2)
                  .f(r.cab("MUNICIPIO_COB"), 20)
                  .b(2)
                  .t("-")
                  .b(2)
                  .f(r.cab("UF_COB"), 2)
                  .b(2)
                  .t("-")
                  .b(1)
                  .f(cepDe(r.cab("CEP_COB")), 12)
                  .b(4),
              3);
    const Itens it = itensImpressos(r, true);
    for (const int i : it.impressos) {
        L l;
        l.f(r.txt(i, "CD_PRO"), 10).b(1).f(r.txt(i, "DESCRICAO"), 56).b(5).f(r.txt(i, "GF_AGRUP"), 4).b(2);
        l.f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(2).f(r.txt(i, "UNIDADE"), 4).b(2);
        l.n(r.txt(i, "QTDE"), 5, false).b(9);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "##,##0.00"), 12).b(8);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 13).b(2);
        l.n(mascara(numZero(r, i, "ICMS"), "####0"), 2).b(5);
        ipi(l, r, i, 6, 5, 6);
        j.escreve(l, 1);
    }
    // This line is written before the fill, whose count has no + 1, so the item area still totals
    // limit - printed + 1.
    j.escreve(QString(), 1);
    // A full area: the fill's blank alone, in front of the delivery address.
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()));
    j.escreve(L().t(QStringLiteral("ENDEREÇO DE ENTREGA - "))
                  .f(r.cab("ENDERECO_ETG"), 60)
                  .b(1)
                  .t("-")
                  .b(1)
                  .f(r.cab("COMPLEMENTO_ETG"), 18)
                  .b(1)
                  .t("-")
                  .b(1)
                  .f(r.cab("BAIRRO_ETG"), 18)
                  .b(1)
                  .t("-")
                  .b(1)
                  .f(r.cab("MUNICIPIO_ETG"), 10)
                  .b(1)
                  .t("-")
                  .b(1)
                  .f(r.cab("UF_ETG"), 2)
                  .b(1)
                  .t("-")
                  .b(1)
                  .f(cepDe(r.cab("CEP_ETG")), 12),
              1);
    // The legend takes two line ends here, and one more empty line follows before the totals.
    j.escreve(QStringLiteral("CL. FISCAL - ") + legendaDe(r, it.impressos), 2);
    j.escreve(QString(), 1);
    despesas160(j, r,
                {"VALOR_BASE_ICMS", "VALOR_ICMS", "VALOR_BAS_ICMS_RTD", "VALOR_ICMS_RTD", "VALOR_TOTAL"}, 1);
    despesas160(j, r, {"VALOR_FRETE", "VALOR_SEGURO", "VALOR_DES_ASC", "VALOR_TOT_IPI", "VALOR_TOT_NF"}, 2);
    // The carrier lines and volumes with 31 before IC_RESP_FRT, 11 before QT_ESP and one line end
    // after.
    transportadora160(j, r, 31, 11, 1);
    // Legal texts in three pieces of 44; the observation below takes three pieces plus a final
    // empty line.
    pedacos(j, juntaComBrancos(it.textos), 44, 3, false);
    pedacos(j, r.cab("DC_OBS"), 44, 3, true);
    j.escreve(QString(), 3);
    j.escreve(L().b(8).t(nf6(nf)), 6);
    return j.bytes;
}

// Company 3681's page: the 160-column header, up to nine installments three per row, items without
// group or IPI columns, the products' total on its own line, the charges, the carrier, the text
// blocks and a tax-credit block.
QByteArray emp3681(const Resposta& r, const QString& nf) {
    Trabalho j;
    cabecalho160(j, r, nf, 1, 2);
    const int q = quantidadeParcelas(r);
    // The installment block takes five line ends in every branch. Each full row of three takes
    // one, and the last, partial or empty row takes 5 − full rows. QTDE_PARC 4 fills one row and
    // writes the fourth entry with 4; QTDE_PARC 9 fills three rows and writes an empty row with 2.
    if (q <= 0) {
        j.escreve(QString(), 5);
    } else if (q > 9) {
        j.escreve(L().b(16).t("Numero de Parcelas maior do que 9"), 5);
    } else {
        L l;
        int cheias = 0;
        for (int i = 1; i <= q; ++i) {
            l.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10).b(2).n(parcelaValor(r, i), 10).b(12);
            l.f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10);
            // The first two entries of a row get b(11) after their date. The third writes the row,
            // counts it and starts a new one.
            if (i % 3 != 0) {
                l.b(11);
            } else {
                j.escreve(l, 1);
                ++cheias;
                l = L();
            }
        }
        j.escreve(l, 5 - cheias);
    }
    const Itens it = itensImpressos(r, true);
    for (const int i : it.impressos) {
        L l;
        l.f(r.txt(i, "CD_PRO"), 10).b(3).f(r.txt(i, "DESCRICAO"), 65).b(6);
        l.f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(3).f(r.txt(i, "UNIDADE"), 6).b(7);
        l.n(mascara(numPonto(r, i, "QTDE"), "##0.000"), 7).b(7);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "##,##0.00"), 13).b(4);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 19).b(2);
        l.n(mascara(numZero(r, i, "ICMS"), "####0"), 2);
        j.escreve(l, 1);
    }
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()) + 1);
    // The products' total alone on its line, before the five charges.
    j.escreve(L().b(132).n(totalProdutos(r), 21), 2);
    L l13;
    const int antes[] = {11, 20, 13, 15, 23};
    const int largura[] = {16, 10, 20, 16, 15};
    const char* const campos[] = {"VALOR_FRETE", "VALOR_SEGURO", "VALOR_DES_ASC", "VALOR_TOT_IPI",
                                  "VALOR_TOT_NF"};
    for (int k = 0; k < 5; ++k)
        l13.b(antes[k]).n(valor(r, campos[k]), largura[k]);
    j.escreve(l13.b(2), 2);
    transportadora160(j, r, 33, 10, 2);
    pedacos(j, juntaComBrancos(it.textos), 74, 3, false);
    pedacos(j, r.cab("DC_OBS"), 74, 2, true);
    const Num base = numZero(r, 1, "VL_IMPOSTO_CREDITAR");
    // Only a positive base prints the credit lines, written with 1 and 4. Otherwise five empty
    // line ends keep the same height.
    if (base > 0) {
        // An ID_EMP_ZALT that does not read as a number becomes -1 and so matches neither emitter.
        const Num emissor = leNumero(r.cab("ID_EMP_ZALT"), u',').value_or(-1);
        // Only emitters 3681 and 541 get the rate; both numbers are multiplied by kUm to compare
        // with the Num that was read. The "muitos" case sets 541, so it takes this branch.
        const bool comTaxa = emissor == 3681 * kUm || emissor == 541 * kUm;
        // Credit = base × 186·kUm/100, then divided by 100. A base of 1000,27 gives 18,605022, so
        // the last printed digit depends on how vezes and mascara round. Other emitters print a
        // zero credit and an empty rate.
        const Num credito = comTaxa ? vezes(base, 186 * kUm / 100) / 100 : 0;
        j.escreve(L().b(50).n(mascara(credito, "###,###0.00"), 16), 1);
        j.escreve(L().b(31).t(comTaxa ? "1,86" : ""), 4);
    } else {
        j.escreve(QString(), 5);
    }
    j.escreve(L().b(145).t(nf6(nf)), 5);
    return j.bytes;
}

// ---- Company 3601 --------------------------------------------------------------------------

// Establishment 5282 moves six things of this page (etb5282).
QByteArray emp3601(const Resposta& r, const QString& nf, bool etb5282) {
    Trabalho j;
    // The page begins with two empty lines except for establishment 5282, which instead adds one
    // after the fill and ends with 5 line ends rather than 3.
    if (!etb5282) j.escreve(QString(), 2);
    j.escreve(L().b(148).t(nf6(nf)), 2);
    // An entrada puts the X after 122 for establishment 5282 and after 121 otherwise; any other
    // document uses 108.
    j.escreve(L().b(entrada(r) ? (etb5282 ? 122 : 121) : 108).t("X"), 1);
    j.escreve(QString(), 4);
    j.escreve(L().f(r.cab("NatOper"), etb5282 ? 50 : 52).b(etb5282 ? 7 : 5).n(cfop(r), 8, false).b(4), 2);
    j.escreve(L().f(r.cab("RAZAO"), 90).b(10).f(documento(r), 28).b(12).f(r.cab("DT_EMS_NF"), 14).b(2), 2);
    j.escreve(L().f(r.cab("ENDERECO"), 68).b(6).f(r.cab("BAIRRO"), 35).b(4).f(cepDe(r.cab("CEP")), 12).b(22),
              1);
    j.escreve(L().f(r.cab("MUNICIPIO"), 56)
                  .b(10)
                  .f(r.cab("FONEFAX"), 16)
                  .b(17)
                  .f(r.cab("UF"), 3)
                  .b(5)
                  .f(r.cab("INSC_EST"), 28)
                  .b(22),
              3);
    // Up to twelve installments, four per row. Each full row is written with 2, and the last row
    // takes 8 − 2·full rows, so the block is always 8. QTDE_PARC 5 writes one row with 2 and the
    // fifth entry with 6; QTDE_PARC 12 writes three rows and an empty one with 2.
    const int q = quantidadeParcelas(r);
    if (q <= 0) {
        j.escreve(QString(), 8);
    } else if (q > 12) {
        j.escreve(QStringLiteral("Número de Parcelas maior do que 12"), 8);
    } else {
        L buf;
        int escritas = 0;
        for (int i = 1; i <= q; ++i) {
            // Each entry opens with a blank, its number and ")".
            buf.t(QStringLiteral(" %1").arg(i)).t(")");
            buf.f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10).b(1);
            buf.f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10).b(1).n(parcelaValor(r, i), 12);
            if (i % 4 != 0) {
                buf.b(2);
            } else {
                j.escreve(buf, 2);
                ++escritas;
                buf = L();
            }
        }
        j.escreve(buf, 8 - 2 * escritas);
    }
    const Itens it = itensImpressos(r, true);
    for (const int i : it.impressos) {
        L l;
        l.f(r.txt(i, "CD_PRO"), 10).b(7).f(r.txt(i, "DESCRICAO"), 65).b(6);
        l.f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(etb5282 ? 4 : 3).f(r.txt(i, "UNIDADE"), 6);
        l.b(etb5282 ? 6 : 7);
        l.n(mascara(numPonto(r, i, "QTDE"), "##0.000"), 7).b(5);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "##,##0.00"), 13).b(3);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 19).b(2);
        l.n(mascara(numZero(r, i, "ICMS"), "####0"), 2);
        j.escreve(l, 1);
    }
    // Same fill rule, limit - printed + 1, before the totals.
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()) + 1);
    if (etb5282) j.escreve(QString(), 1);
    j.escreve(L().b(1)
                  .n(valor(r, "VALOR_BASE_ICMS"), 25)
                  .b(5)
                  .n(valor(r, "VALOR_ICMS"), 23)
                  .b(7)
                  .n(valor(r, "VALOR_BAS_ICMS_RTD"), 22)
                  .b(16)
                  .n(valor(r, "VALOR_ICMS_RTD"), 22)
                  .b(13)
                  .n(totalProdutos(r), 25),
              1);
    j.escreve(L().b(1)
                  .n(valor(r, "VALOR_FRETE"), 25)
                  .b(5)
                  .n(valor(r, "VALOR_SEGURO"), 23)
                  .b(7)
                  .n(valor(r, "VALOR_DES_ASC"), 22)
                  .b(16)
                  .n(valor(r, "VALOR_TOT_IPI"), 22)
                  .b(13)
                  .n(valor(r, "VALOR_TOT_NF"), 25),
              3);
    linhaTrp(j, r,
             {{0, "DC_TRP", 62},
              {22, "IC_RESP_FRT", 2},
              {8, "CD_PLC_VEI_TRP", 13},
              {9, "UF_PLACA_TRP", 2},
              {4, "NR_CGC_CPL_TRP", 22}},
             2, 1);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 65}, {12, "NM_MUN_TRP", 38}, {2, "SG_UF_TRP", 2}, {3, "CD_ICR_EST_TRP", 20}},
             0, 2);
    j.escreve(L().n(peso(r, "QT_ESP"), 13)
                  .b(5)
                  .f("VOLUME", 17)
                  .b(89)
                  .n(peso(r, "PESO_BRU"), 22)
                  .b(1)
                  .n(peso(r, "PESO_LIQ"), 12),
              2);
    // Legal texts, then the observation: each is printed as two pieces of 88 starting at 1 and 89,
    // or as two line ends when empty.
    for (const QString& bloco : {juntaComBrancos(it.textos), r.cab("DC_OBS")}) {
        if (bloco.isEmpty()) {
            j.escreve(QString(), 2);
        } else {
            j.escreve(pedaco(bloco, 1, 88), 1);
            j.escreve(pedaco(bloco, 89, 88), 1);
        }
    }
    L ref;
    // Only order number and seller on this form; absent fields leave no gap.
    if (!r.cab("ID_VND_DIR").isEmpty()) ref.f(r.cab("ID_VND_DIR"), 28).b(5);
    if (!r.cab("VENDEDOR").isEmpty()) ref.f(r.cab("VENDEDOR"), 28).b(5);
    j.escreve(ref, 5);
    j.escreve(L().b(140).t(nf6(nf)), etb5282 ? 5 : 3);
    return j.bytes;
}

// ---- Company 1521 --------------------------------------------------------------------------

QByteArray emp1521(const Resposta& r, const QString& nf) {
    Trabalho j;
    // Company 1521's page starts directly with the NF number. Its header also carries the billing
    // address and the total in words before the installments.
    j.escreve(L().b(148).t(nf6(nf)), 1);
    j.escreve(L().b(entrada(r) ? 123 : 108).t("X"), 5);
    j.escreve(L().b(3).f(r.cab("NatOper"), 50).b(5).n(cfop(r), 12, false), 2);
    // A CPF (IC_TIP_PES "F") raises the count before the date from 7 to 14.
    const bool cpf = r.cab("IC_TIP_PES") == QLatin1String("F");
    j.escreve(
        L().b(3).f(r.cab("RAZAO"), 110).b(3).f(documento(r), 28).b(cpf ? 14 : 7).f(r.cab("DT_EMS_NF"), 14),
        2);
    j.escreve(L().b(3)
                  .f(r.cab("ENDERECO"), 80)
                  .b(2)
                  .f(r.cab("BAIRRO"), 25)
                  .b(10)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(4)
                  .b(14),
              1);
    j.escreve(L().b(3)
                  .f(r.cab("MUNICIPIO"), 50)
                  .b(12)
                  .f(r.cab("FONEFAX"), 18)
                  .b(14)
                  .f(r.cab("UF"), 3)
                  .b(15)
                  .f(r.cab("INSC_EST"), 28)
                  .b(6)
                  .b(14),
              5);
    j.escreve(L().b(3)
                  .f(r.cab("ENDERECO_COB"), 40)
                  .b(2)
                  .f(r.cab("BAIRRO_COB"), 20)
                  .b(2)
                  .f(r.cab("MUNICIPIO_COB"), 20)
                  .b(2)
                  .f(r.cab("UF_COB"), 2)
                  .b(2)
                  .f(cepDe(r.cab("CEP_COB")), 12)
                  .b(4),
              2);
    // The total is masked, parsed back as a Brazilian decimal and spelled by Extenso with the two
    // given currency names. The dereference takes the masked text to parse.
    const QString total = mascara(numZero(r, 1, "VALOR_TOT_NF"), "###,###0.00");
    const Decimal totalNum = *Decimal::parseBrazilian(total);
    j.escreve(L().b(3).t(Extenso(totalNum, "REAIS", "REAL")), 1);
    const int q = quantidadeParcelas(r);
    if (q <= 0) {
        j.escreve(QString(), 7);
    } else if (q > 12) {
        j.escreve(QStringLiteral("Numero de Parcelas maior do que 12! "), 7);
    } else {
        // Entries 3, 6 and 9 end rows with 2, 2 and 1 line ends; the others are written with 0.
        // The two closing writes bring the block to 7 in every case: QTDE_PARC 2 gives 0 + 3 + 4,
        // 5 gives 2 + 2 + 3, 8 gives 4 + 1 + 2, and 12 gives 5 + 0 + 2.
        int linhas = 0;
        for (int i = 1; i <= q; ++i) {
            L e;
            e.b(3).f(r.cab(QStringLiteral("NR_DOC%1").arg(i)), 10).b(4).n(parcelaValor(r, i), 18).b(6);
            e.f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10).b(5);
            j.escreve(e, i == 3 || i == 6 ? 2 : i == 9 ? 1 : 0);
            if (i == 3 || i == 6 || i == 9) ++linhas;
        }
        j.escreve(QString(), 3 - linhas);
        j.escreve(QString(), linhas == 0 ? 4 : linhas == 1 ? 3 : 2);
    }
    j.escreve(QString(), 4);
    const Itens it = itensImpressos(r, true);
    for (const int i : it.impressos) {
        L l;
        l.b(3).f(r.txt(i, "CD_PRO"), 16).b(2).f(r.txt(i, "DESCRICAO"), 43).b(2).f(r.txt(i, "POS_NF"), 4).b(1);
        l.f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(2).f(r.txt(i, "UNIDADE"), 4).b(2);
        l.n(mascara(numZero(r, i, "QTDE"), "##0.000"), 7).b(1);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "####0.00"), 18).b(2);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 28).b(2);
        // ICMS is printed as read from the reply, not masked.
        l.n(r.comoLido(i, "ICMS"), 4, false);
        j.escreve(l, 1);
    }
    // The fill; the empty line after it follows in any case, so a full area writes nothing.
    const int fill = limiteItens(r) - static_cast<int>(it.impressos.size());
    if (fill > 0) j.escreve(QString(), fill);
    j.escreve(QString(), 1);
    const QString obs = r.cab("DC_OBS");
    // A present observation is prefixed with " OBS.: " and the result is cut to 155 characters.
    j.escreve(L().b(3).t((obs.isEmpty() ? QString() : QStringLiteral(" OBS.: ") + obs).left(155)), 1);
    const QString junto = juntaComBrancos(it.textos);
    // The joined legal texts: the first 149 characters, then from 150 up to 255 more on the next
    // line.
    j.escreve(L().b(3).t(pedaco(junto, 1, 149)), 1);
    j.escreve(L().b(3).t(pedaco(junto, 150, 255)), 1);
    j.escreve(L().b(3)
                  .t("ENDERECO DE ENTREGA:")
                  .b(2)
                  .f(r.cab("ENDERECO_ETG"), 40)
                  .b(2)
                  .f(r.cab("BAIRRO_ETG"), 20)
                  .b(2)
                  .f(cepDe(r.cab("CEP_ETG")), 12)
                  .b(4)
                  .f(r.cab("MUNICIPIO_ETG"), 20)
                  .b(2)
                  .f(r.cab("UF_ETG"), 20)
                  .b(2),
              2);
    j.escreve(QString(), 2);
    j.escreve(L().n(valor(r, "VALOR_BASE_ICMS"), 26)
                  .b(3)
                  .n(valor(r, "VALOR_ICMS"), 24)
                  .b(5)
                  .n(valor(r, "VALOR_BAS_ICMS_RTD"), 30)
                  .b(3)
                  .n(valor(r, "VALOR_ICMS_RTD"), 30)
                  .b(3)
                  .n(totalProdutos(r), 30),
              1);
    j.escreve(L().n(valor(r, "VALOR_FRETE"), 26)
                  .b(3)
                  .n(valor(r, "VALOR_SEGURO"), 24)
                  .b(5)
                  .n(valor(r, "VALOR_DES_ASC"), 30)
                  .b(3)
                  .n(valor(r, "VALOR_TOT_IPI"), 30)
                  .b(3)
                  .n(valor(r, "VALOR_TOT_NF"), 30),
              3);
    linhaTrp(j, r,
             {{3, "DC_TRP", 70},
              {21, "IC_RESP_FRT", 2},
              {12, "CD_PLC_VEI_TRP", 13},
              {3, "UF_PLACA_TRP", 2},
              {5, "NR_CGC_CPL_TRP", 27}},
             2, 2);
    linhaTrp(j, r,
             {{3, "DC_LG_TRP", 68}, {4, "NM_MUN_TRP", 42}, {6, "SG_UF_TRP", 2}, {5, "CD_ICR_EST_TRP", 27}}, 2,
             1);
    // The volumes line ends the page with six line ends; no NF number is printed at the foot of
    // this form.
    j.escreve(L().n(peso(r, "QT_ESP"), 20)
                  .b(7)
                  .f("VOLUME", 34)
                  .b(3)
                  .b(14)
                  .b(3)
                  .b(21)
                  .b(4)
                  .n(peso(r, "PESO_BRU"), 22)
                  .b(3)
                  .n(peso(r, "PESO_LIQ"), 34),
              6);
    return j.bytes;
}

// ---- Companies 4621 and 541, both bodies ---------------------------------------------------

QByteArray emp4621(const Resposta& r, const QString& nf, int estabelecimento) {
    const bool a = estabelecimento == 7321; // the narrow body
    Trabalho j;
    // This layout has no separate set-up job (configuracao is empty in kFormas), so the page's
    // first write carries the control codes with count 0, on the same line as the NF number.
    j.escreve(QStringLiteral("\x0F\x1BG"), 0);
    j.escreve(L().b(a ? 100 : 114).t(nf6(nf)), 1);
    j.escreve(L().b(entrada(r) ? 88 : 76).t("X"), 3);
    j.escreve(L().f(r.cab("NatOper"), a ? 32 : 36).b(1).n(cfop(r), 7, false), 2);
    const bool cpf = r.cab("IC_TIP_PES") == QLatin1String("F");
    j.escreve(L().f(r.cab("RAZAO"), a ? 60 : 70)
                  .b(a ? 5 : 7)
                  .f(documento(r), 18)
                  .b((a ? 8 : 10) + (cpf ? 2 : 0))
                  .f(r.cab("DT_EMS_NF"), 14)
                  .b(2),
              2);
    j.escreve(L().f(r.cab("ENDERECO"), a ? 53 : 60)
                  .b(a ? 2 : 5)
                  .f(r.cab("BAIRRO"), a ? 18 : 20)
                  .b(a ? 1 : 2)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(16),
              1);
    j.escreve(L().f(r.cab("MUNICIPIO"), a ? 38 : 40)
                  .b(a ? 2 : 8)
                  .f(r.cab("FONEFAX"), 16)
                  .b(5)
                  .f(r.cab("UF"), 3)
                  .b(a ? 5 : 7)
                  .f(r.cab("INSC_EST"), 30)
                  .b(22),
              2);
    // The installment block takes four line ends in every branch: 4 for the message, 4 with none,
    // and otherwise one per full row of three plus 3 − full rows + 1. QTDE_PARC 2 gives 0 + 4, and
    // QTDE_PARC 6 gives 2 + 2.
    const int q = quantidadeParcelas(r);
    if (q > 6) {
        j.escreve(QStringLiteral("Numero de Parcelas maior do que 6. "), 4);
    } else if (q <= 0) {
        j.escreve(QString(), 4);
    } else {
        int linhas = 0;
        for (int i = 1; i <= q; ++i) {
            L e;
            // Entries 1 and 4 open a row and get the row's indent. In the wide body their counts
            // before and after the value also differ from the middle entry's.
            const bool abre = i == 1 || i == 4;
            if (abre) e.b(a ? 13 : 17);
            e.f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(i)), 10);
            if (a)
                e.b(1).n(parcelaValor(r, i), 16).b(4);
            else
                e.b(abre ? 3 : 2).n(parcelaValor(r, i), 18).b(abre ? 4 : 5);
            j.escreve(e, i % 3 == 0 ? 1 : 0);
            if (i % 3 == 0) ++linhas;
        }
        j.escreve(QString(), 3 - linhas + 1);
    }
    // No position limit here: every product row prints, whatever QT_MAX_IT says.
    const Itens it = itensImpressos(r, false);
    for (const int i : it.impressos) {
        L l;
        l.f(r.txt(i, "CD_PRO"), 8).b(3).f(r.txt(i, "DESCRICAO"), a ? 45 : 52).b(a ? 2 : 4);
        l.f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(2).f(r.txt(i, "UNIDADE"), 3);
        if (!a) l.b(1);
        l.n(r.comoLido(i, "QTDE"), a ? 7 : 8, false);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "####0.00"), a ? 11 : 13).b(2);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), a ? 11 : 13).b(2);
        l.n(r.comoLido(i, "ICMS"), 2, false);
        j.escreve(l, 1);
    }
    // A full area: the fill's blank alone, and the totals line begins after it.
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()));
    // Both total rows use this column width, 17 in the narrow body and 20 in the wide one, with
    // the last column always 27.
    const int w = a ? 17 : 20;
    j.escreve(L().n(valor(r, "VALOR_BASE_ICMS"), w)
                  .n(valor(r, "VALOR_ICMS"), w)
                  .b(5)
                  .n(valor(r, "VALOR_BAS_ICMS_RTD"), w)
                  .b(1)
                  .n(valor(r, "VALOR_ICMS_RTD"), w)
                  .b(1)
                  .n(totalProdutos(r), 27),
              1);
    j.escreve(L().n(valor(r, "VALOR_FRETE"), w)
                  .n(valor(r, "VALOR_SEGURO"), w)
                  .b(5)
                  .n(valor(r, "VALOR_DES_ASC"), w)
                  .b(1)
                  .n(valor(r, "VALOR_TOT_IPI"), w)
                  .b(1)
                  .n(valor(r, "VALOR_TOT_NF"), 27),
              3);
    linhaTrp(j, r,
             {{0, "DC_TRP", a ? 45 : 52},
              {a ? 15 : 18, "IC_RESP_FRT", 2},
              {a ? 2 : 4, "CD_PLC_VEI_TRP", 10},
              {a ? 2 : 3, "UF_PLACA_TRP", 2},
              {a ? 5 : 7, "NR_CGC_CPL_TRP", 27}},
             2, 1);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", a ? 45 : 52},
              {2, "NM_MUN_TRP", a ? 27 : 32},
              {3, "SG_UF_TRP", 4},
              {a ? 2 : 3, "CD_ICR_EST_TRP", a ? 20 : 27}},
             a ? 0 : 2, 2);
    j.escreve(L().n(peso(r, "QT_ESP"), a ? 13 : 15)
                  .b(a ? 3 : 5)
                  .f("VOLUME", 14)
                  .b(a ? 35 : 43)
                  .n(peso(r, "PESO_BRU"), a ? 15 : 18)
                  .b(a ? 6 : 3)
                  .n(peso(r, "PESO_LIQ"), a ? 15 : 18),
              2);
    j.escreve(L().t(a ? "END. DE ETG:" : "END. DE ENTREGA:")
                  .b(1)
                  .f(r.cab("ENDERECO_ETG"), 40)
                  .b(a ? 1 : 2)
                  .f(r.cab("BAIRRO_ETG"), a ? 13 : 18)
                  .b(a ? 1 : 2)
                  .f(cepDe(r.cab("CEP_ETG")), 9)
                  .b(a ? 1 : 2)
                  .f(r.cab("MUNICIPIO_ETG"), a ? 14 : 18)
                  .b(a ? 3 : 1)
                  .f(r.cab("UF_ETG"), 2)
                  .b(2),
              1);
    // Unlike juntaComBrancos there are no leading blanks: the entries are joined by the separator
    // alone, then any observation is appended after " OBS.: ". The result is printed as characters
    // 1–90, 91–180 and 181–280.
    QString junto;
    for (const QString& e : it.textos) {
        if (!junto.isEmpty()) junto += QStringLiteral(" \\\\ ");
        junto += e;
    }
    if (!r.cab("DC_OBS").isEmpty()) junto += QStringLiteral(" OBS.: ") + r.cab("DC_OBS");
    j.escreve(pedaco(junto, 1, 90), 1);
    j.escreve(pedaco(junto, 91, 90), 1);
    j.escreve(pedaco(junto, 181, 100), 6);
    j.escreve(L().b(a ? 95 : 110).t(nf6(nf)), 5);
    return j.bytes;
}

// ---- Company 3881 and establishment 6001 ---------------------------------------------------

QByteArray emp3881(const Resposta& r, const QString& nf, bool etb6001) {
    // Both control strings are written with count 0, so they fall inside lines: RAZAO and the
    // document sit after dc2, and the date follows condensado on the same line.
    const QString dc2 = QStringLiteral("\x12");
    const QString condensado = QStringLiteral("\x0F\x1BM");
    Trabalho j;
    j.escreve(QString(), 1);
    j.escreve(L().b(150).t(nf6(nf)), 2);
    j.escreve(L().b(entrada(r) ? 114 : 97).t("X"), 1);
    j.escreve(QString(), 5);
    j.escreve(L().b(2).f(r.cab("NatOper"), 40).b(4).n(cfop(r), 7, false).b(1), 1);
    j.escreve(QString(), 2);
    j.escreve(dc2, 0);
    j.escreve(L().f(r.cab("RAZAO"), 46).b(11).f(documento(r), 18).b(8), 0);
    j.escreve(condensado, 0);
    // Establishment 6001 leaves out the two counts after the date and changes several line-end
    // counts further down.
    j.escreve(L().f(r.cab("DT_EMS_NF"), 14).b(etb6001 ? 0 : 2), 2);
    j.escreve(dc2, 0);
    j.escreve(L().f(r.cab("ENDERECO"), 34)
                  .b(10)
                  .f(r.cab("BAIRRO"), 17)
                  .b(6)
                  .f(cepDe(r.cab("CEP")), 12)
                  .b(etb6001 ? 18 : 10),
              etb6001 ? 1 : 2);
    j.escreve(L().f(r.cab("MUNICIPIO"), 19)
                  .b(8)
                  .f(r.cab("FONEFAX"), 16)
                  .b(6)
                  .f(r.cab("UF"), 3)
                  .b(8)
                  .f(r.cab("INSC_EST"), 18)
                  .b(22),
              etb6001 ? 2 : 3);
    j.escreve(condensado, 0);
    j.escreve(QString(), 1);
    const Itens it = itensImpressos(r, true);
    for (const int i : it.impressos) {
        // CD_PRO is written with count 0, so the rest of the item continues on the same line.
        j.escreve(L().b(1).f(r.txt(i, "CD_PRO"), 6), 0);
        L l;
        l.b(2).f(r.txt(i, "DESCRICAO"), 70).b(18).f(r.txt(i, "IC_ORI_PRO") + r.txt(i, "SIT_TRI"), 4).b(2);
        l.f(r.txt(i, "UNIDADE"), 4).b(5).n(mascara(numZero(r, i, "QTDE"), "##,##0.000"), 7).b(1);
        l.n(mascara(numZero(r, i, "VALOR_UN"), "##,##0.00"), 12).b(7);
        l.n(mascara(vezes(numZero(r, i, "VALOR_UN"), numZero(r, i, "QTDE")), "##,###0.00"), 13).b(2);
        l.n(r.comoLido(i, "ICMS"), 2, false);
        j.escreve(l, 1);
    }
    j.escreve(condensado, 0);
    // A full area: the fill's blank alone, in front of the installment line.
    j.escreve(QString(), limiteItens(r) - static_cast<int>(it.impressos.size()));
    const int q = quantidadeParcelas(r);
    // All entries share one line, so the block is lf line ends in every branch: 2 for
    // establishment 6001, 1 otherwise.
    const int lf = etb6001 ? 2 : 1;
    if (q <= 0) {
        j.escreve(QString(), lf);
    } else if (q > 3) {
        j.escreve(QStringLiteral("Número de Parcelas maior do que 3"), lf);
    } else {
        L buf;
        for (int n = 1; n <= q; ++n) {
            buf.t(QStringLiteral(" %1)").arg(n)).f(r.cab(QStringLiteral("NR_DOC%1").arg(n)), 10).b(5);
            buf.f(r.cab(QStringLiteral("DT_VNC_DOC%1").arg(n)), 10).b(5).n(parcelaValor(r, n), 10).b(5);
        }
        j.escreve(buf, lf);
    }
    j.escreve(QString(), etb6001 ? 1 : 2);
    j.escreve(dc2, 0);
    j.escreve(L().b(1)
                  .n(valor(r, "VALOR_BASE_ICMS"), 16)
                  .b(etb6001 ? 1 : 2)
                  .n(valor(r, "VALOR_ICMS"), 10)
                  .b(5)
                  .n(valor(r, "VALOR_BAS_ICMS_RTD"), 20)
                  .b(4)
                  .n(valor(r, "VALOR_ICMS_RTD"), 16)
                  .b(4)
                  .n(totalProdutos(r), 15)
                  .b(2),
              2);
    j.escreve(L().b(1)
                  .n(valor(r, "VALOR_FRETE"), 16)
                  .b(etb6001 ? 1 : 2)
                  .n(valor(r, "VALOR_SEGURO"), 10)
                  .b(6)
                  .n(valor(r, "VALOR_DES_ASC"), 20)
                  .b(4)
                  .n(valor(r, "VALOR_TOT_IPI"), 16)
                  .b(4)
                  .n(valor(r, "VALOR_TOT_NF"), 15)
                  .b(2),
              3);
    linhaTrp(j, r,
             {{0, "DC_TRP", 34},
              {21, "IC_RESP_FRT", 2},
              {4, "CD_PLC_VEI_TRP", 11},
              {etb6001 ? 2 : 1, "UF_PLACA_TRP", 2},
              {1, "NR_CGC_CPL_TRP", 18}},
             2, etb6001 ? 1 : 2);
    linhaTrp(j, r,
             {{0, "DC_LG_TRP", 34},
              {10, "NM_MUN_TRP", 24},
              {etb6001 ? 6 : 5, "SG_UF_TRP", 2},
              {1, "CD_ICR_EST_TRP", 18}},
             2, etb6001 ? 1 : 2);
    j.escreve(L().b(4)
                  .n(peso(r, "QT_ESP"), 11)
                  .b(2)
                  .f("VOLUME", 11)
                  .b(38)
                  .n(peso(r, "PESO_BRU"), 16)
                  .b(3)
                  .n(peso(r, "PESO_LIQ"), 9)
                  .b(2),
              etb6001 ? 2 : 3);
    // Legal texts take three line ends either way: three pieces of 44, or three empty lines.
    const QString junto = juntaComBrancos(it.textos);
    if (junto.isEmpty()) {
        j.escreve(QString(), 3);
    } else {
        for (int k = 0; k < 3; ++k)
            j.escreve(pedaco(junto, 1 + 44 * k, 44), 1);
    }
    const QString obs = r.cab("DC_OBS");
    // The observation takes four either way: three pieces and one empty line, or four empty lines.
    if (obs.isEmpty()) {
        j.escreve(QString(), 4);
    } else {
        for (int k = 0; k < 3; ++k)
            j.escreve(pedaco(obs, 1 + 44 * k, 44), 1);
        j.escreve(QString(), 1);
    }
    j.escreve(QString(), 3);
    j.escreve(L().b(etb6001 ? 10 : 8).t(nf6(nf)), 4);
    return j.bytes;
}

// ---- The comparison -------------------------------------------------------------------------
struct Caso {
    const char* nome;
    // Each case keeps its own builder; the test asks it for both the XML and the parsed reply.
    NfDocumentBuilder doc;
    // The NF number passed both to the layout and to the rendering.
    const char* nf;
};

// Builds 1 + 2·(limit + 2) + 4 cases for the given installment limit.
std::vector<Caso> casos(int limiteParcelas) {
    std::vector<Caso> v;
    v.push_back({"misto", documentoMisto(), "4711"});
    // Every QTDE_PARC from 0 to one above the form's limit goes through both builders, so each
    // installment branch is met.
    for (int q = 0; q <= limiteParcelas + 1; ++q) {
        v.push_back({"limite", documentoLimite(q), "1234567"});
        v.push_back({"acima", documentoAcima(q), "815"});
    }
    // Amounts wider than their boxes, a person's CPF with a company's date column, an entrada.
    NfDocumentBuilder largo = documentoMisto();
    largo.total("VALOR_TOT_NF", "123456789.5").cabecalho("IC_TIP_PES", "F").cabecalho("Ent_Sai", "E");
    // At least one installment, even for 3301, whose limit is 0.
    largo.parcelas(std::max(limiteParcelas, 1));
    largo.cabecalho("VL_PRN_DOC1", "12345678.9");
    v.push_back({"largo", largo, "12"});
    // Groups that are no numbers, a lower-case entrada, an empty postcode and order number,
    // an order number "0", rates and quantities with decimals, control characters, a legal
    // text of exactly 90 characters and no observation.
    NfDocumentBuilder variado;
    variado.parametro("QT_MAX_IT", "6")
        .cabecalho("Ent_Sai", "e")
        .cabecalho("CEP", "")
        .cabecalho("ID_VND_DIR", "0")
        .cabecalho("VENDEDOR", "")
        .cabecalho("RAZAO", QStringLiteral("NOME\tCOM\rCODIGOS"))
        .cabecalho("DC_OBS", "")
        .cabecalho("CFOP", "6.102")
        .item({{"GF_AGRUP", "A"},
               {"ID_CLA_FIS", "X1"},
               {"ICMS", "7.5"},
               {"QTDE", "1000"},
               {"DC_TXT_LEG_NF", QString(90, u'L')}})
        .item({{"GF_AGRUP", "a"}, {"ID_CLA_FIS", "X2"}, {"ICMS", "125"}, {"QTDE", "0.0005"}})
        .item({{"GF_AGRUP", ""}, {"ID_CLA_FIS", "X3"}, {"AQ_IPI", "0.5"}, {"VL_IPI", "3"}})
        .item({{"GF_AGRUP", "0"}, {"ID_CLA_FIS", "X4"}, {"AQ_IPI", "0.9996"}})
        .item({{"GF_AGRUP", "01"}, {"ID_CLA_FIS", "X5"}})
        .item({{"GF_AGRUP", "1"}, {"ID_CLA_FIS", "X6"}, {"QTDE", "abc"}})
        .parcelas(2);
    v.push_back({"variado", variado, "x"});
    NfDocumentBuilder semReferencia = documentoMisto();
    semReferencia.cabecalho("ID_VND_DIR", "").cabecalho("DC_OBS", QString(90, u'O'));
    v.push_back({"semReferencia", semReferencia, "-5"});
    // More product rows than the form's positions, a negative products' total, a credit base
    // that rounds, and an item amount that rounds half away from zero.
    NfDocumentBuilder muitos;
    // Twenty rows and one more against 15 positions. ID_EMP_ZALT 541 puts emp3681 on the branch
    // that applies the credit rate.
    muitos.parametro("QT_MAX_IT", "15")
        .itens(20)
        .total("VALOR_TOTAL", "10")
        .total("VALOR_TOTAL_DESC", "12.345");
    muitos.total("VL_IMPOSTO_CREDITAR", "1000.27").total("VALOR_TOT_NF", "1234.565");
    muitos.item({{"QTDE", "0.5"}, {"VALOR_UN", "0.25"}}).cabecalho("ID_EMP_ZALT", "541").parcelas(3);
    v.push_back({"muitos", muitos, "0"});
    return v;
}

struct Forma {
    const char* nome;
    // The layout's own entry point, whose last job is compared with desenha.
    LayoutRawNF imprime;
    int empresa;
    int estabelecimento;
    // Sets how many QTDE_PARC values casos walks through.
    int limiteParcelas;
    QByteArray configuracao; // empty: one job
    // The rendering in this file, given the reply as Resposta reads it.
    std::function<QByteArray(const Resposta&, const QString&)> desenha;
};

// GoogleTest uses this overload to print a parameter in messages, so failures name the form.
void PrintTo(const Forma& f, std::ostream* os) {
    *os << f.nome;
}

class NfLimitadaIndependente : public ::testing::TestWithParam<Forma> {};

TEST_P(NfLimitadaIndependente, TheLayoutSendsWhatItsFormAsks) {
    const Forma f = GetParam();
    for (const Caso& c : casos(f.limiteParcelas)) {
        // The XML is kept so that Resposta reads the same document with its own code, apart from
        // DocumentoNF.
        const QByteArray xml = c.doc.xml();
        const ReplyDocument reply = c.doc.documento();
        const std::vector<PrintJob> jobs =
            f.imprime(*DocumentoNF::de(reply), QLatin1String(c.nf), f.empresa, f.estabelecimento);
        // One job when configuracao is empty, otherwise the set-up job comes first and must match
        // it exactly.
        ASSERT_EQ(jobs.size(), f.configuracao.isEmpty() ? 1u : 2u) << c.nome;
        if (!f.configuracao.isEmpty()) {
            EXPECT_EQ(jobs.front().bytes, f.configuracao) << c.nome;
        }
        const QByteArray esperado = f.desenha(Resposta(xml), QLatin1String(c.nf));
        // The comparison goes through EXPECT_TRUE so the failure message carries diferenca's
        // account of the two byte arrays.
        EXPECT_TRUE(jobs.back().bytes == esperado)
            << c.nome << " QTDE_PARC " << Resposta(xml).cab("QTDE_PARC").toStdString() << "\n"
            << diferenca(esperado, jobs.back().bytes);
    }
}

// Etb5282 and Etb6001 reuse companies 3601 and 3881 with their establishment. The 4621 printer
// serves both 4621/7321 and 541/7322, and each lambda passes the establishment that selects the
// body in emp4621. These last two forms expect no set-up job.
const Forma kFormas[] = {
    {"Emp821", &ImprimeNFLayoutEmp821, 821, 1, 4, " \x0F\x1BM", &emp821},
    {"Emp3301", &ImprimeNFLayoutEmp3301, 3301, 1, 0, " \x0F\x1B\x1BG", &emp3301},
    {"Emp3081", &ImprimeNFLayoutEmp3081, 3081, 1, 4, " \x0F\x1BM", &emp3081},
    {"Emp3681", &ImprimeNFLayoutEmp3681, 3681, 1, 9, " \x0F\x1BM", &emp3681},
    {"Emp3601", &ImprimeNFLayoutEmp3601, 3601, 1, 12, " \x0F\x1BM",
     [](const Resposta& r, const QString& nf) { return emp3601(r, nf, false); }},
    {"Etb5282", &ImprimeNFLayoutEtb5282, 3601, 5282, 12, " \x0F\x1BM",
     [](const Resposta& r, const QString& nf) { return emp3601(r, nf, true); }},
    {"Emp1521", &ImprimeNFLayoutEmp1521, 1521, 1, 12, " \x1B#3", &emp1521},
    {"Emp3881", &ImprimeNFLayoutEmp3881, 3881, 1, 3, " \x0F\x1BM",
     [](const Resposta& r, const QString& nf) { return emp3881(r, nf, false); }},
    {"Etb6001", &ImprimeNFLayoutEtb6001, 3881, 6001, 3, " \x0F\x1BM",
     [](const Resposta& r, const QString& nf) { return emp3881(r, nf, true); }},
    {"Emp4621_7321",
     &ImprimeNFLayoutEmp4621,
     4621,
     7321,
     6,
     {},
     [](const Resposta& r, const QString& nf) { return emp4621(r, nf, 7321); }},
    {"Emp541_7322",
     &ImprimeNFLayoutEmp4621,
     541,
     7322,
     6,
     {},
     [](const Resposta& r, const QString& nf) { return emp4621(r, nf, 7322); }},
};

INSTANTIATE_TEST_SUITE_P(Formas, NfLimitadaIndependente, ::testing::ValuesIn(kFormas),
                         [](const ::testing::TestParamInfo<Forma>& info) {
                             // Test names come straight from nome, which uses only letters, digits
                             // and underscores, as GoogleTest requires.
                             return std::string(info.param.nome);
                         });

} // namespace
