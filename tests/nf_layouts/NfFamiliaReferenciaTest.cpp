// The blocks the reference-line layouts share, on their own: the legal-text join, the text
// pieces, the own order, the fixed-height installment grid, the services area with its ISS
// summary and the area fill.
#include "nf_layouts/FamiliaReferencia.h"
#include "nf_layouts/FamiliaReferenciaFixtures.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"
#include "printing/Cp1252.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::referencia;
using namespace zalt::testing;

namespace {

// Each case collects its texts in order, optionally appends the empty entry, and then joins them
// with the observation. The expected strings show the following rules: a repeated text is printed
// once, and the comparison is case-sensitive. A Rotulada observation is added after " OBS.: ",
// while a Colada observation is glued on directly.
TEST(NfFamiliaReferencia, LegalTextsJoinWithTheirSeparatorThenTheObservation) {
    struct Caso {
        const char* nome;
        QStringList coletados;
        bool vaziaNoFim;
        const char* obs;
        Observacao forma;
        const char* esperado;
    };
    const Caso casos[] = {
        {"A B A", {"A", "B", "A"}, false, "", Observacao::Rotulada, "A \\\\ B"},
        {"A B A with observation", {"A", "B", "A"}, false, "X", Observacao::Rotulada, "A \\\\ B OBS.: X"},
        {"observation alone", {}, false, "X", Observacao::Rotulada, " OBS.: X"},
        {"empty first", {"", "A"}, false, "", Observacao::Rotulada, "A"},
        {"empty after A", {"A", ""}, false, "", Observacao::Rotulada, "A \\\\ "},
        {"case counts", {"a", "A"}, false, "", Observacao::Rotulada, "a \\\\ A"},
        {"empty entry before the services", {"A"}, true, "X", Observacao::Rotulada, "A \\\\  OBS.: X"},
        {"glued observation", {"A", "B"}, false, "X", Observacao::Colada, "A \\\\ BX"},
        {"glued observation alone", {}, false, "X", Observacao::Colada, "X"},
        {"nothing", {}, false, "", Observacao::Rotulada, ""},
    };
    for (const Caso& c : casos) {
        TextosLegais t;
        for (const QString& s : c.coletados)
            t.coleta(s);
        if (c.vaziaNoFim) t.acrescentaVazia();
        EXPECT_EQ(t.junta(QString::fromUtf8(c.obs), c.forma), QString::fromUtf8(c.esperado)) << c.nome;
    }
    // The empty entry is appended even when an empty text is listed; collecting keeps one.
    TextosLegais t;
    // Collecting "" twice keeps a single entry, and acrescentaVazia adds another one anyway. That
    // gives two entries.
    t.coleta("");
    t.coleta("");
    t.acrescentaVazia();
    EXPECT_EQ(t.textos().size(), 2);
}

// pedaco takes a 1-based start, so each piece must equal QString::mid(inicio - 1, largura). For
// example, start 373 gives mid(372, 62), and only 400 - 372 = 28 characters remain.
TEST(NfFamiliaReferencia, PiecesCutTheTextAtFixedPositions) {
    // Cycling a to z makes each cut position carry different letters, so a piece taken one place
    // off would not match.
    QString texto;
    for (int i = 0; i < 400; ++i)
        texto += QChar(u'a' + i % 26);
    struct Caso {
        int inicio;
        int largura;
        int tamanho;
    };
    // A start of 401 or later lies past the 400 characters and must give an empty piece rather
    // than failing.
    const Caso casos[] = {{1, 62, 62}, {311, 62, 62}, {373, 62, 28}, {401, 62, 0}, {500, 85, 0}};
    for (const Caso& c : casos) {
        const QString p = pedaco(texto, c.inicio, c.largura);
        EXPECT_EQ(p.size(), c.tamanho) << c.inicio;
        EXPECT_EQ(p, texto.mid(c.inicio - 1, c.largura)) << c.inicio;
    }
    // A text shorter than the width comes back whole.
    EXPECT_EQ(pedaco(QStringLiteral("abc"), 1, 62), QStringLiteral("abc"));
}

TEST(NfFamiliaReferencia, OwnOrderIsBlankWhenItReadsAsZero) {
    // Only values that read as the number zero are blanked, whatever their padding or decimal
    // point. "0A" does not read as a number and is kept.
    const std::pair<const char*, const char*> casos[] = {{"0", ""},   {"00", ""},     {"0.0", ""},
                                                         {" 0 ", ""}, {"123", "123"}, {"ABC", "ABC"},
                                                         {"", ""},    {"0A", "0A"}};
    for (const auto& [valor, esperado] : casos) {
        const ReplyDocument reply = NfDocumentBuilder().cabecalho("ID_VND_DIR", valor).documento();
        EXPECT_EQ(pedidoProprio(DocumentoNF::de(reply).value()), QString::fromLatin1(esperado)) << valor;
    }
    // Without the ID_VND_DIR field, the own order is a null string. The references built from it
    // still carry their labels.
    const ReplyDocument semCampo = NfDocumentBuilder().semCampo("ID_VND_DIR").documento();
    const DocumentoNF d = DocumentoNF::de(semCampo).value();
    EXPECT_EQ(pedidoProprio(d), QString());
    const Referencias r = referencias(d, QStringLiteral("000045"));
    EXPECT_EQ(r.fatura, QStringLiteral("FAT: 000045"));
    // The N/PED label stays even though the own order after it is empty.
    EXPECT_EQ(r.pedido, QStringLiteral("N/PED: "));
    // The S/PED and VEND values come from the builder's default header.
    EXPECT_EQ(r.pedidoCli, QStringLiteral("S/PED: PC-2024/0117"));
    EXPECT_EQ(r.vendedor, QStringLiteral("VEND: MARCOS TADEU"));
}

// A grid with the line ends of the three-line block: the block takes three line ends for 0
// to 9 installments and never leaves its indent open in front of the next line.
TEST(NfFamiliaReferencia, InstallmentGridKeepsItsHeightForEveryCount) {
    FormaGrade g;
    g.recuo = QStringLiteral(">");
    // With no installments, only the writer's blank and three line ends are printed.
    g.crlfSemParcelas = 3;
    // Above the limit, the message line is followed by five line ends, as the case for 10 shows.
    g.crlfAcimaDoLimite = 5;
    // The entry for a count is the number of line ends after the last row. For 1 to 8
    // installments, the row breaks plus this entry always make three. For example, 4 installments
    // give one row break plus crlfFinal[4] = 2.
    g.crlfFinal = {std::nullopt, 3, 3, 2, 2, 2, 1, 1, 1, std::nullopt};
    // Each entry prints the installment number and its 0-based place in the row, so "[4.0]" is the
    // fourth installment opening the second row.
    g.entrada = [](LinhaNF& l, const Parcela&, int i, int lugar) {
        l.texto(QStringLiteral("[%1.%2]").arg(i).arg(lugar));
    };
    struct Caso {
        int parcelas;
        const char* esperado;
    };
    const Caso casos[] = {
        {0, " \r\n\r\n\r\n"},
        {1, " >[1.0]\r\n\r\n\r\n"},
        {2, " >[1.0][2.1]\r\n\r\n\r\n"},
        {3, " >[1.0][2.1][3.2]\r\n >\r\n\r\n"},
        {4, " >[1.0][2.1][3.2]\r\n >[4.0]\r\n\r\n"},
        {5, " >[1.0][2.1][3.2]\r\n >[4.0][5.1]\r\n\r\n"},
        {6, " >[1.0][2.1][3.2]\r\n >[4.0][5.1][6.2]\r\n >\r\n"},
        {7, " >[1.0][2.1][3.2]\r\n >[4.0][5.1][6.2]\r\n >[7.0]\r\n"},
        {8, " >[1.0][2.1][3.2]\r\n >[4.0][5.1][6.2]\r\n >[7.0][8.1]\r\n"},
        {9, " >[1.0][2.1][3.2]\r\n >[4.0][5.1][6.2]\r\n >[7.0][8.1][9.2]\r\n"},
        {10, " Número de Parcelas maior do que 9\r\n\r\n\r\n\r\n\r\n"},
    };
    for (const Caso& c : casos) {
        const ReplyDocument reply = NfDocumentBuilder().parcelas(c.parcelas).documento();
        FolhaNF f;
        escreveGrade(f, DocumentoNF::de(reply).value(), g);
        // Both sides go through transcreveTrabalho so a failure shows readable text. The expected
        // text is converted to Cp1252 because the over-limit message contains a non-ASCII letter.
        EXPECT_EQ(transcreveTrabalho(f.conclui()),
                  transcreveTrabalho(PrintJob{{}, toCp1252(QString::fromUtf8(c.esperado))}))
            << c.parcelas << " installments";
    }
    // The limit printed in the message is the argument, not a fixed 9.
    EXPECT_EQ(textoAcimaDoLimite(6), QStringLiteral("Número de Parcelas maior do que 6"));
}

// The services area of establishment 3341's widths: rows of 140 characters, lines without a
// row of 138, the summary after 138 characters on lines 4 and 6.
FormaServicos forma3341() {
    // The values are positional. The test's expected summaries use 138 as the column the summary
    // follows, and 5, 3, 11 and 19 as the widths of the rate, the gap, the ISS total and the
    // services total.
    return {4, 14, 3, 90, 6, 20, 3, 138, 5, 3, 11, 19};
}

// Holds the lines of one services area, with the writer's blank removed, and the legal texts that
// writing the area collected.
struct Area {
    QStringList linhas;
    TextosLegais textos;
};

// The legal texts are seeded with "P" so the tests can see where the service texts land relative
// to an earlier product text.
Area area(const NfDocumentBuilder& b, bool produtoImpresso = true) {
    const ReplyDocument reply = b.documento();
    Area a;
    a.textos.coleta(QStringLiteral("P"));
    FolhaNF f;
    escreveServicos(f, DocumentoNF::de(reply).value(), a.textos, produtoImpresso, forma3341());
    a.linhas = linhasImpressas(f.conclui());
    for (QString& l : a.linhas)
        l.remove(0, 1); // the writer's blank
    return a;
}

TEST(NfFamiliaReferencia, ServicesAreaListsServiceRowsAndTheIssSummaryInOneColumn) {
    // A line without a service row must be blank up to column 138.
    const QString semLinha(138, u' ');
    const QString aliquota = QStringLiteral(" 5,00");
    struct Caso {
        const char* nome;
        NfDocumentBuilder doc;
        int linhas;
        int servicosNaArea;
        QString linha4Resumo; // what follows column 138 on line 4
        QString linha6Resumo; // and on line 6
    };
    NfDocumentBuilder psps;
    psps.parametro("QT_MAX_IT_NF_SRV", "6")
        .item()
        .item(servico("S1", "250", "12.5", "L1"))
        .item()
        .item(servico("S2", "1200.4", "60.02", "L2"));
    NfDocumentBuilder quatro;
    quatro.parametro("QT_MAX_IT_NF_SRV", "4");
    for (int k = 1; k <= 4; ++k)
        quatro.item(servico(QStringLiteral("S%1").arg(k), "100", "5", "L"));
    NfDocumentBuilder alem;
    // Only six of the eight services get a row, yet the summary counts all eight: 8 × 5 = 40,00 of
    // ISS and 8 × 100 = 800,00 of services.
    alem.parametro("QT_MAX_IT_NF_SRV", "6");
    for (int k = 1; k <= 8; ++k)
        alem.item(servico(QStringLiteral("S%1").arg(k), "100", "5", QStringLiteral("L%1").arg(k)));
    NfDocumentBuilder semServico;
    // Two product items and no services still print all six lines, with a summary made of blanks.
    semServico.parametro("QT_MAX_IT_NF_SRV", "6").itens(2);
    const Caso casos[] = {
        {"P S P S", psps, 6, 2, aliquota + "   " + QStringLiteral("72,52").rightJustified(11),
         QStringLiteral("1.450,40").rightJustified(19)},
        {"four services on four lines",
         quatro,
         4,
         4,
         aliquota + "   " + QStringLiteral("20,00").rightJustified(11),
         {}},
        {"eight services on six lines", alem, 6, 6,
         aliquota + "   " + QStringLiteral("40,00").rightJustified(11),
         QStringLiteral("800,00").rightJustified(19)},
        {"no service row", semServico, 6, 0, QString(5 + 3 + 11, u' '), QString(19, u' ')},
    };
    for (const Caso& c : casos) {
        const Area a = area(c.doc);
        ASSERT_EQ(a.linhas.size(), c.linhas) << c.nome;
        for (int k = 0; k < a.linhas.size(); ++k) {
            const QString& l = a.linhas[k];
            const bool servico = k < c.servicosNaArea;
            if (servico) {
                // A service row carries its code at 0-based columns 4 and 5, and the codes follow
                // the order of the services.
                EXPECT_EQ(l.mid(4, 2), QStringLiteral("S%1").arg(k + 1)) << c.nome << " line " << k + 1;
            } else {
                EXPECT_EQ(l.left(138), semLinha) << c.nome << " line " << k + 1;
            }
            if (k == 3) {
                EXPECT_EQ(l.mid(138), c.linha4Resumo) << c.nome;
            } else if (k == 5) {
                EXPECT_EQ(l.mid(138), c.linha6Resumo) << c.nome;
            } else {
                // Lines without a summary are 140 characters long with a service row and 138
                // without one.
                EXPECT_EQ(l.size(), servico ? 140 : 138) << c.nome << " line " << k + 1;
            }
        }
    }
}

TEST(NfFamiliaReferencia, ServicesAreaFeedsTheLegalTextsOfTheRowsItPrints) {
    NfDocumentBuilder alem;
    // With room for two rows, only L1 and L2 are collected, and L3 is not, because its row is not
    // printed.
    alem.parametro("QT_MAX_IT_NF_SRV", "2");
    for (int k = 1; k <= 3; ++k)
        alem.item(servico(QStringLiteral("S%1").arg(k), "100", "5", QStringLiteral("L%1").arg(k)));
    // The empty entry comes before the service texts when a product row was printed.
    EXPECT_EQ(area(alem, true).textos.textos(), (QStringList{"P", "", "L1", "L2"}));
    // Without a printed product row, no empty entry separates "P" from the service texts.
    EXPECT_EQ(area(alem, false).textos.textos(), (QStringList{"P", "L1", "L2"}));

    // No area: nothing written, nothing collected.
    NfDocumentBuilder sem;
    // An area size of zero writes no line and leaves the legal texts untouched.
    sem.parametro("QT_MAX_IT_NF_SRV", "0").item(servico("S1", "100", "5", "L1"));
    const Area a = area(sem);
    EXPECT_TRUE(a.linhas.isEmpty());
    EXPECT_EQ(a.textos.textos(), QStringList{"P"});
    // A negative, non-numeric or empty area size also writes nothing.
    for (const char* valor : {"-3", "x", ""}) {
        NfDocumentBuilder b;
        b.parametro("QT_MAX_IT_NF_SRV", valor).item(servico("S1", "100", "5", "L1"));
        EXPECT_TRUE(area(b).linhas.isEmpty()) << valor;
    }
}

TEST(NfFamiliaReferencia, AnIssRateWiderThanItsPieceTakesTheBlanksBeforeIt) {
    NfDocumentBuilder b;
    b.parametro("QT_MAX_IT_NF_SRV", "4").item(servico("S1", "100", "5", "L"));
    CamposNF s = servico("S2", "100", "5", "L");
    s.push_back({"AQ_ISS", "100"});
    b.item(s);
    const Area a = area(b);
    // The rate 100,00 needs six characters, one more than its piece, so it starts at column 137
    // instead of 138. The ISS 10,00 is the two rows' 5 + 5.
    EXPECT_EQ(a.linhas[3].mid(137), QStringLiteral("100,00   ") + QStringLiteral("10,00").rightJustified(11));
}

TEST(NfFamiliaReferencia, AreaFillWritesNothingForZeroOrLess) {
    // preenche writes the writer's blank once, followed by n line ends. For example, 3 gives "
    // \r\n\r\n\r\n". A count of zero or less writes nothing at all, not even the blank.
    const std::pair<int, const char*> casos[] = {{3, " \r\n\r\n\r\n"}, {1, " \r\n"}, {0, ""}, {-2, ""}};
    for (const auto& [n, esperado] : casos) {
        FolhaNF f;
        f.preenche(n);
        f.linha(QStringLiteral("T"), 1);
        EXPECT_EQ(f.conclui().bytes, QByteArray(esperado) + " T\r\n") << n;
    }
}

} // namespace
