// The frame of the limited NF layouts on its own: item rule and position count, legal-text
// list and joins, classification legend, installment rows, fill and the two jobs.
#include "nf_layouts/FamiliaLimitada.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::limitada;
using zalt::testing::NfDocumentBuilder;

namespace {

// Latin-1 maps each byte to one character, so expectations written as Latin-1 literals compare
// byte for byte with a job's output, control codes included.
QString bytes(const PrintJob& job) {
    return QString::fromLatin1(job.bytes);
}

// A document with one item row per type letter; the row's code is its position ("1", "2"...)
// and its legal text the given one.
ReplyDocument documento(int limite, const QString& tipos, const QStringList& legais = {}) {
    NfDocumentBuilder b;
    // QT_MAX_IT carries the limit as text; the cases below expect limiteItens to read it back as
    // the form's number of item positions.
    b.parametro("QT_MAX_IT", QString::number(limite));
    // Each character of tipos gives one row in order, and a '-' leaves IC_TP_CAD empty. CD_PRO
    // holds the 1-based position, so a test can read which positions printed. QStringList::value
    // returns an empty string past the end of legais, so rows without a given text get an empty
    // legal text.
    for (int k = 0; k < tipos.size(); ++k)
        b.item({{"IC_TP_CAD", tipos[k] == u'-' ? QString() : QString(tipos[k])},
                {"CD_PRO", QString::number(k + 1)},
                {"DC_TXT_LEG_NF", legais.value(k)}});
    return b.documento();
}

// Each case runs percorreItens and appends the CD_PRO of every row the callback receives, so the
// expected string lists the printed positions. In {5, "PSP", "13"} the service row at position 2
// is skipped but still counts, so the third row stays within 5. In {1, "SP", ""} the only product
// sits at position 2, past the limit of 1.
TEST(NfLimitadaFrame, OnlyProductRowsWithinTheFormsPositionsPrint) {
    struct Caso {
        int limite;
        const char* tipos; // P product, S service, p lower case, - no IC_TP_CAD
        const char* impressas;
        // When set, the walk gets std::nullopt instead of the form's limit. {2, "PSPPP", "1345"}
        // then prints every product row, although QT_MAX_IT is 2.
        bool semLimite = false;
    };
    const Caso casos[] = {
        {5, "PPPPPPPP", "12345"},      // rows beyond the limit are dropped
        {5, "PSP", "13"},              // a service row uses up a position
        {1, "SP", ""},                 // product at position limit + 1
        {3, "PpP-P", "13"},            // only an exact "P"
        {0, "PP", ""},                 // a form without item lines
        {2, "PSPPP", "1345", true},    // no limit: every product row
    };
    for (const Caso& c : casos) {
        const ReplyDocument reply = documento(c.limite, QLatin1String(c.tipos));
        // The builder's document is taken to parse: the optional from DocumentoNF::de is
        // dereferenced without a check.
        const DocumentoNF d = *DocumentoNF::de(reply);
        TextosLegais textos;
        QString impressas;
        const std::optional<int> limite = c.semLimite ? std::nullopt : std::optional<int>(limiteItens(d));
        // The returned count must equal the number of rows handed to the callback, which is
        // checked below; textos is collected but not examined here.
        const int n = percorreItens(d, limite, textos, [&](int i) { impressas += d.texto(i, "CD_PRO"); });
        EXPECT_EQ(impressas, QLatin1String(c.impressas)) << c.tipos << " limit " << c.limite;
        EXPECT_EQ(n, impressas.size()) << c.tipos;
    }
}

// With limit 5, row 2 is a service and row 6 lies past the limit, so SERVICO and FORA stay out.
// The second "A" repeats row 1 and is listed once. The empty text of row 3 is kept as an entry,
// and "a" is listed apart from "A", so the comparison is case-sensitive.
TEST(NfLimitadaFrame, LegalTextsOfPrintedRowsAreListedOnceInOrder) {
    const ReplyDocument reply =
        documento(5, "PSPPPP", {"A", "SERVICO", "", "A", "a", "FORA"});
    const DocumentoNF d = *DocumentoNF::de(reply);
    TextosLegais textos;
    percorreItens(d, limiteItens(d), textos, [](int) {});
    EXPECT_EQ(textos.entradas(), QStringList({"A", "", "a"}));
}

TEST(NfLimitadaFrame, JoinsPutTheirSeparatorsAndBlanksAsTheFormsExpect) {
    struct Caso {
        QStringList entradas;
        const char* familia;
        const char* semBrancos;
    };
    // junta adds one more leading blank per entry, an empty entry included, and puts a blank, two
    // backslashes and a blank between entries; {"", "B"} therefore gives three blanks before the
    // separator. juntaSemBrancos drops empty entries and the leading blanks. Two empty entries are
    // collected once, giving a single blank and an empty text.
    const Caso casos[] = {
        {{}, "", ""},
        {{"A"}, " A", "A"},
        {{"A", ""}, "  A \\\\ ", "A \\\\ "},
        {{"A", "B", "C"}, "   A \\\\ B \\\\ C", "A \\\\ B \\\\ C"},
        {{"", "B"}, "   \\\\ B", "B"},
        {{"", ""}, " ", ""}, // listed once
    };
    for (const Caso& c : casos) {
        TextosLegais t;
        for (const QString& e : c.entradas)
            t.coleta(e);
        EXPECT_EQ(t.junta(), QString::fromUtf8(c.familia)) << c.entradas.join('|').toStdString();
        EXPECT_EQ(t.juntaSemBrancos(), QString::fromUtf8(c.semBrancos)) << c.entradas.join('|').toStdString();
    }
}

TEST(NfLimitadaFrame, PiecesAreConsecutiveAndEmptyPastTheEnd) {
    const QString t = QStringLiteral("ABCDEFGHIJ");
    // The start is 1-based and the second number is a length: start 9 with length 4 on ten
    // characters yields the last two. A start past the end, or a null text, yields an empty
    // string.
    EXPECT_EQ(pedaco(t, 1, 4), "ABCD");
    EXPECT_EQ(pedaco(t, 5, 4), "EFGH");
    EXPECT_EQ(pedaco(t, 9, 4), "IJ");
    EXPECT_EQ(pedaco(t, 13, 4), "");
    EXPECT_EQ(pedaco(QString(), 1, 4), "");
}

TEST(NfLimitadaFrame, TheLegendListsEachChangeOfGroup) {
    struct Caso {
        std::vector<std::pair<const char*, const char*>> itens; // group, class
        const char* legenda;
    };
    // The legend adds " group) class " at each change of group, comparing with the previous row's
    // group, which starts as "0". A run of equal groups shows only its first row's class: "007", "
    // 7 ", "7" and "7.0" all count as 7, so only "007) A" appears. "1,0" equals "1", while "B2" is
    // no number and is compared as text. An empty group adds nothing but becomes the previous one,
    // counting as 0.
    const Caso casos[] = {
        {{{"1", "A"}, {"1", "B"}, {"2", "C"}, {"1", "D"}}, " 1) A  2) C  1) D "},
        {{{"0", "A"}, {"3", "B"}}, " 3) B "},            // a first group of 0 adds nothing
        {{{"", "A"}, {"1", "B"}}, " 1) B "},             // no group: nothing; empty previous is 0
        {{{"", "A"}, {"0", "B"}}, ""},                   // empty previous counts as 0
        {{{"01", "A"}, {"1", "B"}}, " 01) A "},          // numeric comparison keeps the run's text
        {{{"A", "X"}, {"a", "Y"}, {"a", "Z"}}, " A) X  a) Y "}, // non-numbers compare as texts
        {{{"1", "X"}, {"1,0", "Y"}, {"B2", "Z"}}, " 1) X  B2) Z "},
        {{{"007", "A"}, {" 7 ", "B"}, {"7", "C"}, {"7.0", "D"}, {"8", "E"}, {"8", "F"}}, " 007) A  8) E "},
        {{}, ""},
    };
    for (const Caso& c : casos) {
        LegendaFiscal l;
        for (const auto& [grupo, classe] : c.itens)
            l.item(QLatin1String(grupo), QLatin1String(classe));
        EXPECT_EQ(l.texto(), QLatin1String(c.legenda)) << c.legenda;
    }
    // An empty group equals 0, and a point is read as the decimal mark, so "2" equals "2.0"; a
    // group that is no number falls back to comparing texts.
    EXPECT_TRUE(mesmoGrupo("", "0"));
    EXPECT_TRUE(mesmoGrupo("2", "2.0"));
    EXPECT_FALSE(mesmoGrupo("2", "A"));
}

// Bytes of the installment rows for QTDE_PARC from 0 to the limit plus one: each entry is its
// number between brackets; the block keeps its height.
TEST(NfLimitadaFrame, InstallmentRowsKeepTheBlockAtItsHeight) {
    struct Caso {
        const char* nome;
        LinhasDeParcelas linhas;
        int limite;
        std::vector<const char*> esperado; // by QTDE_PARC from 0
    };
    // Each entry writes its installment number between brackets, so the expected bytes show which
    // entries land on which row.
    const auto entrada = [](LinhaNF& l, const Parcela&, int i) { l.texto(QStringLiteral("[%1]").arg(i)); };
    LinhasDeParcelas duas;
    // The settings are chained with the comma operator. The expectations show that with two
    // entries per row and height 5, every QTDE_PARC from 1 to 4 yields exactly five line ends, and
    // only lines that hold entries carry the indent after the line's blank.
    duas.porLinha = 2, duas.quebraAte = 2, duas.altura = 5, duas.recuo = "  ", duas.entrada = entrada;
    LinhasDeParcelas antecipada = duas;
    // A copy of duas with height 3 and recuoAntecipado. For QTDE_PARC 2 the second row's indent "
    // " follows the first row at once, where duas leaves only the line's single blank.
    antecipada.altura = 3, antecipada.recuoAntecipado = true;
    LinhasDeParcelas tres;
    // Three entries per row and height 2. One entry gives " [1]\r\n\r\n": two line ends and no
    // indent, since recuo keeps its default.
    tres.porLinha = 3, tres.quebraAte = 3, tres.crlfLinha = 2, tres.altura = 2, tres.fechaSoComEntradas = true;
    tres.entrada = entrada;
    const Caso casos[] = {
        {"rows begin only with an entry",
         duas,
         4,
         {" <0>", "   [1]\r\n\r\n\r\n\r\n\r\n", "   [1][2]\r\n \r\n\r\n\r\n\r\n",
          "   [1][2]\r\n   [3]\r\n\r\n\r\n\r\n", "   [1][2]\r\n   [3][4]\r\n\r\n\r\n\r\n", " <5>"}},
        {"indent at once after a row",
         antecipada,
         4,
         {" <0>", "   [1]\r\n\r\n\r\n", "   [1][2]\r\n   \r\n\r\n", "   [1][2]\r\n   [3]\r\n\r\n",
          "   [1][2]\r\n   [3][4]\r\n\r\n", " <5>"}},
        {"closing line only with entries",
         tres,
         3,
         {" <0>", " [1]\r\n\r\n", " [1][2]\r\n\r\n", " [1][2][3]\r\n\r\n", " <4>"}},
    };
    for (const Caso& c : casos) {
        // The table needs one entry per QTDE_PARC from 0 to limit + 1; the last entry exercises
        // the branch above the limit.
        ASSERT_EQ(static_cast<int>(c.esperado.size()), c.limite + 2) << c.nome;
        for (int q = 0; q <= c.limite + 1; ++q) {
            const ReplyDocument reply = NfDocumentBuilder().parcelas(q).documento();
            const DocumentoNF d = *DocumentoNF::de(reply);
            PadraoParcelas p;
            p.limite = c.limite;
            // The callbacks write markers, so the bytes show which branch escreveParcelas chose:
            // "<0>" with no installments, "<limit + 1>" above the limit, otherwise the rows of
            // escreveLinhasDeParcelas for n. Each marker is written with count 0 and so has no
            // line end after it.
            p.semParcelas = [](FolhaNF& f) { f.linha(QStringLiteral("<0>"), 0); };
            p.acimaDoLimite = [&](FolhaNF& f) { f.linha(QStringLiteral("<%1>").arg(c.limite + 1), 0); };
            p.parcelas = [&](FolhaNF& f, int n) { escreveLinhasDeParcelas(f, d, n, c.linhas); };
            FolhaNF f;
            escreveParcelas(f, d, p);
            EXPECT_EQ(bytes(f.conclui()), QLatin1String(c.esperado[q])) << c.nome << ", QTDE_PARC " << q;
        }
    }
}

TEST(NfLimitadaFrame, TheFillAddsTheLayoutsConstant) {
    struct Caso {
        int limite, impressos, constante;
        bool brancoQuandoCheia;
        const char* bytes;
    };
    const Caso casos[] = {
        {5, 2, 1, false, " \r\n\r\n\r\n\r\n"},
        {5, 5, 1, false, " \r\n"},
        {5, 2, 0, false, " \r\n\r\n\r\n"},
        {5, 5, 0, false, ""},   // nothing where the form does not rely on the blank
        {5, 5, 0, true, " "},   // the blank alone, no line end
        {3, 5, 0, true, " "},   // more rows than the form holds
        {0, 0, 1, false, " \r\n"},
    };
    for (const Caso& c : casos) {
        FolhaNF f;
        preenche(f, linhasDePreenchimento(c.limite, c.impressos, c.constante), c.brancoQuandoCheia);
        EXPECT_EQ(bytes(f.conclui()), QLatin1String(c.bytes))
            << c.limite << " " << c.impressos << " " << c.constante << " " << c.brancoQuandoCheia;
    }
}

TEST(NfLimitadaFrame, TheSetUpJobAndTheNfJobAreBothNamedNotaFiscal) {
    // The sheet is created under kNomeTrabalho, yet the set-up job built from kCondensado12 and
    // the page job must both be named "Nota Fiscal". Each job's bytes begin with one blank before
    // its first line.
    FolhaNF nf(kNomeTrabalho);
    nf.linha(QStringLiteral("PAGINA"), 1);
    const std::vector<PrintJob> jobs = doisTrabalhos(kCondensado12, nf);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].documentName, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(jobs[1].documentName, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(jobs[0].bytes, QByteArray(" \x0F\x1BM"));
    EXPECT_EQ(jobs[1].bytes, QByteArray(" PAGINA\r\n"));
}

TEST(NfLimitadaFrame, TextBlocksHaveAFixedHeight) {
    struct Caso {
        const char* texto;
        int quantos;
        bool final;
        const char* bytes;
    };
    // The text is cut into pieces of 3, one per line, always writing exactly quantos lines plus
    // one empty line when final. "ABCDEFG" fills three lines, "ABCDEFGHIJKL" loses everything past
    // its sixth character, and "AB" is padded with an empty piece; an empty text writes only the
    // line ends.
    const Caso casos[] = {
        {"", 3, false, " \r\n\r\n\r\n"},
        {"", 2, true, " \r\n\r\n\r\n"},
        {"ABCDEFG", 3, false, " ABC\r\n DEF\r\n G\r\n"},
        {"ABCDEFGHIJKL", 2, true, " ABC\r\n DEF\r\n \r\n"},
        {"AB", 2, false, " AB\r\n \r\n"},
    };
    for (const Caso& c : casos) {
        FolhaNF f;
        escreveBlocoDeTexto(f, QLatin1String(c.texto), 3, c.quantos, c.final);
        EXPECT_EQ(bytes(f.conclui()), QLatin1String(c.bytes)) << c.texto;
    }
}

TEST(NfLimitadaFrame, IpiRateIsTheWholePartAfterRoundingToThreeDecimals) {
    const std::pair<const char*, const char*> casos[] = {
        {"7.5", "7"}, {"12", "12"}, {"0.5", "0"}, {"0.9996", "1"}, {"", "0"}, {"125", "125"}};
    for (const auto& [aq, taxa] : casos)
        EXPECT_EQ(taxaIpi(Decimal::fromField(QLatin1String(aq))), QLatin1String(taxa)) << aq;
}

// The IPI pieces of an item line: the rate [2 R], one blank and VL_IPI 3,456 in 6 places; a
// rate that shows as 0 (or -0) leaves 1 + 3 blanks.
TEST(NfLimitadaFrame, IpiPiecesShowTheRateAsTaxaIpiDoes) {
    // Each expected line is the rate in two places, then one blank and VL_IPI 3.456 masked as 3,46
    // in six places. When the rate shows as 0 the line is four blanks instead. -0.4 and 0.0004
    // round to zero and are blanked, while -0.9996 rounds to -1 and is printed.
    const std::pair<const char*, const char*> casos[] = {
        {"7.5", " 7   3,46"},   {"0.9996", " 1   3,46"}, {"-0.9996", "-1   3,46"}, {"-7.5", "-7   3,46"},
        {"125", "125   3,46"},  {"0.5", "    "},         {"-0.4", "    "},        {"", "    "},
        {"0.0004", "    "},
    };
    for (const auto& [aq, linha] : casos) {
        const ReplyDocument reply = NfDocumentBuilder().item({{"AQ_IPI", aq}, {"VL_IPI", "3.456"}}).documento();
        const auto doc = DocumentoNF::de(reply);
        ASSERT_TRUE(doc);
        LinhaNF l;
        // The three numbers match the blanks in place of a zero rate, the blanks after a rate, and
        // the value's width, as the expected lines show.
        pecasIpi(l, *doc, doc->itens().front(), 1, 1, 6);
        EXPECT_EQ(l.str(), QLatin1String(linha)) << aq;
    }
}

} // namespace

