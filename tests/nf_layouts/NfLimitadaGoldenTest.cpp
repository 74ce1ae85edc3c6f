// Golden transcripts of the limited NF layouts over three documents each: mixed rows with
// decimal quantities and a large IPI value, the installment limit with a full item area, one
// installment above the limit with an empty item area. ZALT_UPDATE_GOLDEN=1 rewrites them; a
// rewritten file must be checked by hand against the form's page table.
#include "nf_layouts/LayoutsLimitados.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/Transcricao.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;

namespace {

class NfLimitadaGolden : public ::testing::TestWithParam<LayoutLimitado> {};

std::vector<PrintJob> imprime(const LayoutLimitado& l, const NfDocumentBuilder& b, const QString& nf) {
    const ReplyDocument reply = b.documento();
    return l.imprime(*DocumentoNF::de(reply), nf, l.empresa, l.estabelecimento);
}

TEST_P(NfLimitadaGolden, JobsAreNamedNotaFiscalAfterTheirSetUpCodes) {
    const LayoutLimitado l = GetParam();
    const std::vector<PrintJob> jobs = imprime(l, documentoMisto(), "4711");
    ASSERT_EQ(jobs.size(), l.configuracao ? 2u : 1u);
    for (const PrintJob& j : jobs)
        EXPECT_EQ(j.documentName, QStringLiteral("Nota Fiscal"));
    if (l.configuracao)
        EXPECT_EQ(jobs[0].bytes, QByteArray(l.configuracao));
    else
        EXPECT_TRUE(jobs[0].bytes.startsWith(" \x0F\x1BG "));
}

TEST_P(NfLimitadaGolden, MatchesItsTranscripts) {
    const LayoutLimitado l = GetParam();
    const int limite = std::max(l.limiteParcelas, 1);
    const struct {
        const char* nome;
        NfDocumentBuilder doc;
        const char* nf;
    } casos[] = {
        {"misto", documentoMisto(), "4711"},
        {"limite", documentoLimite(l.limiteParcelas), "1234567"},
        {"acima", documentoAcima(limite + 1), "815"},
    };
    for (const auto& c : casos) {
        const QString nome = QStringLiteral("Limitada-%1-%2.txt").arg(QLatin1String(l.nome), QLatin1String(c.nome));
        EXPECT_EQ(comparaComGolden(nome, transcreve(imprime(l, c.doc, QLatin1String(c.nf)))), QString());
    }
}

// Whatever the number of installments and of printed rows, the page takes the same number of
// line ends: every block keeps its height.
TEST_P(NfLimitadaGolden, ThePageKeepsItsHeight) {
    const LayoutLimitado l = GetParam();
    const auto crlf = [&](const NfDocumentBuilder& b) {
        return imprime(l, b, "1").back().bytes.count("\r\n");
    };
    const qsizetype referencia = crlf(documentoLimite(0));
    for (int q = 0; q <= l.limiteParcelas + 1; ++q) {
        EXPECT_EQ(crlf(documentoLimite(q)), referencia) << "QTDE_PARC " << q;
        EXPECT_EQ(crlf(documentoAcima(q)), referencia) << "QTDE_PARC " << q << ", empty item area";
    }
}

// Both choice tables send the layout's company and establishment to it, and the driver prints
// its jobs; a refused first job stops the print and is reported; a reply without PRINCIPAL is
// refused before any job.
TEST_P(NfLimitadaGolden, PrintsThroughBothChoiceTablesAndReportsFailures) {
    const LayoutLimitado l = GetParam();
    for (const TabelaLayoutNF tabela : {TabelaLayoutNF::Geracao, TabelaLayoutNF::Reimpressao}) {
        EXPECT_EQ(escolheLayoutNF(tabela, l.empresa, l.estabelecimento), l.layout) << l.nome;
        MemorySpooler spooler;
        ReplyDocument reply = documentoMisto().documento();
        const ResultadoImpressaoNF r =
            imprimeNotaFiscal(tabela, reply, "4711", l.empresa, l.estabelecimento, {&spooler, {}});
        EXPECT_EQ(r.estado, ResultadoImpressaoNF::Estado::Impressa) << l.nome;
        EXPECT_TRUE(reply.isEmpty());
        const std::vector<PrintJob> esperado = imprime(l, documentoMisto(), "4711");
        ASSERT_EQ(spooler.jobs().size(), esperado.size());
        EXPECT_EQ(spooler.jobs().back().bytes, esperado.back().bytes);
    }

    MemorySpooler recusa;
    recusa.failJobNumber(1);
    const ReplyDocument reply = documentoMisto().documento();
    const ResultadoImpressaoNF r = imprimeLayoutNF(l.layout, reply, "4711", l.empresa, l.estabelecimento, {&recusa, {}});
    EXPECT_EQ(r.estado, ResultadoImpressaoNF::Estado::Falhou);
    EXPECT_EQ(recusa.offered(), 1) << "nothing after the refused job";
    EXPECT_FALSE(r.motivo.isEmpty());

    MemorySpooler nada;
    ReplyDocument semPrincipal;
    semPrincipal.load("<?xml version=\"1.0\"?><OUTRO><CABECALHO/></OUTRO>");
    EXPECT_EQ(imprimeLayoutNF(l.layout, semPrincipal, "4711", l.empresa, l.estabelecimento, {&nada, {}}).estado,
              ResultadoImpressaoNF::Estado::Falhou);
    EXPECT_EQ(nada.offered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NfLimitadaGolden, ::testing::ValuesIn(kLayoutsLimitados),
                         [](const ::testing::TestParamInfo<LayoutLimitado>& info) {
                             return QString::fromLatin1(info.param.nome).replace(u'-', u'_').toStdString();
                         });

} // namespace
