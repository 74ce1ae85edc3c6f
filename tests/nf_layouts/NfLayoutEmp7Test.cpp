// The NF layout of company 7. Line numbers and columns come from the form's description
// (line 1 is the set-up line, column 1 the line writer's blank).
#include "nf_layouts/ImprimeNFLayoutEmp7.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using zalt::testing::linhasImpressas;
using zalt::testing::NfDocumentBuilder;

namespace {

// Renders company 7 and establishment 701 and checks that there is exactly one unnamed job
// beginning with the set-up line. It then returns the printed lines, where index 0 is the set-up
// line.
QStringList linhas(const NfDocumentBuilder& b, const QString& nf = QStringLiteral("815")) {
    const ReplyDocument reply = b.documento();
    const std::vector<PrintJob> jobs = ImprimeNFLayoutEmp7(DocumentoNF::de(reply).value(), nf, 7, 701);
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    EXPECT_TRUE(jobs[0].documentName.isEmpty());
    EXPECT_TRUE(jobs[0].bytes.startsWith(QByteArray(" \x1B\x0F\x0F \x1B\x17 \r\n")));
    return linhasImpressas(jobs[0]);
}

// Takes a 1-based line and column. value() returns an empty line when the line is missing, so a
// short result fails the comparison instead of indexing out of range.
QString em(const QStringList& ls, int l, int c, int w) {
    return ls.value(l - 1).mid(c - 1, w);
}

constexpr int kPrimeiroItem = 20;

TEST(NfLayoutEmp7, HeaderAndItemFieldsStandAtTheirColumns) {
    const QStringList l = linhas(NfDocumentBuilder()
                                     .cabecalho("NatOper", "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS ZZZ")
                                     .cabecalho("CFOP", "5102")
                                     .cabecalho("RAZAO", "DISTRIBUIDORA ALVORADA LTDA")
                                     .cabecalho("CGC_CPF", "11222333000181")
                                     .cabecalho("DT_EMS_NF", "02/09/2024")
                                     .cabecalho("ENDERECO", "RUA XV DE NOVEMBRO, 101")
                                     .cabecalho("BAIRRO", "CENTRO")
                                     .cabecalho("CEP", "80020310")
                                     .cabecalho("MUNICIPIO", "CURITIBA")
                                     .cabecalho("FONEFAX", "(41) 3322-1100")
                                     .cabecalho("UF", "PR")
                                     .cabecalho("INSC_EST", "90233445-10")
                                     .item({{"CD_PRO", "A1020"},
                                            {"DESCRICAO", "CHAPA DE ACO CARBONO 2MM"},
                                            {"CL_FISCAL", "B"},
                                            {"SIT_TRI", "00"},
                                            {"UNIDADE", "KG"},
                                            {"QTDE", "12.5"},
                                            {"VALOR_UN", "8.4"},
                                            {"ICMS", "12"}}));
    EXPECT_EQ(l[1], QString(131, ' ') + "000815");
    // With no Ent_Sai value, the mark stands at column 94, the same column that "S" and "e" get
    // below.
    EXPECT_EQ(l[2], QString(93, ' ') + "X");
    // The nature of operation is cut to 41 characters, losing the final "S ZZZ".
    EXPECT_EQ(em(l, 9, 2, 41), "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIRO");
    EXPECT_EQ(em(l, 9, 43, 10), "   5102   ");
    EXPECT_EQ(em(l, 12, 2, 27), "DISTRIBUIDORA ALVORADA LTDA");
    // A 14-digit CGC_CPF is printed with the CNPJ punctuation inside a 30-character field.
    EXPECT_EQ(em(l, 12, 88, 30), QString("11.222.333/0001-81").leftJustified(30));
    EXPECT_EQ(em(l, 12, 118, 18), "        02/09/2024");
    EXPECT_EQ(em(l, 14, 2, 23), "RUA XV DE NOVEMBRO, 101");
    EXPECT_EQ(em(l, 14, 71, 6), "CENTRO");
    EXPECT_EQ(em(l, 14, 103, 15), "80020-310      ");
    EXPECT_EQ(em(l, 14, 126, 10), "02/09/2024");
    EXPECT_EQ(em(l, 16, 2, 8), "CURITIBA");
    EXPECT_EQ(em(l, 16, 38, 14), "(41) 3322-1100");
    EXPECT_EQ(em(l, 16, 83, 2), "PR");
    EXPECT_EQ(em(l, 16, 88, 30), QString("90233445-10").leftJustified(30));
    EXPECT_EQ(l[15].size(), 117 + 8);

    const int i = kPrimeiroItem;
    EXPECT_EQ(em(l, i, 2, 7), "A1020  ");
    EXPECT_EQ(em(l, i, 10, 24), "CHAPA DE ACO CARBONO 2MM");
    EXPECT_EQ(em(l, i, 77, 2), "B ");
    EXPECT_EQ(em(l, i, 80, 2), "00");
    EXPECT_EQ(em(l, i, 84, 4), "KG  ");
    // The quantity keeps its one decimal with a comma. The price gets two decimals, and the value
    // is 12.5 × 8.4 = 105,00.
    EXPECT_EQ(em(l, i, 89, 5), " 12,5");
    EXPECT_EQ(em(l, i, 95, 15), "           8,40");
    EXPECT_EQ(em(l, i, 114, 16), "          105,00");
    EXPECT_EQ(em(l, i, 134, 4), "12  ");
    EXPECT_EQ(l[i - 1].size(), 137);
}

TEST(NfLayoutEmp7, ItemAreaIsFilledFromQtMaxIt) {
    NfDocumentBuilder b;
    // An area of 20 items holding 5 must be padded with blank lines up to the totals.
    b.parametro("QT_MAX_IT", "20").itens(5);
    const QStringList l = linhas(b);
    const int ultimo = kPrimeiroItem + 4;
    const int totais = ultimo + 18; // the fill ends with 17 CR LF
    EXPECT_EQ(l[ultimo], " ");
    for (int k = ultimo + 2; k < totais; ++k)
        EXPECT_EQ(l[k - 1], "") << k;
    // The totals line carries five values. The first one stands in the field at column 2.
    EXPECT_EQ(l[totais - 1].split(' ', Qt::SkipEmptyParts).size(), 5);
    EXPECT_EQ(em(l, totais, 2, 27).trimmed(), l[totais - 1].split(' ', Qt::SkipEmptyParts).first());
    EXPECT_EQ(em(l, totais, 29, 3), "   ");
    EXPECT_EQ(em(l, totais, 53, 2), "  ");
    EXPECT_EQ(em(l, totais, 82, 3), "   ");
    EXPECT_EQ(em(l, totais, 105, 2), "  ");
    EXPECT_EQ(l[totais - 1].size(), 136);
    EXPECT_EQ(em(l, totais + 2, 2, 27), "                      85,00");
    // Two empty writes of 3 and 9 CR LF, the two fixed lines, the NF number.
    EXPECT_EQ(l[totais + 15 - 1], QString::fromUtf8(" ESTE DOCUMENTO NÃO TRANSFERE CREDITO DE ICMS"));
    EXPECT_EQ(l[totais + 16 - 1], " ARQUIVO 10 - ANEXO XX DO RICMS/2000");
    EXPECT_EQ(l[totais + 21 - 1], QString(126, ' ') + "000815");
    EXPECT_EQ(l.size(), totais + 21 + 3);
}

TEST(NfLayoutEmp7, MoreItemsThanTheAreaWriteNoFillAtAll) {
    // For 22 and 23 items, both over the area of 20, the totals follow the last item directly.
    for (const int n : {22, 23}) {
        NfDocumentBuilder b;
        b.parametro("QT_MAX_IT", "20").itens(n);
        const QStringList l = linhas(b);
        const int totais = kPrimeiroItem + n;
        // Right after the last item, beginning with the writer's one blank only.
        EXPECT_EQ(em(l, totais, 1, 2), "  ") << n;
        EXPECT_EQ(l[totais - 1].size(), 136) << n;
        EXPECT_EQ(l[totais - 1].split(' ', Qt::SkipEmptyParts).size(), 5) << n;
    }
}

TEST(NfLayoutEmp7, MissingQtMaxItCountsAsZero) {
    NfDocumentBuilder b;
    b.parametro("QT_MAX_IT", QString()).itens(1);
    const QStringList l = linhas(b);
    EXPECT_EQ(l[kPrimeiroItem], " "); // 0 - 1 + 2 = 1 CR LF
    EXPECT_EQ(l[kPrimeiroItem + 1].split(' ', Qt::SkipEmptyParts).size(), 5);
}

TEST(NfLayoutEmp7, EntradaMarkAndCpfKeepTheirColumns) {
    // Only an uppercase leading E moves the mark to column 114, and every other value leaves it at
    // 94.
    const std::pair<const char*, int> casos[] = {{"E", 114}, {"Entrada", 114}, {"e", 94}, {"S", 94}};
    for (const auto& [valor, coluna] : casos)
        EXPECT_EQ(linhas(NfDocumentBuilder().cabecalho("Ent_Sai", valor).item())[2],
                  QString(coluna - 1, ' ') + "X")
            << valor;
    const QStringList l =
        linhas(NfDocumentBuilder().cabecalho("IC_TIP_PES", "F").cabecalho("CGC_CPF", "98765432100").item());
    EXPECT_EQ(em(l, 12, 88, 14), "987.654.321-00");
    EXPECT_EQ(em(l, 12, 126, 10), "14/03/2024");
}

TEST(NfLayoutEmp7, LongQuantitiesArePrintedWhole) {
    const QStringList l = linhas(NfDocumentBuilder().item({{"UNIDADE", "KG"}, {"QTDE", "123.4567"}}));
    // 123.4567 is printed rounded to three decimals, at "123,457", and runs one column past the
    // five-character quantity field.
    EXPECT_EQ(em(l, kPrimeiroItem, 84, 11), "KG 123,457 ");
    EXPECT_EQ(em(l, kPrimeiroItem, 95, 15), "          18,90"); // the price keeps its column
}

} // namespace
