// The NF data document and the page model shared by every layout.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/ModeloNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "server/LeAtributo.h"

#include <gtest/gtest.h>

using namespace zalt;
using zalt::testing::NfDocumentBuilder;

namespace {

// Latin-1 maps each byte to one QChar, so printer control codes compare byte for byte.
QString bytes(const PrintJob& job) {
    return QString::fromLatin1(job.bytes);
}

// A text field is padded or cut to its width, but a number is never cut. A number wider than its
// field first takes the blanks before it, always leaving one blank after a text; e.g. "12345" in 4
// after "AB" and 2 blanks takes one blank, giving "AB 12345". Whatever width is still missing
// pushes the rest of the line right.
TEST(NfLayoutModel, TextsAreFittedAndCutNumbersAreNeverCut) {
    struct Caso {
        const char* nome;
        LinhaNF linha;
        const char* esperado;
    };
    const Caso casos[] = {
        {"text left", LinhaNF().campo("ABC", 5), "ABC  "},
        {"text right", LinhaNF().campo("ABC", 5, Alinha::Direita), "  ABC"},
        {"text as wide as its field", LinhaNF().campo("ABCDE", 5), "ABCDE"},
        {"long text cut", LinhaNF().campo("ABCDEFG", 5), "ABCDE"},
        {"long right-aligned text cut", LinhaNF().texto("AB").brancos(2).campo("12345", 4, Alinha::Direita),
         "AB  1234"},
        {"number padded", LinhaNF().numero("12,50", 8), "   12,50"},
        {"number takes the blanks before it", LinhaNF().brancos(2).numero("123456", 4), "123456"},
        {"one blank stays after text", LinhaNF().texto("AB").brancos(2).numero("12345", 4), "AB 12345"},
        {"still too wide: pushes the rest right",
         LinhaNF().texto("AB").brancos(2).numero("1234567", 4).brancos(2).texto("Z"), "AB 1234567  Z"},
        {"takes a left-aligned text's padding", LinhaNF().campo("UN", 4).brancos(1).numero("123,456", 5),
         "UN 123,456"},
        {"left-aligned number", LinhaNF().texto("AB").brancos(3).numero("123456", 4, Alinha::Esquerda),
         "AB 123456"},
        {"no blank before: pushes", LinhaNF().texto("AB").numero("123", 2), "AB123"},
    };
    // "UN" padded to 4 leaves 2 trailing blanks plus 1 explicit blank; "123,456" needs 2 more than
    // its 5, takes two of those blanks and leaves one.
    for (const Caso& c : casos)
        EXPECT_EQ(c.linha.str(), QString::fromUtf8(c.esperado)) << c.nome;
}

// A line wider than the room it reserves, and a line copied while being built, read as any other.
TEST(NfLayoutModel, AWideOrCopiedLineKeepsEveryField) {
    LinhaNF larga;
    QString esperada;
    // Each pass adds 5 + 2 + 5 characters, so 40 passes give a 480-character line that must come
    // out whole, with every field in its place.
    for (int k = 0; k < 40; ++k) {
        const QString campo = QStringLiteral("C%1").arg(k);
        larga.campo(campo, 5, k % 2 ? Alinha::Direita : Alinha::Esquerda).brancos(2).mascara(Decimal::fromInt(k), "0.00", 5);
        esperada += (k % 2 ? campo.rightJustified(5) : campo.leftJustified(5)) + QStringLiteral("  ") +
                    QStringLiteral("%1,00").arg(k).rightJustified(5);
    }
    EXPECT_EQ(larga.str(), esperada);

    LinhaNF original;
    original.texto(QStringLiteral("AB")).brancos(1);
    // After the copy, each line adds its own field without changing the other: the original
    // becomes "AB" + " " + "  XY" and the copy "AB" + " " + "CD ".
    LinhaNF copia = original;
    copia.campo(QStringLiteral("CD"), 3);
    original.campo(QStringLiteral("XY"), 3, Alinha::Direita);
    EXPECT_EQ(original.str(), QStringLiteral("AB  XY"));
    EXPECT_EQ(copia.str(), QStringLiteral("AB CD "));
}

TEST(NfLayoutModel, EveryLineBeginsWithTheWritersBlankAndEndsWithItsLineEnds) {
    FolhaNF f(QStringLiteral("Nota Fiscal"));
    // The codes follow the writer's leading blank on the sheet's first line, before the first text
    // line's own blank.
    f.codigos(QStringLiteral("\x1B\x0F"));
    f.linha(QStringLiteral("ABC"), 1);
    f.vazia(2);
    // The second argument is the number of line ends after the line; 0 keeps the next line's text,
    // with its own leading blank, on the same printed line ("   X Y"). vazia(2) writes a blank and
    // two line ends.
    f.linha(LinhaNF().brancos(2).texto("X"), 0);
    f.linha(QStringLiteral("Y"), 1);
    const PrintJob job = f.conclui();
    EXPECT_EQ(job.documentName, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(bytes(job), QStringLiteral(" \x1B\x0F ABC\r\n \r\n\r\n   X Y\r\n"));
}

TEST(NfLayoutModel, AFillOfZeroOrLessWritesNothing) {
    // A zero or negative fill adds no blank and no line end, so the next line starts the job. A
    // positive fill writes one blank and then n line ends.
    for (const int n : {0, -1, -7}) {
        FolhaNF f;
        f.preenche(n);
        f.linha(QStringLiteral("TOTAIS"), 1);
        EXPECT_EQ(bytes(f.conclui()), QStringLiteral(" TOTAIS\r\n")) << n;
    }
    FolhaNF f;
    f.preenche(3);
    EXPECT_EQ(bytes(f.conclui()), QStringLiteral(" \r\n\r\n\r\n"));
}

TEST(NfLayoutModel, SetUpJobIsTheWritersBlankAndTheCodes) {
    // The job bytes are the writer's blank followed by the codes unchanged, and the document name
    // is empty unless one is given.
    const PrintJob semNome = trabalhoConfiguracao(QStringLiteral("\x0F"));
    EXPECT_TRUE(semNome.documentName.isEmpty());
    EXPECT_EQ(semNome.bytes, QByteArray(" \x0F"));
    const PrintJob nomeado =
        trabalhoConfiguracao(QStringLiteral("\x0F\x1B\x4D"), QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(nomeado.documentName, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(nomeado.bytes, QByteArray(" \x0F\x1B\x4D"));
}

// Leading and trailing blanks are dropped before zero-filling, so " 12 " gives "000012".
// Non-numeric and empty input both give six zeros, and numbers longer than six digits stay whole.
TEST(NfLayoutModel, NfNumberIsZeroFilledToSixDigitsAndNeverCut) {
    const std::pair<const char*, const char*> casos[] = {
        {"7", "000007"}, {"45", "000045"},  {"1234", "001234"}, {"1234567", "1234567"},
        {"", "000000"},  {"abc", "000000"}, {" 12 ", "000012"},
    };
    for (const auto& [nf, esperado] : casos)
        EXPECT_EQ(numeroNF(nf), QString::fromLatin1(esperado)) << nf;
}

// Only the exact type "F" zero-fills to 11 digits with the CPF mask; any other type, lower-case
// "f" included, zero-fills to 14 digits with the CNPJ mask, e.g. "191" → "00.000.000/0001-91".
TEST(NfLayoutModel, RecipientDocumentIsZeroFilledAndMasked) {
    struct Caso {
        const char* tipo;
        const char* numero;
        const char* esperado;
    };
    const Caso casos[] = {
        {"F", "123", "000.000.001-23"},
        {"F", "12345678901", "123.456.789-01"},
        {"J", "191", "00.000.000/0001-91"},
        {"J", "4252011000110", "04.252.011/0001-10"},
        {"f", "12345678901", "00.012.345/6789-01"}, // only "F" means a person
        {"", "", "00.000.000/0000-00"},
    };
    for (const Caso& c : casos) {
        const ReplyDocument reply =
            NfDocumentBuilder().cabecalho("IC_TIP_PES", c.tipo).cabecalho("CGC_CPF", c.numero).documento();
        EXPECT_EQ(documentoDestinatario(DocumentoNF::de(reply).value()), QString::fromLatin1(c.esperado))
            << c.tipo << " " << c.numero;
    }
}

TEST(NfLayoutModel, PostcodeAndCarrierCnpjKeepTheirLeadingZeros) {
    // Both zero-fill on the left before masking: a 7-digit postcode gains one zero ("1310100" →
    // "01310-100"), and a 13-digit CNPJ likewise.
    EXPECT_EQ(cep("1310100"), QStringLiteral("01310-100"));
    EXPECT_EQ(cep("13086530"), QStringLiteral("13086-530"));
    EXPECT_EQ(cep(""), QStringLiteral("00000-000"));

    EXPECT_EQ(cnpjTransportadora("02345678000195"), QStringLiteral("02.345.678/0001-95"));
    EXPECT_EQ(cnpjTransportadora("2345678000195"), QStringLiteral("02.345.678/0001-95"));
    EXPECT_EQ(cnpjTransportadora("191"), QStringLiteral("00.000.000/0001-91"));
    EXPECT_EQ(cnpjTransportadora(""), QStringLiteral("  .   .   /    -  "));
}

// Rounding is to three decimals, half away from zero; then trailing zeros and a bare comma are
// dropped. E.g. 1.0005 → 1.001 → "1,001"; 1.00049 → 1.000 → "1"; -1.0005 → "-1,001".
TEST(NfLayoutModel, QuantityIsRoundedHalfAwayFromZeroToThreeDecimalsThenShortest) {
    const std::pair<const char*, const char*> casos[] = {
        {"2.000", "2"},      {"1.5", "1,5"},   {"0.001", "0,001"},  {"12345", "12345"},
        {"1.0005", "1,001"}, {"1.00049", "1"}, {"2.0004", "2"},     {"-1.0005", "-1,001"},
        {"1.2345", "1,235"}, {"0.0004", "0"},  {"0.0005", "0,001"}, {"3.14159", "3,142"},
    };
    for (const auto& [qtde, esperado] : casos)
        EXPECT_EQ(textoQuantidade(quantidadeArredondada(*Decimal::parsePoint(qtde))),
                  QString::fromLatin1(esperado))
            << qtde;
}

// Values are exact decimals, so 2.675 rounds half away from zero to 2,68, which a binary double
// would not give. Grouping goes on past the mask's pattern (12.345.678,90), and a result that
// rounds to zero shows no minus sign.
TEST(NfLayoutModel, MasksOnExactDecimals) {
    struct Caso {
        const char* valor;
        const char* mascara;
        const char* esperado;
    };
    const Caso casos[] = {
        {"1234.5", "###,###0.00", "1.234,50"}, {"12345678.9", "###,###0.00", "12.345.678,90"},
        {"0.005", "###,###0.00", "0,01"},      {"-0.004", "###,###0.00", "0,00"},
        {"1234.5", "####0.00", "1234,50"},     {"1234.5", "##,###0.00", "1.234,50"},
        {"26", "###,###0.000", "26,000"},      {"1234.5678", "###,###0.000", "1.234,568"},
        {"2.675", "####0.00", "2,68"},         {"-2.675", "####0.00", "-2,68"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(mascara(*Decimal::parsePoint(c.valor), c.mascara), QString::fromLatin1(c.esperado))
            << c.valor;
}

// A non-negative value gets a blank where a minus sign would stand, and the point is always '.',
// never the comma of the printed forms.
TEST(NfLayoutModel, InvariantFormHasALeadingBlankAndADecimalPoint) {
    const std::pair<const char*, const char*> casos[] = {
        {"3.5", " 3.5"}, {"0", " 0"}, {"12", " 12"}, {"-2", "-2"}};
    for (const auto& [valor, esperado] : casos)
        EXPECT_EQ(formaInvariante(*Decimal::parsePoint(valor)), QString::fromLatin1(esperado)) << valor;
}

// Control characters become blanks one for one, e.g. ESC, FF and SO in the company name.
// Unparseable totals ("1.234.5", "x12", "") read as zero. Row numbers follow the child order: 0 is
// the header, 1 the totals, 2 the parameters, and 3 on are items.
TEST(NfLayoutModel, DocumentReadsTextsWithoutControlCharactersAndNumbersSafely) {
    const ReplyDocument reply = NfDocumentBuilder()
                                    .cabecalho("RAZAO", QStringLiteral("ACME\x1B@\x0C LTDA\x0E"))
                                    .cabecalho("QTDE_PARC", "abc")
                                    .total("VALOR_ICMS", "")
                                    .total("VALOR_TOTAL", "1234.5")
                                    .total("VALOR_FRETE", "1.234.5")
                                    .total("VALOR_SEGURO", "x12")
                                    .parametro("QT_MAX_IT", "99999")
                                    .item({{"ICMS", "7.5"}, {"IPI", ""}, {"QTDE", "ABC"}})
                                    .documento();
    const DocumentoNF d = DocumentoNF::de(reply).value();
    ASSERT_TRUE(d.valido());
    EXPECT_EQ(d.cabecalho("RAZAO"), QStringLiteral("ACME @  LTDA "));
    EXPECT_EQ(d.cabecalho("AUSENTE"), QString());

    EXPECT_EQ(d.total("VALOR_TOTAL"), *Decimal::parsePoint("1234.5"));
    for (const char* campo : {"VALOR_ICMS", "VALOR_FRETE", "VALOR_SEGURO", "AUSENTE"})
        EXPECT_TRUE(d.total(campo).isZero()) << campo;
    EXPECT_TRUE(d.numero(3, "QTDE").isZero());

    // The as-read form uses a decimal comma and is "0" for an empty, missing or unparseable value.
    EXPECT_EQ(d.numeroComoLido(3, "ICMS"), QStringLiteral("7,5"));
    EXPECT_EQ(d.numeroComoLido(3, "IPI"), QStringLiteral("0"));
    EXPECT_EQ(d.numeroComoLido(3, "AUSENTE"), QStringLiteral("0"));
    EXPECT_EQ(d.numeroComoLido(3, "QTDE"), QStringLiteral("0"));

    EXPECT_EQ(d.inteiro(0, "QTDE_PARC"), 0);
    // Integers are capped at 32767, and a name is matched exactly, so QT_MAX_IT does not answer
    // for QT_MAX_IT_NF_SRV.
    EXPECT_EQ(d.inteiro(2, "QT_MAX_IT"), 32767);
    EXPECT_EQ(d.inteiro(2, "QT_MAX_IT_NF_SRV"), 0);
    EXPECT_EQ(d.inteiro(2, "AUSENTE"), 0);
}

// A reply whose root is not PRINCIPAL, or that was never loaded, gives no document.
TEST(NfLayoutModel, AReplyWithoutPrincipalIsNoNfDocument) {
    ReplyDocument reply;
    ASSERT_TRUE(reply.load("<?xml version=\"1.0\"?><OUTRO A=\"1\" B=\"OK\"/>"));
    EXPECT_FALSE(DocumentoNF::de(reply).has_value());
    ReplyDocument vazio;
    EXPECT_FALSE(DocumentoNF::de(vazio).has_value());
}

// The document is a view over the reply: it is made from a reply that outlives it only.
template <typename R>
concept FazDocumento = requires(R&& r) {
    DocumentoNF::de(std::forward<R>(r));
};
static_assert(FazDocumento<const ReplyDocument&>);
static_assert(FazDocumento<ReplyDocument&>);
// A temporary reply, const or not, must fail to compile here, so a document can never be made from
// a reply that dies at the end of the statement.
static_assert(!FazDocumento<ReplyDocument>);
static_assert(!FazDocumento<const ReplyDocument>);

// The index gives what the row reader gives, for every row and name form.
TEST(NfLayoutModel, IndexedFieldsReadAsTheRowReaderReadsThem) {
    ReplyDocument reply;
    ASSERT_TRUE(reply.load(
        "<?xml version=\"1.0\"?><PRINCIPAL A=\"x\" B=\"OK\">"
        "<H Razao=\"ACME\" QTDE_PARC=\"2\" vl_prn_doc1=\"10.5\" VL_PRN_DOC2=\"3.25\" z:DC_OBS=\"obs\"/>"
        "<T VALOR_TOTAL=\"1234.5\"/><P QT_MAX_IT=\"12\"/>"
        "<ITEM CD_PRO=\"7\" cd_pro=\"8\" QTDE=\"2.5\"/></PRINCIPAL>"));
    const DocumentoNF d = DocumentoNF::de(reply).value();
    const pugi::xml_node principal = reply.selectSingleNode("PRINCIPAL");
    struct Caso {
        int linha;
        const char* campo;
    };
    // Rows 4 and -1 have no child, and the name forms mix case and a prefixed attribute, so each
    // lookup rule is compared against the row reader.
    const Caso casos[] = {{0, "Razao"},       {0, "RAZAO"},       {0, "razao"},       {0, "QTDE_PARC"},
                          {0, "vl_prn_doc1"}, {0, "VL_PRN_DOC1"}, {0, "VL_PRN_DOC2"}, {0, "DC_OBS"},
                          {0, "AUSENTE"},     {1, "VALOR_TOTAL"}, {2, "QT_MAX_IT"},   {3, "CD_PRO"},
                          {3, "cd_pro"},      {3, "QTDE"},        {4, "CD_PRO"},      {-1, "CD_PRO"}};
    for (const Caso& c : casos) {
        EXPECT_EQ(d.texto(c.linha, c.campo), LeTexto(principal, c.linha, QLatin1String(c.campo)))
            << c.linha << " " << c.campo;
        // The const char* and QLatin1String overloads of texto must agree.
        EXPECT_EQ(d.texto(c.linha, QLatin1String(c.campo)), d.texto(c.linha, c.campo)) << c.campo;
        const QString numero = LeNumero(principal, c.linha, QLatin1String(c.campo));
        // The expected number is LeNumero's text parsed with a decimal comma, falling back to zero
        // when it does not parse.
        const Decimal esperado = Decimal::parseBrazilian(numero).value_or(Decimal());
        EXPECT_EQ(d.numero(c.linha, c.campo), esperado) << c.linha << " " << c.campo;
    }
    // Spot values, so the comparison above is not between two equal faults.
    EXPECT_EQ(d.cabecalho("RAZAO"), QString()); // present, but not under that exact name
    EXPECT_EQ(d.cabecalho("Razao"), QStringLiteral("ACME"));
    // The attribute vl_prn_doc1="10.5" exists, but numbers are looked up by the upper-case name,
    // which is absent, so it reads as zero.
    EXPECT_EQ(d.numero(0, "vl_prn_doc1"), Decimal()); // a number is read under the upper-case name
    EXPECT_EQ(d.numero(0, "VL_PRN_DOC2"), *Decimal::parsePoint("3.25"));
    EXPECT_EQ(d.texto(3, "cd_pro"), QStringLiteral("8"));
    EXPECT_EQ(d.numeroComoLido(3, "QTDE"), QStringLiteral("2,5"));
    EXPECT_EQ(d.inteiro(2, "QT_MAX_IT"), 12);
}

// A number as read keeps the blanks around it and blanks control characters, as its text does.
TEST(NfLayoutModel, ANumberAsReadIsItsTextWithADecimalComma) {
    ReplyDocument reply;
    ASSERT_TRUE(reply.load("<?xml version=\"1.0\"?><PRINCIPAL A=\"x\" B=\"OK\"><H/><T/><P/>"
                           "<ITEM ICMS=\"&#9;7.5&#13;\" IPI=\" -1,25 \" QTDE=\"12\" PESO=\"1.2.3\"/></PRINCIPAL>"));
    const DocumentoNF d = DocumentoNF::de(reply).value();
    struct Caso {
        const char* campo;
        const char* lido;
    };
    // Tab and carriage return turn into blanks that stay, giving " 7,5 ". An unparseable "1.2.3"
    // reads as "0", not as its text, which is why the text comparison below is skipped for it.
    for (const Caso& c : {Caso{"ICMS", " 7,5 "}, Caso{"IPI", " -1,25 "}, Caso{"QTDE", "12"}, Caso{"PESO", "0"}}) {
        EXPECT_EQ(d.numeroComoLido(3, c.campo), QLatin1String(c.lido)) << c.campo;
        if (QLatin1String(c.lido) != QLatin1String("0")) {
            EXPECT_EQ(d.numeroComoLido(3, c.campo), QString(d.texto(3, c.campo)).replace(u'.', u',')) << c.campo;
        }
    }
    EXPECT_EQ(d.itens(), std::vector<int>{3});
}

// A value is decoded when first asked for and kept: whichever way it is read first, as text or
// as a number, from the document or from a copy of it, every later read gives the same.
TEST(NfLayoutModel, AValueReadsTheSameWhicheverWayItIsFirstRead) {
    const ReplyDocument reply = NfDocumentBuilder()
                                    .item({{"QTDE", " 2.5 "}, {"ICMS", "7,25"}, {"IPI", "1.2.3"}, {"PESO", "x"}})
                                    .item({{"QTDE", "3"}, {"DESCRICAO", "PARAFUSO\x1B 3/8"}})
                                    .documento();
    struct Leitura {
        QString texto, comoLido;
        Decimal numero;
        bool operator==(const Leitura&) const = default;
    };
    // The two readers use opposite orders, so each case is checked once with the text decoded
    // first and once with the number decoded first.
    const auto porTexto = [](const DocumentoNF& d, int linha, const char* campo) {
        Leitura l;
        l.texto = d.texto(linha, campo);
        l.comoLido = d.numeroComoLido(linha, campo);
        l.numero = d.numero(linha, campo);
        return l;
    };
    const auto porNumero = [](const DocumentoNF& d, int linha, const char* campo) {
        Leitura l;
        l.numero = d.numero(linha, campo);
        l.comoLido = d.numeroComoLido(linha, campo);
        l.texto = d.texto(linha, campo);
        return l;
    };
    struct Caso {
        int linha;
        const char* campo;
        Leitura esperada;
    };
    // A comma is accepted in input ("7,25" → 7.25), surrounding blanks do not stop parsing, and a
    // text holding a control character reads as a number of zero.
    const Caso casos[] = {
        {3, "QTDE", {QStringLiteral(" 2.5 "), QStringLiteral(" 2,5 "), *Decimal::parsePoint("2.5")}},
        {3, "ICMS", {QStringLiteral("7,25"), QStringLiteral("7,25"), *Decimal::parsePoint("7.25")}},
        {3, "IPI", {QStringLiteral("1.2.3"), QStringLiteral("0"), Decimal()}},
        {3, "PESO", {QStringLiteral("x"), QStringLiteral("0"), Decimal()}},
        {4, "QTDE", {QStringLiteral("3"), QStringLiteral("3"), Decimal::fromInt(3)}},
        {4, "DESCRICAO", {QStringLiteral("PARAFUSO  3/8"), QStringLiteral("0"), Decimal()}},
        {4, "AUSENTE", {QString(), QStringLiteral("0"), Decimal()}},
    };
    const DocumentoNF primeiro = DocumentoNF::de(reply).value();
    // Separate documents over the same reply, so the number-first reads do not find values already
    // decoded by the text-first reads.
    const DocumentoNF segundo = DocumentoNF::de(reply).value();
    for (const Caso& c : casos) {
        EXPECT_EQ(porTexto(primeiro, c.linha, c.campo), c.esperada) << c.linha << " " << c.campo;
        EXPECT_EQ(porNumero(segundo, c.linha, c.campo), c.esperada) << c.linha << " " << c.campo;
        const DocumentoNF copia = primeiro; // shares what the first one decoded
        EXPECT_EQ(porNumero(copia, c.linha, c.campo), c.esperada) << c.linha << " " << c.campo;
        // Reading the first document again after its copy was read must still give the same
        // values.
        EXPECT_EQ(porTexto(primeiro, c.linha, c.campo), c.esperada) << c.linha << " " << c.campo;
    }
}

// Texts are decoded side by side into shared storage: each still reads whole and ends in a null,
// a copy taken out lives on after the document and the reply, and changing a copy changes
// neither the document's text nor the texts decoded beside it.
TEST(NfLayoutModel, TextsTakenFromTheDocumentAreIndependentValues) {
    const QString longo(5000, u'L'); // longer than the storage's blocks
    NfDocumentBuilder builder;
    for (int i = 0; i < 300; ++i) // enough texts to fill several blocks
        builder.item({{"CD_PRO", QString::number(i)}, {"DESCRICAO", QStringLiteral("PECA %1").arg(i)}});
    builder.cabecalho("RAZAO", longo);
    std::vector<QString> copias;
    QString razao;
    {
        const ReplyDocument reply = builder.documento();
        const DocumentoNF d = DocumentoNF::de(reply).value();
        for (const int i : d.itens()) {
            // The copies are kept beyond the block, so they are read after both the document and
            // the reply are destroyed.
            copias.push_back(d.texto(i, "CD_PRO"));
            copias.push_back(d.texto(i, "DESCRICAO"));
        }
        razao = d.cabecalho("RAZAO");
        QString mudada = d.texto(d.itens().front(), "CD_PRO");
        mudada += QStringLiteral("XYZ");
        // Appending to a copy and writing into it must leave the document's own text and the
        // neighbouring DESCRICAO unchanged.
        mudada[0] = u'9';
        EXPECT_EQ(mudada, QStringLiteral("9XYZ"));
        EXPECT_EQ(d.texto(d.itens().front(), "CD_PRO"), QStringLiteral("0"));
        EXPECT_EQ(d.texto(d.itens().front(), "DESCRICAO"), QStringLiteral("PECA 0"));
    }
    EXPECT_EQ(razao, longo);
    ASSERT_EQ(copias.size(), 600u);
    for (int i = 0; i < 300; ++i) {
        const QString& codigo = copias[2 * static_cast<std::size_t>(i)];
        const QString& descricao = copias[2 * static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(codigo, QString::number(i));
        EXPECT_EQ(descricao, QStringLiteral("PECA %1").arg(i));
        // A QString's data holds a null at index size(); each text must have its own, even though
        // the texts were decoded next to each other.
        EXPECT_EQ(codigo.utf16()[codigo.size()], u'\0') << i;
        EXPECT_EQ(descricao.utf16()[descricao.size()], u'\0') << i;
    }
    copias.back().append(QStringLiteral(" NOVA")); // the last holder of its block may grow it
    EXPECT_EQ(copias.back(), QStringLiteral("PECA 299 NOVA"));
    // The CD_PRO text decoded next to the grown DESCRICAO still reads "299".
    EXPECT_EQ(copias[copias.size() - 2], QStringLiteral("299"));
}

// Only children at index 3 or later whose element name is exactly "ITEM" are listed. Indices count
// every child, so an element between items gives {3, 5}, and a lower-case "item" is skipped.
TEST(NfLayoutModel, ItemLoopVisitsTheChildrenFromIndexThreeNamedItem) {
    struct Caso {
        const char* nome;
        NfDocumentBuilder doc;
        std::vector<int> esperado;
    };
    const Caso casos[] = {
        {"no item row", NfDocumentBuilder(), {}},
        {"one item", NfDocumentBuilder().item(), {3}},
        {"three items", NfDocumentBuilder().itens(3), {3, 4, 5}},
        {"other element between items",
         NfDocumentBuilder().item().filhoBruto("<OBS A=\"1\"/>").item(),
         {3, 5}},
        {"other element after the items", NfDocumentBuilder().item().item().filhoBruto("<FIM/>"), {3, 4}},
        {"child 3 is not an item", NfDocumentBuilder().filhoBruto("<OBS/>").item(), {4}},
        {"name case counts", NfDocumentBuilder().filhoBruto("<item CD_PRO=\"1\"/>").item(), {4}},
    };
    for (const Caso& c : casos) {
        const ReplyDocument reply = c.doc.documento();
        EXPECT_EQ(DocumentoNF::de(reply).value().itens(), c.esperado) << c.nome;
    }
}

TEST(NfLayoutModel, InstallmentGridWritesFullLinesThenTheRest) {
    GradeParcelas g;
    g.limite = 7;
    g.porLinha = 3;
    g.recuo = QStringLiteral(">");
    // The callback gets the installment, its 1-based number i, and lugar, its 0-based place in the
    // line. Each grid line starts with recuo after the writer's blank.
    g.entrada = [](LinhaNF& l, const Parcela& p, int i, int lugar) {
        l.texto(QStringLiteral("[%1:%2 %3 %4 %5]")
                    .arg(i)
                    .arg(lugar)
                    .arg(p.documento, p.vencimento, mascara(p.valor, "####0.00")));
    };
    // The result is the number of line ends written after the last line; nullopt leaves that write
    // out.
    g.crlfFinal = [](int q) -> std::optional<int> {
        if (q == 3) return std::nullopt;
        return 9;
    };
    g.semParcelas = [](FolhaNF& f) { f.linha(QStringLiteral("NENHUMA"), 1); };
    g.acimaDoLimite = [](FolhaNF& f) { f.linha(QStringLiteral("MAIOR"), 1); };

    const auto escreve = [&](const NfDocumentBuilder& b) {
        const ReplyDocument reply = b.documento();
        FolhaNF f;
        escreveParcelas(f, DocumentoNF::de(reply).value(), g);
        return bytes(f.conclui());
    };
    const QString crlf9 = QStringLiteral("\r\n").repeated(9);
    // A missing or negative count (-2) writes the no-installments line, and 8, which is above
    // limite 7, writes the over-limit line instead of any entries.
    EXPECT_EQ(escreve(NfDocumentBuilder()), QStringLiteral(" NENHUMA\r\n"));
    EXPECT_EQ(escreve(NfDocumentBuilder().cabecalho("QTDE_PARC", "-2")), QStringLiteral(" NENHUMA\r\n"));
    EXPECT_EQ(escreve(NfDocumentBuilder().parcelas(8)), QStringLiteral(" MAIOR\r\n"));
    // Four installments make one full line of porLinha 3, then a line with the fourth alone, then
    // the 9 final line ends. The value is 100 / 4 = 25,00 each.
    EXPECT_EQ(escreve(NfDocumentBuilder().total("VALOR_TOT_NF", "100").parcelas(4)),
              QStringLiteral(" >[1:0 004711/1 13/04/2024 25,00][2:1 004711/2 13/05/2024 25,00]"
                             "[3:2 004711/3 12/06/2024 25,00]\r\n >[4:0 004711/4 12/07/2024 25,00]") +
                  crlf9);
    // The last write is left out where the layout says so; a full line was already written.
    EXPECT_EQ(escreve(NfDocumentBuilder().total("VALOR_TOT_NF", "90").parcelas(3)),
              QStringLiteral(" >[1:0 004711/1 13/04/2024 30,00][2:1 004711/2 13/05/2024 30,00]"
                             "[3:2 004711/3 12/06/2024 30,00]\r\n"));
    // Missing installment fields print as their defaults.
    EXPECT_EQ(escreve(NfDocumentBuilder().cabecalho("QTDE_PARC", "1")),
              QStringLiteral(" >[1:0   0,00]") + crlf9);
}

} // namespace
