// Golden transcripts of every built layout for each fixture file. ZALT_UPDATE_GOLDEN=1
// rewrites the files instead of comparing; a rewritten file must be checked by hand.
#include "nf_layouts/ImprimeNFLayoutEmp7.h"
#include "nf_layouts/ImprimeNFLayoutGrafico.h"
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/RecordingCanvas.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;

namespace {

// One fixture: the reply file to load, the NF number passed to every layout, and the name part
// that the golden file names of its three layouts share.
struct Fixture {
    const char* arquivo;
    const char* nf;
    const char* golden; // name part of the golden files
};

const Fixture kFixtures[] = {
    {"nf-venda-cnpj-2-parcelas.xml", "4711", "venda-cnpj-2-parcelas"},
    {"nf-compra-cpf-entrada.xml", "815", "compra-cpf-entrada"},
    {"nf-maquinas-limites.xml", "1234567", "maquinas-limites"},
};

// Google Test calls this to print a parameter in failure messages; printing only the file name
// keeps those messages short.
void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.arquivo;
}

class NfLayoutGolden : public ::testing::TestWithParam<Fixture> {};

// comparaComGolden gives an empty QString when the transcript matches, so any other result is the
// mismatch report that EXPECT_EQ shows. Both text layouts are checked for every fixture, each with
// its own fixed pair of numeric arguments.
TEST_P(NfLayoutGolden, RawLayoutsMatchTheirTranscripts) {
    const Fixture f = GetParam();
    const ReplyDocument reply = carregaFixture(QLatin1String(f.arquivo));
    ASSERT_FALSE(reply.isEmpty()) << f.arquivo;
    const DocumentoNF doc = DocumentoNF::de(reply).value();
    const QString padrao = transcreve(ImprimeNFLayoutPadrao(doc, QLatin1String(f.nf), 100, 100));
    EXPECT_EQ(comparaComGolden(QStringLiteral("Padrao-%1.txt").arg(f.golden), padrao), QString());
    const QString emp7 = transcreve(ImprimeNFLayoutEmp7(doc, QLatin1String(f.nf), 7, 701));
    EXPECT_EQ(comparaComGolden(QStringLiteral("Emp7-%1.txt").arg(f.golden), emp7), QString());
}

// The recorded canvas calls are joined one per line, with a final line end, so the transcript
// compares as a text file that ends with a newline. The draw must report ok before its calls are
// compared.
TEST_P(NfLayoutGolden, PagePrinterLayoutMatchesItsRecordedCalls) {
    const Fixture f = GetParam();
    const ReplyDocument reply = carregaFixture(QLatin1String(f.arquivo));
    ASSERT_FALSE(reply.isEmpty()) << f.arquivo;
    RecordingCanvas canvas;
    ASSERT_TRUE(
        ImprimeNFLayoutGrafico(DocumentoNF::de(reply).value(), QLatin1String(f.nf), 2541, 2501, canvas).ok);
    EXPECT_EQ(
        comparaComGolden(QStringLiteral("Grafico-%1.txt").arg(f.golden), canvas.chamadas.join(u'\n') + u'\n'),
        QString());
}

// Test names may hold only letters, digits and underscores, so the dashes of the golden name
// become underscores, e.g. "venda-cnpj-2-parcelas" runs as "venda_cnpj_2_parcelas".
INSTANTIATE_TEST_SUITE_P(Fixtures, NfLayoutGolden, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             QString nome = QLatin1String(info.param.golden);
                             return nome.replace(u'-', u'_').toStdString();
                         });

} // namespace
