// The real page device into PDF files, read back with poppler's pdftotext and pdfimages; the
// page-printer NF layout through it; and a page document that cannot be delivered whole.
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "platform/page/QtPageCanvas.h"
#include "support/LimitesDoSistema.h"
#include "support/PastaDeImpressao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zalt;
using zalt::test::PastaDeImpressao;
using zalt::testing::carregaFixture;
using zalt::testing::NfDocumentBuilder;

namespace {

QString textoDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(NfLayoutPdf, GraficoPrintsOnePageWithTheNfNumberAndTheRecipient) {
    PastaDeImpressao pasta;
    ReplyDocument reply = carregaFixture(QStringLiteral("nf-venda-cnpj-2-parcelas.xml"));
    ASSERT_FALSE(reply.isEmpty());
    DestinoImpressaoNF destino;
    destino.abreImpressoraPagina = [&] { return pasta.abre(QStringLiteral("Nota Fiscal 4711")); };
    const ResultadoImpressaoNF r =
        imprimeNotaFiscal(TabelaLayoutNF::Reimpressao, reply, "4711", 2541, 2501, destino);
    ASSERT_EQ(r.estado, ResultadoImpressaoNF::Estado::Impressa) << r.motivo.toStdString();

    ASSERT_EQ(pasta.pdfs().size(), 1);
    const QString texto = textoDoPdf(pasta.pdfs().front());
    EXPECT_TRUE(texto.contains(QStringLiteral("004711"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("SAÍDA")));
    EXPECT_EQ(texto.count(u'\f'), 1) << "one page, no blank page after it";
}

// The page-printer layout given a weight beyond the range: no PDF reaches the print folder.
TEST(NfLayoutPdf, GraficoWithAValueOutOfRangeLeavesThePrintFolderEmpty) {
    PastaDeImpressao pasta;
    ReplyDocument reply = NfDocumentBuilder::comItensForaDaFaixa().documento();
    DestinoImpressaoNF destino;
    destino.abreImpressoraPagina = [&] { return pasta.abre(QStringLiteral("Nota Fiscal 4711")); };
    const ResultadoImpressaoNF r =
        imprimeNotaFiscal(TabelaLayoutNF::Reimpressao, reply, "4711", 2541, 2501, destino);
    EXPECT_EQ(r.layout, LayoutNF::Grafico);
    EXPECT_EQ(r.estado, ResultadoImpressaoNF::Estado::Falhou);
    EXPECT_EQ(r.motivo, kMotivoForaDaFaixa);
    EXPECT_TRUE(pasta.entradas().isEmpty()) << pasta.entradas().join(u' ').toStdString();
}

// With a folder as the print destination, each page document becomes a PDF file there, named
// after the time and the document (a "/" in the name cannot leave the folder). A document of the
// same name and time never takes the place of the one already there.
TEST(NfLayoutPdf, AFolderDestinationReceivesOnePdfPerDocument) {
    PastaDeImpressao pasta;
    for (const char* texto : {"primeira", "segunda"}) {
        std::unique_ptr<PageCanvas> canvas = pasta.abre(QStringLiteral("Nota Fiscal 12/3"));
        EXPECT_TRUE(canvas->text(2, 2, QString::fromLatin1(texto), PageFont{}));
        EXPECT_TRUE(canvas->end()) << canvas->error().toStdString();
    }
    EXPECT_EQ(pasta.entradas(), QStringList({QStringLiteral("20090107-100000-Nota Fiscal 12_3 (2).pdf"),
                                             QStringLiteral("20090107-100000-Nota Fiscal 12_3.pdf")}));
    const QStringList pdfs = pasta.pdfs();
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_TRUE(textoDoPdf(pdfs[1]).contains(QStringLiteral("primeira")));
    EXPECT_TRUE(textoDoPdf(pdfs[0]).contains(QStringLiteral("segunda")));
}

TEST(NfLayoutPdf, AnUnwritablePdfIsOneFailureWithItsReason) {
    QTemporaryDir dir;
    QFile arquivo(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    const QString pastaImpossivel = dir.filePath(QStringLiteral("arquivo/impressoes")); // under a file
    FolderSpooler spooler(pastaImpossivel);
    DestinoImpressaoNF destino;
    destino.abreImpressoraPagina = [&] {
        return std::make_unique<QtPageCanvas>(spooler, QStringLiteral("nf"), QDateTime());
    };
    ReplyDocument reply = carregaFixture(QStringLiteral("nf-venda-cnpj-2-parcelas.xml"));
    const ResultadoImpressaoNF r =
        imprimeNotaFiscal(TabelaLayoutNF::Geracao, reply, "4711", 2541, 2501, destino);
    EXPECT_EQ(r.estado, ResultadoImpressaoNF::Estado::Falhou);
    EXPECT_TRUE(r.motivo.contains(pastaImpossivel)) << r.motivo.toStdString();
}

// The document goes to the spooler whole, once, when it ends: a PDF job named after the document
// and the time it was drawn; one the spooler refuses is a failed document, with the spooler's
// reason; one never ended, or that failed halfway, is never offered.
TEST(PageDocumentDelivery, AnEndedDocumentIsOnePdfJobAndItsRefusalItsFailure) {
    const QDateTime quando(QDate(2009, 1, 7), QTime(10, 0, 5));
    MemorySpooler spooler;
    {
        QtPageCanvas canvas(spooler, QStringLiteral("Duplicatas e Recibos"), quando);
        ASSERT_TRUE(canvas.text(2, 2, QStringLiteral("um"), PageFont{}));
        ASSERT_TRUE(canvas.newPage());
        ASSERT_TRUE(canvas.text(2, 2, QStringLiteral("dois"), PageFont{}));
        EXPECT_EQ(spooler.offered(), 0) << "nothing leaves before the end";
        ASSERT_TRUE(canvas.end()) << canvas.error().toStdString();
    }
    ASSERT_EQ(spooler.jobs().size(), 1u);
    const PrintJob& job = spooler.jobs().front();
    EXPECT_EQ(job.format, JobFormat::Pdf);
    EXPECT_EQ(job.documentName, QStringLiteral("Duplicatas e Recibos"));
    EXPECT_EQ(job.created, quando);
    EXPECT_TRUE(job.bytes.startsWith("%PDF-"));
    EXPECT_TRUE(job.bytes.trimmed().endsWith("%%EOF")) << "a complete PDF";

    spooler.clear();
    {
        QtPageCanvas nuncaEncerrado(spooler, QStringLiteral("x"), quando);
        ASSERT_TRUE(nuncaEncerrado.text(2, 2, QStringLiteral("x"), PageFont{}));
    }
    {
        QtPageCanvas falhou(spooler, QStringLiteral("x"), quando);
        ASSERT_TRUE(falhou.text(2, 2, QStringLiteral("x"), PageFont{}));
        EXPECT_FALSE(falhou.picture(1, 1, QStringLiteral("/nao/existe.jpg")));
        EXPECT_FALSE(falhou.end());
    }
    EXPECT_EQ(spooler.offered(), 0);

    spooler.failAll(true);
    QtPageCanvas recusado(spooler, QStringLiteral("x"), quando);
    ASSERT_TRUE(recusado.text(2, 2, QStringLiteral("x"), PageFont{}));
    EXPECT_FALSE(recusado.end());
    EXPECT_EQ(recusado.error(), QStringLiteral("A impressora recusou o trabalho 1."));
    EXPECT_FALSE(recusado.end()) << "ended once";
}

// A print folder on a full disk (files of this process stop growing at 4 KiB), for a document of
// one page and one of many: the document fails with the system's reason and nothing is left in
// the folder, neither under the document's name nor as a temporary file.
TEST(PageDocumentDelivery, AFullDiskFailsTheDocumentAndLeavesNothing) {
    for (const int paginas : {1, 40}) {
        PastaDeImpressao pasta;
        test::ArquivosAte limite(4096);
        ASSERT_TRUE(limite.ativo());
        std::unique_ptr<PageCanvas> canvas = pasta.abre(QStringLiteral("Duplicatas e Recibos"));
        for (int p = 1; p <= paginas; ++p) {
            ASSERT_TRUE(canvas->text(2, 2, QStringLiteral("PÁGINA %1").arg(p), PageFont{}));
            ASSERT_TRUE(canvas->newPage());
        }
        EXPECT_FALSE(canvas->end()) << paginas << " page(s) reported as printed";
        EXPECT_TRUE(canvas->error().contains(test::motivoDoSistema(EFBIG))) << canvas->error().toStdString();
        EXPECT_TRUE(canvas->error().contains(pasta.dir.path())) << canvas->error().toStdString();
        EXPECT_EQ(pasta.entradas(), QStringList()) << paginas << " page(s)";
    }
}

// A folder the user may not write into: the reason, and nothing there.
TEST(PageDocumentDelivery, AReadOnlyFolderFailsTheDocumentWithItsReason) {
    PastaDeImpressao pasta;
    ASSERT_EQ(::chmod(pasta.dir.path().toLocal8Bit().constData(), 0555), 0);
    bool terminou = true;
    QString erro;
    {
        test::PermissoesValem permissoes;
        ASSERT_TRUE(permissoes.ativo());
        std::unique_ptr<PageCanvas> canvas = pasta.abre(QStringLiteral("Etiquetas 1"));
        ASSERT_TRUE(canvas->text(2, 2, QStringLiteral("MARIA"), PageFont{}));
        terminou = canvas->end();
        erro = canvas->error();
    }
    ::chmod(pasta.dir.path().toLocal8Bit().constData(), 0700);
    EXPECT_FALSE(terminou);
    EXPECT_TRUE(erro.contains(test::motivoDoSistema(EACCES))) << erro.toStdString();
    EXPECT_EQ(pasta.entradas(), QStringList());
}

TEST(NfLayoutPdf, TextIsAnchoredByItsTopLeftCornerInCentimetres) {
    PastaDeImpressao pasta;
    {
        auto canvas = pasta.abre();
        ASSERT_TRUE(
            canvas->text(10.0, 5.0, QStringLiteral("MARCA"), PageFont{QStringLiteral("Arial"), 8, false}));
        ASSERT_TRUE(canvas->newPage());
        ASSERT_TRUE(canvas->end());
    }
    ASSERT_EQ(pasta.pdfs().size(), 1);
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), pasta.pdfs().front(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // xMin and yMin of the word, in points (1 cm = 72 / 2.54 pt).
    const QRegularExpression palavra(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>MARCA<"));
    const QRegularExpressionMatch m = palavra.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 10.0 * 72 / 2.54, 1.5);
    EXPECT_NEAR(m.captured(2).toDouble(), 5.0 * 72 / 2.54, 3.0);
    EXPECT_EQ(html.count(QStringLiteral("<page ")), 1);
}

// A picture that cannot be read ends the document at once, on whatever page: nothing of it
// reaches the print folder.
TEST(NfLayoutPdf, PicturesAtTheirOwnSizeAndAMissingOneEndsTheDocument) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    QImage imagem(150, 75, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    imagem.setDotsPerMeterX(5906); // 150 dpi: 2.54 cm by 1.27 cm
    imagem.setDotsPerMeterY(5906);
    ASSERT_TRUE(imagem.save(png));

    PastaDeImpressao pasta;
    {
        auto canvas = pasta.abre();
        ASSERT_TRUE(canvas->picture(2.0, 3.0, png));
        ASSERT_TRUE(canvas->line(1.1, 0.9, 20.3, 0.9, 15));
        ASSERT_TRUE(canvas->end());
    }
    ASSERT_EQ(pasta.pdfs().size(), 1);
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pasta.pdfs().front()});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 3) << linhas.join(u'\n').toStdString(); // two header lines, one image
    const QStringList campos = linhas[2].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(campos.value(3), "150");
    EXPECT_EQ(campos.value(4), "75");
    EXPECT_NEAR(campos.value(12).toDouble(), 150, 2); // x-ppi: painted at its own size

