// The real page device into PDF files, read back with poppler's pdftotext and pdfimages; the
// page-printer NF layout through it.
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "platform/page/ImpressoraPagina.h"
#include "platform/page/QtPageCanvas.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zalt;
using zalt::testing::carregaFixture;

namespace {

QString textoDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(NfLayoutPdf, GraficoPrintsOnePageWithTheNfNumberAndTheRecipient) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("nf.pdf"));

    ReplyDocument reply = carregaFixture(QStringLiteral("nf-venda-cnpj-2-parcelas.xml"));
    ASSERT_FALSE(reply.isEmpty());
    DestinoImpressaoNF destino;
    destino.abreImpressoraPagina = [&] { return QtPageCanvas::paraPdf(pdf); };
    const ResultadoImpressaoNF r =
        imprimeNotaFiscal(TabelaLayoutNF::Reimpressao, reply, "4711", 2541, 2501, destino);
    ASSERT_EQ(r.estado, ResultadoImpressaoNF::Estado::Impressa) << r.motivo.toStdString();

    const QString texto = textoDoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("004711"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("SAÍDA")));
    EXPECT_EQ(texto.count(u'\f'), 1) << "one page, no blank page after it";
}

// With a folder as the print destination, each page document becomes a PDF file there, named
// after the time and the document (a "/" in the name cannot leave the folder).
TEST(NfLayoutPdf, AFolderDestinationReceivesOnePdfPerDocument) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    PrintDestination destino;
    destino.kind = PrintDestination::Kind::Folder;
    destino.folder = pasta.path();
    std::unique_ptr<PageCanvas> canvas = abreImpressoraPagina(
        destino, QDateTime(QDate(2009, 1, 7), QTime(10, 0)), QStringLiteral("Nota Fiscal 12/3"));
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->text(2, 2, QStringLiteral("NF 12/3"), PageFont{}));
    EXPECT_TRUE(canvas->end());
    const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_EQ(arquivos.front(), QStringLiteral("20090107-100000-Nota Fiscal 12_3.pdf"));
    EXPECT_GT(QFileInfo(QDir(pasta.path()).filePath(arquivos.front())).size(), 0);
}

TEST(NfLayoutPdf, AnUnwritablePdfIsOneFailureWithItsReason) {
    DestinoImpressaoNF destino;
    destino.abreImpressoraPagina = [] {
        return QtPageCanvas::paraPdf(QStringLiteral("/nonexistent/dir/nf.pdf"));
    };
    ReplyDocument reply = carregaFixture(QStringLiteral("nf-venda-cnpj-2-parcelas.xml"));
    const ResultadoImpressaoNF r =
        imprimeNotaFiscal(TabelaLayoutNF::Geracao, reply, "4711", 2541, 2501, destino);
    EXPECT_EQ(r.estado, ResultadoImpressaoNF::Estado::Falhou);
    EXPECT_TRUE(r.motivo.contains(QStringLiteral("/nonexistent/dir/nf.pdf"))) << r.motivo.toStdString();
}

TEST(NfLayoutPdf, TextIsAnchoredByItsTopLeftCornerInCentimetres) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ponto.pdf"));
    {
        auto canvas = QtPageCanvas::paraPdf(pdf);
        ASSERT_TRUE(
            canvas->text(10.0, 5.0, QStringLiteral("MARCA"), PageFont{QStringLiteral("Arial"), 8, false}));
        ASSERT_TRUE(canvas->newPage());
        ASSERT_TRUE(canvas->end());
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // xMin and yMin of the word, in points (1 cm = 72 / 2.54 pt).
    const QRegularExpression palavra(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>MARCA<"));
    const QRegularExpressionMatch m = palavra.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 10.0 * 72 / 2.54, 1.5);
    EXPECT_NEAR(m.captured(2).toDouble(), 5.0 * 72 / 2.54, 3.0);
    EXPECT_EQ(html.count(QStringLiteral("<page ")), 1);
}

TEST(NfLayoutPdf, PicturesAtTheirOwnSizeAndAMissingOneEndsTheDocument) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    QImage imagem(150, 75, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    imagem.setDotsPerMeterX(5906); // 150 dpi: 2.54 cm by 1.27 cm
    imagem.setDotsPerMeterY(5906);
    ASSERT_TRUE(imagem.save(png));

    const QString pdf = dir.filePath(QStringLiteral("figura.pdf"));
    {
        auto canvas = QtPageCanvas::paraPdf(pdf);
        ASSERT_TRUE(canvas->picture(2.0, 3.0, png));
        ASSERT_TRUE(canvas->line(1.1, 0.9, 20.3, 0.9, 15));
        ASSERT_TRUE(canvas->end());
    }
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 3) << linhas.join(u'\n').toStdString(); // two header lines, one image
    const QStringList campos = linhas[2].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(campos.value(3), "150");
    EXPECT_EQ(campos.value(4), "75");
    EXPECT_NEAR(campos.value(12).toDouble(), 150, 2); // x-ppi: painted at its own size

    auto falho = QtPageCanvas::paraPdf(dir.filePath(QStringLiteral("falho.pdf")));
    EXPECT_FALSE(falho->picture(1, 1, dir.filePath(QStringLiteral("nao-existe.jpg"))));
    EXPECT_TRUE(falho->error().contains(QStringLiteral("nao-existe.jpg")));
    EXPECT_FALSE(falho->text(1, 1, QStringLiteral("depois"), PageFont{}));
    EXPECT_FALSE(falho->end());
    EXPECT_TRUE(falho->error().contains(QStringLiteral("nao-existe.jpg"))); // the first failure is kept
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

    const QString pdf = dir.filePath(QStringLiteral("paginas.pdf"));
    {
        auto canvas = QtPageCanvas::paraPdf(pdf);
        for (int pagina = 1; pagina <= 3; ++pagina) {
            ASSERT_TRUE(canvas->picture(1.6, 1.3, logo));
            if (pagina == 2) {
                ASSERT_TRUE(canvas->picture(1.1, 4.6, faixa));
            }
            ASSERT_TRUE(canvas->newPage());
        }
        ASSERT_TRUE(canvas->end());
    }
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(p.waitForFinished(20000));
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
