// Golden transcripts of the reference-line layouts over the small fixture set, and the NF
// job's total of line ends against the total each page table states. ZALT_UPDATE_GOLDEN=1
// rewrites the files instead of comparing; a rewritten file must be checked by hand.
#include "nf_layouts/FamiliaReferenciaFixtures.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zalt;
using namespace zalt::testing;

namespace {

// Unlike the column tests, it returns both jobs, so the golden transcript and the checks below see
// the printer-code job too.
std::vector<PrintJob> imprime(const LayoutReferencia& l, const NfDocumentBuilder& b, const QString& nf) {
    const ReplyDocument reply = b.documento();
    return l.layout(DocumentoNF::de(reply).value(), nf, l.empresa, l.estabelecimento);
}

// Each test below runs once per entry of layoutsReferencia().
class NfLayoutReferencia : public ::testing::TestWithParam<LayoutReferencia> {};

// One golden file per fixture, named Ref-<layout>-<fixture>.txt. comparaComGolden must return an
// empty string, so any difference it describes is printed by the failed expectation.
TEST_P(NfLayoutReferencia, MatchesItsGoldenTranscripts) {
    const LayoutReferencia& l = GetParam();
    for (const FixtureReferencia& f : fixturesReferencia(l)) {
        const QString nome =
            QStringLiteral("Ref-%1-%2.txt").arg(QLatin1String(l.nome), QLatin1String(f.nome));
        EXPECT_EQ(comparaComGolden(nome, transcreve(imprime(l, f.doc, f.nf))), QString());
    }
}

TEST_P(NfLayoutReferencia, TwoJobsTheFirstOnlyPrinterCodes) {
    const LayoutReferencia& l = GetParam();
    const std::vector<PrintJob> jobs = imprime(l, NfDocumentBuilder().itens(2), QStringLiteral("7"));
    ASSERT_EQ(jobs.size(), 2u);
    // The printer-code job starts with a blank and byte 0x0F, holds no line end and at most five
    // bytes. The two jobs must share one documentName.
    EXPECT_TRUE(jobs[0].bytes.startsWith(" \x0F")) << jobs[0].bytes.toHex(' ').toStdString();
    EXPECT_FALSE(jobs[0].bytes.contains("\r\n"));
    EXPECT_LE(jobs[0].bytes.size(), 5);
    EXPECT_EQ(jobs[0].documentName, jobs[1].documentName);
}

// The NF job holds the stated number of line ends for every installment count from 0 to
// one above the limit, with fewer and more rows than the form's item lines.
TEST_P(NfLayoutReferencia, LineEndsAddUpToThePageTableTotal) {
    const LayoutReferencia& l = GetParam();
    // A layout with no positive limiteParcelas is swept up to 10 installments, and neither of its
    // installment extras is ever added.
    const int limite = l.limiteParcelas > 0 ? l.limiteParcelas : 9;
    const int qtMaxIt = 6;
    for (const int produtos : {0, 2, 9}) {
        for (const int servicos : {0, 2}) {
            // Runs from zero to one above the limit, so both the no-installment extra and the
            // over-limit extra are reached.
            for (int parcelas = 0; parcelas <= limite + 1; ++parcelas) {
                NfDocumentBuilder b;
                b.parametro("QT_MAX_IT", QString::number(qtMaxIt)).parametro("QT_MAX_IT_NF_SRV", "4");
                for (int k = 0; k < produtos; ++k)
                    b.item();
                for (int k = 0; k < servicos; ++k)
                    b.item(servico(QStringLiteral("S%1").arg(k), "100", "5", "ISS"));
                b.parcelas(parcelas);
                const std::vector<PrintJob> jobs = imprime(l, b, QStringLiteral("12"));
                ASSERT_EQ(jobs.size(), 2u);
                // Example: crlfFixos F, no services block, correcao 0. With two products the item
                // area keeps 6 line ends, giving F + 6; with nine it grows to nine, giving F + 9.
                // Service rows count only when todasAsLinhas is set.
                const int linhas = l.todasAsLinhas ? produtos + servicos : produtos;
                int esperado = l.crlfFixos + (l.servicos ? 4 : 0) + std::max(linhas, qtMaxIt + l.correcao);
                if (l.limiteParcelas > 0 && parcelas == 0) esperado += l.extraSemParcelas;
                if (l.limiteParcelas > 0 && parcelas > limite) esperado += l.extraAcimaDoLimite;
                EXPECT_EQ(jobs[1].bytes.count("\r\n"), esperado)
                    << l.nome << ": " << produtos << " products, " << servicos << " services, " << parcelas
                    << " installments";
            }
        }
    }
}

// The generation table and the reprint table reach the family's layouts, which print both jobs
// through the driver; company 761 reaches it from the generation table only.
TEST(NfLayoutReferenciaEscolha, BothTablesPrintTheFamilysNotasFiscais) {
    struct Caso {
        int empresa;
        int estabelecimento;
        LayoutNF geracao;
        LayoutNF reimpressao;
    };
    using L = LayoutNF;
    const Caso casos[] = {
        {1361, 1301, L::Emp1361, L::Emp1361}, {141, 1401, L::Emp1361, L::Emp1361},
        {761, 7601, L::Emp1361, L::Padrao},   {2041, 2001, L::Emp2041, L::Emp2041},
        {2161, 3341, L::Etb3341, L::Etb3341}, {2161, 3381, L::Etb3381, L::Etb3381},
        {2161, 3382, L::Etb3381, L::Etb3381}, {2161, 3384, L::Etb3381, L::Etb3381},
        {2161, 3385, L::Etb3381, L::Etb3381}, {2161, 3383, L::Etb3383, L::Etb3383},
        {2321, 2301, L::Emp2321, L::Emp2321}, {1581, 1501, L::Emp1581, L::Emp1581},
        {2801, 4081, L::Emp2801, L::Emp2801}, {2421, 3621, L::Emp2421, L::Emp2421},
        {2421, 3622, L::Emp2421, L::Emp2421},
    };
    // One XML is loaded into a fresh ReplyDocument on every pass, because printing leaves the
    // reply empty, as the last check asserts.
    const QByteArray xml = NfDocumentBuilder().itens(3).parcelas(2).xml();
    for (const Caso& c : casos) {
        for (const auto& [tabela, esperado] : {std::pair{TabelaLayoutNF::Geracao, c.geracao},
                                               std::pair{TabelaLayoutNF::Reimpressao, c.reimpressao}}) {
            EXPECT_EQ(escolheLayoutNF(tabela, c.empresa, c.estabelecimento), esperado)
                << c.empresa << "/" << c.estabelecimento;
            ReplyDocument reply;
            ASSERT_TRUE(reply.load(xml));
            MemorySpooler spooler;
            const ResultadoImpressaoNF r = imprimeNotaFiscal(tabela, reply, QStringLiteral("12"), c.empresa,
                                                             c.estabelecimento, {&spooler, {}});
            EXPECT_EQ(r.estado, ResultadoImpressaoNF::Estado::Impressa)
                << c.empresa << "/" << c.estabelecimento;
            // The Padrao layout writes one job to the spooler, and the family's layouts write two.
            EXPECT_EQ(spooler.jobs().size(), esperado == L::Padrao ? 1u : 2u)
                << c.empresa << "/" << c.estabelecimento;
            EXPECT_TRUE(reply.isEmpty()); // released
        }
    }
}

// Each instance is named after its layout, so a failure names the form.
INSTANTIATE_TEST_SUITE_P(Layouts, NfLayoutReferencia, ::testing::ValuesIn(layoutsReferencia()),
                         [](const ::testing::TestParamInfo<LayoutReferencia>& info) {
                             return std::string(info.param.nome);
                         });

} // namespace