namespace {

TEST(NfLimitadaFrame, TheReferenceLineLeavesNoGapForAnEmptyField) {
    struct Caso {
        const char* pedido;
        const char* vendedor;
        const char* esperado;
    };
    // A present field takes 28 characters and 5 blanks.
    const auto caixa = [](const char* v) { return QString::fromLatin1(v).leftJustified(28) + QString(5, u' '); };
    // The expected texts live in std::strings that outlive the table, because Caso only keeps the
    // const char* from c_str().
    const std::string ambos = (caixa("58231") + caixa("MARCOS")).toStdString();
    const std::string vendedor = caixa("MARCOS").toStdString();
    // An empty order number drops its 33 characters entirely rather than leaving a gap, and with
    // both fields empty the line is empty.
    const Caso casos[] = {
        {"58231", "MARCOS", ambos.c_str()},
        {"", "MARCOS", vendedor.c_str()},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        const ReplyDocument reply =
            NfDocumentBuilder().cabecalho("ID_VND_DIR", c.pedido).cabecalho("VENDEDOR", c.vendedor).documento();
        EXPECT_EQ(linhaReferencias(*DocumentoNF::de(reply), {"ID_VND_DIR", "VENDEDOR"}).str(),
                  QLatin1String(c.esperado))
            << c.pedido << "/" << c.vendedor;
    }
}

} // namespace