    PastaDeImpressao outra;
    auto falho = outra.abre();
    ASSERT_TRUE(falho->picture(2.0, 3.0, png));
    ASSERT_TRUE(falho->newPage());
    EXPECT_FALSE(falho->picture(1, 1, dir.filePath(QStringLiteral("nao-existe.jpg"))));
    EXPECT_TRUE(falho->error().contains(QStringLiteral("nao-existe.jpg")));
    EXPECT_FALSE(falho->text(1, 1, QStringLiteral("depois"), PageFont{}));
    EXPECT_FALSE(falho->end());
    EXPECT_TRUE(falho->error().contains(QStringLiteral("nao-existe.jpg"))); // the first failure is kept
    EXPECT_EQ(outra.entradas(), QStringList());
}

// A picture shown on every page of a document is stored in the PDF once and painted from there.
TEST(NfLayoutPdf, APictureOnSeveralPagesIsStoredOnce) {
    QTemporaryDir dir;
    const auto figura = [&](const char* nome, int largura, Qt::GlobalColor cor) {
        QImage imagem(largura, 40, QImage::Format_RGB32);
        imagem.fill(cor);
        const QString caminho = dir.filePath(QString::fromLatin1(nome));
        EXPECT_TRUE(imagem.save(caminho));
        return caminho;
    };
    const QString logo = figura("logo.png", 120, Qt::darkBlue);
    const QString faixa = figura("faixa.png", 30, Qt::darkGreen);

    PastaDeImpressao pasta;
    {
        auto canvas = pasta.abre();
        for (int pagina = 1; pagina <= 3; ++pagina) {
            ASSERT_TRUE(canvas->picture(1.6, 1.3, logo));
            if (pagina == 2) {
                ASSERT_TRUE(canvas->picture(1.1, 4.6, faixa));
            }
            ASSERT_TRUE(canvas->newPage());
        }
        ASSERT_TRUE(canvas->end());
    }
    ASSERT_EQ(pasta.pdfs().size(), 1);
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pasta.pdfs().front()});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2 + 4) << linhas.join(u'\n').toStdString(); // four pictures painted
    QMap<QString, QStringList> objetoPorLargura; // width -> the object painted, page by page
    for (const QString& linha : linhas.mid(2)) {
        const QStringList campos = linha.split(u' ', Qt::SkipEmptyParts);
        objetoPorLargura[campos.value(3)].append(campos.value(10));
    }
    const QStringList logos = objetoPorLargura.value(QStringLiteral("120"));
    const QStringList faixas = objetoPorLargura.value(QStringLiteral("30"));
    ASSERT_EQ(logos.size(), 3);
    EXPECT_EQ(logos[1], logos[0]); // one object, painted on every page
    EXPECT_EQ(logos[2], logos[0]);
    ASSERT_EQ(faixas.size(), 1);
    EXPECT_NE(faixas[0], logos[0]);
}

} // namespace
