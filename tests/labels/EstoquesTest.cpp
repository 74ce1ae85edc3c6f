// The label stocks: the texts each one hands to the page printer (after the 0.5 cm shift of
// ImprimeLinha) or the raw jobs of the dot-matrix stock, checked against positions written here
// from the stocks' own tables, not from the code's.
#include "EtiquetasTeste.h"

#include "labels/EtiquetasMatriciais.h"
#include "labels/EtiquetasPagina.h"
#include "support/PastaDeImpressao.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;
using zalt::testing::RecordingCanvas;

namespace {

struct Esperado {
    double x, y; // the point of the table, before the shift
    QString texto;
    double tamanho;
};

// Every recorded text matches the expected one, 0.5 cm left of and above its point, bold Arial.
void confere(const std::vector<RecordingCanvas::Texto>& textos, const std::vector<Esperado>& esperados,
             const char* onde) {
    ASSERT_EQ(textos.size(), esperados.size()) << onde;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        const auto& t = textos[i];
        const Esperado& e = esperados[i];
        EXPECT_NEAR(t.x, e.x - 0.5, 1e-9) << onde << " #" << i << " " << e.texto.toStdString();
        EXPECT_NEAR(t.y, e.y - 0.5, 1e-9) << onde << " #" << i << " " << e.texto.toStdString();
        EXPECT_EQ(t.texto, e.texto) << onde << " #" << i;
        EXPECT_EQ(t.fonte.name, QStringLiteral("Arial"));
        EXPECT_TRUE(t.fonte.bold);
        EXPECT_DOUBLE_EQ(t.fonte.sizePt, e.tamanho) << onde << " #" << i;
    }
}

// ---- Stock 1 --------------------------------------------------------------------------------------

// One label of the laser sheet at its origin: six lines 0.3 cm apart, the second column 3.4 cm in.
std::vector<Esperado> laser(const RegistroEtiqueta& r, double x, double y) {
    return {{x, y, r.nome, 6},
            {x, y + 0.3, r.endereco, 6},
            {x, y + 0.6, r.complemento.left(24), 6},
            {x + 3.4, y + 0.6, r.bairro.left(24), 6},
            {x, y + 0.9, r.municipio.left(24), 6},
            {x + 3.4, y + 0.9, r.uf, 6},
            {x, y + 1.2, r.cep, 6},
            {x, y + 1.5, r.codigo, 6}};
}

TEST(LabelStocks, LaserSheetOf30ThenANewDocumentFor31) {
    const double colunas[] = {1, 8, 15};
    const double linhas[] = {1.7, 4.2, 6.8, 9.4, 12.0, 14.5, 17.1, 19.7, 22.2, 24.8};
    std::vector<RegistroEtiqueta> rows = etiquetas(31);
    rows[4].complemento = QStringLiteral("COMPLEMENTO COM TRINTA CARACTE"); // 30: 24 printed
    rows[5].complemento.clear();                                            // the district alone
    rows[6].nome = QString(70, u'N');                                       // never cut

    ImpressoraGravada impressora;
    DocumentosPagina docs(impressora.abre());
    ASSERT_TRUE(imprimeEtiquetasLaser(docs, rows));
    ASSERT_EQ(impressora.documentos.size(), 2u) << "the full sheet went as a document of its own";
    EXPECT_EQ(impressora.documentos[0]->fins, 1);
    EXPECT_EQ(impressora.documentos[0]->chamadas.last(), QStringLiteral("end"));
    EXPECT_EQ(impressora.documentos[1]->fins, 0) << "the dialog ends the last document";
    ASSERT_TRUE(docs.encerra());
    EXPECT_EQ(impressora.documentos[1]->fins, 1);
    EXPECT_NE(impressora.nomes[0], impressora.nomes[1]);

    std::vector<Esperado> folha1;
    for (int i = 0; i < 30; ++i) {
        const auto e = laser(rows[i], colunas[i % 3], linhas[i / 3]);
        folha1.insert(folha1.end(), e.begin(), e.end());
    }
    confere(impressora.documentos[0]->textos, folha1, "sheet 1");
    confere(impressora.documentos[1]->textos, laser(rows[30], 1, 1.7), "sheet 2");

    // Spot checks from the stock's own examples.
    const auto& t = impressora.documentos[0]->textos;
    EXPECT_NEAR(t[0].x, 0.5, 1e-9);
    EXPECT_NEAR(t[0].y, 1.2, 1e-9);
    EXPECT_NEAR(t[3 * 8].y, 4.2 - 0.5, 1e-9); // the 4th label opens row 2
    EXPECT_NEAR(t[6 * 8].y, 6.8 - 0.5, 1e-9); // the 7th row 3
    EXPECT_EQ(t[4 * 8 + 2].texto, QStringLiteral("COMPLEMENTO COM TRINTA C"));
    EXPECT_TRUE(t[5 * 8 + 2].texto.isEmpty());
    EXPECT_EQ(t[6 * 8].texto.size(), 70);
}

TEST(LabelStocks, LaserSheetEndsNothingMoreAfterExactly30) {
    ImpressoraGravada impressora;
    DocumentosPagina docs(impressora.abre());
    ASSERT_TRUE(imprimeEtiquetasLaser(docs, etiquetas(30)));
    ASSERT_TRUE(docs.encerra());
    EXPECT_EQ(impressora.documentos.size(), 1u) << "no empty sheet after a full one";
}

// ---- Stock 2 --------------------------------------------------------------------------------------

QString fit(const QString& s, int n) {
    return s.left(n).leftJustified(n, u' ');
}

QStringList pecas(const RegistroEtiqueta& r) {
    return {fit(r.nome, 55), fit(r.endereco, 55), fit(r.complemento, 27) + "  " + fit(r.bairro, 26),
            fit(r.municipio, 27) + "  " + fit(r.uf, 26), fit(r.cep, 27) + "  " + fit(r.codigo, 26)};
}

TEST(LabelStocks, DotMatrixGroupsOfFourAndAPartialGroup) {
    std::vector<RegistroEtiqueta> rows = etiquetas(5);
    rows[0].nome = QString(70, u'A');
    rows[1].nome = QStringLiteral("JOÃO\x1B@ DA SILVA"); // a control code in the data is no printer code
    const std::vector<PrintJob> jobs = etiquetasMatriciais(rows);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].bytes, QByteArray("\x20\x0F\x1B\x4D"));
    EXPECT_TRUE(jobs[0].documentName.isEmpty());

    const QString texto = QString::fromLatin1(jobs[1].bytes);
    EXPECT_FALSE(jobs[1].bytes.contains('\x1B'));
    QStringList linhas = texto.split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 13); // 2 groups of 5 lines and an empty line each, then the end
    EXPECT_TRUE(linhas[5].isEmpty());
    EXPECT_TRUE(linhas[11].isEmpty());
    EXPECT_TRUE(linhas[12].isEmpty());
    for (int n = 0; n < 5; ++n) {
        const QString& l = linhas[n];
        ASSERT_EQ(l.size(), 256) << n;
        // Columns from 1: blank, label 1 at 2-56, blanks 57-64, label 2 at 65-119, blanks 120-132,
        // label 3 at 133-187, blanks 188-200, label 4 at 201-255, blank at 256.
        EXPECT_EQ(l.mid(0, 1), QStringLiteral(" "));
        EXPECT_EQ(l.mid(1, 55), pecas(rows[0])[n]) << n;
        EXPECT_EQ(l.mid(56, 8).trimmed(), QString());
        EXPECT_EQ(l.mid(64, 55), QString::fromLatin1(pecas(rows[1])[n].toLatin1()).replace(u'\x1B', u' '))
            << n;
        EXPECT_EQ(l.mid(119, 13).trimmed(), QString());
        EXPECT_EQ(l.mid(132, 55), pecas(rows[2])[n]);
        EXPECT_EQ(l.mid(187, 13).trimmed(), QString());
        EXPECT_EQ(l.mid(200, 55), pecas(rows[3])[n]);
        EXPECT_EQ(l.mid(255), QStringLiteral(" "));
        // The fifth label alone in the second group: a blank, its piece, a blank.
        EXPECT_EQ(linhas[6 + n], QStringLiteral(" ") + pecas(rows[4])[n] + QStringLiteral(" ")) << n;
    }
    EXPECT_EQ(linhas[0].mid(1, 55), QString(55, u'A'));
    EXPECT_EQ(linhas[3].mid(1 + 29, 26), QStringLiteral("SP") + QString(24, u' '));
}

TEST(LabelStocks, DotMatrixWithoutLabelsStillSendsBothJobs) {
    const std::vector<PrintJob> jobs = etiquetasMatriciais({});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].bytes.size(), 4);
    EXPECT_TRUE(jobs[1].bytes.isEmpty());
}

// ---- Stock 3 --------------------------------------------------------------------------------------

TEST(LabelStocks, A5OnePagePerLabelLongNamesWhole) {
    std::vector<RegistroEtiqueta> rows = etiquetas(3);
    rows[1].nome = QString(60, u'M');
    rows[2].bairro = QStringLiteral("BAIRRO DE TRINTA CARACTERES XY"); // 30: 24 printed
    ImpressoraGravada impressora;
    DocumentosPagina docs(impressora.abre());
    ASSERT_TRUE(imprimeEtiquetasA5(docs, rows));
    ASSERT_TRUE(docs.encerra());
    ASSERT_EQ(impressora.documentos.size(), 1u);
    const RecordingCanvas& c = *impressora.documentos[0];
    std::vector<Esperado> esperado;
    for (const RegistroEtiqueta& r : rows) {
        const std::vector<Esperado> pagina = {{1, 1.7, r.nome, 15},
                                              {1, 2.3, r.endereco, 15},
                                              {1, 2.9, r.bairro.left(24), 15},
                                              {10.5, 2.9, r.complemento.left(24), 15},
                                              {1, 3.5, r.municipio.left(24), 15},
                                              {10.5, 3.5, r.uf, 15},
                                              {1, 4.1, r.cep, 15},
                                              {1, 4.7, r.codigo, 15}};
        esperado.insert(esperado.end(), pagina.begin(), pagina.end());
    }
    confere(c.textos, esperado, "A5");
    EXPECT_EQ(c.chamadas.count(QStringLiteral("newPage")), 2);
    EXPECT_EQ(c.chamadas.indexOf(QStringLiteral("newPage")), 8) << "a new page before the second label";
    EXPECT_EQ(c.chamadas.last(), QStringLiteral("end"));
    EXPECT_EQ(c.textos[8].texto.size(), 60);
    EXPECT_EQ(c.textos[18].texto, QStringLiteral("BAIRRO DE TRINTA CARACTE"));
}

// ---- Stock 4 --------------------------------------------------------------------------------------

RegistroRemetente remetente() {
    RegistroRemetente s;
    s.nome = QStringLiteral("COMERCIAL RIBEIRO");
    s.endereco = QStringLiteral("RUA VERGUEIRO");
    s.numero = QStringLiteral("2045");
    s.descricao = QStringLiteral("LOJA 2");
    s.bairro = QStringLiteral("VILA MARIANA");
    s.municipio = QStringLiteral("SÃO PAULO");
    s.uf = QStringLiteral("SP");
    s.cep = QStringLiteral("04101-000");
    return s;
}

TEST(LabelStocks, A4RecipientAndSenderShortTexts) {
    RegistroEtiqueta r = etiqueta(1);
    r.numero = QStringLiteral("0"); // reads as zero: "Nº " alone
    const RegistroRemetente s = remetente();
    ImpressoraGravada impressora;
    DocumentosPagina docs(impressora.abre());
    ASSERT_TRUE(imprimeEtiquetasA4(docs, {r}, s));
    ASSERT_TRUE(docs.encerra());
    const RecordingCanvas& c = *impressora.documentos.at(0);
    const QString regua(21, u'=');
    confere(c.textos,
            {{1, 1.0, QStringLiteral("DESTINATÁRIO"), 13},
             {1, 1.5, regua, 10},
             {1, 2.0, r.nome, 20},
             {1, 2.8, r.somenteEndereco, 20},
             {1, 3.6, QStringLiteral("Nº "), 20},
             {2, 3.6, QString(), 20},
             {12, 3.6, r.complemento, 20},
             {1, 4.4, r.bairro, 20},
             {1, 5.2, r.municipio, 20},
             {12, 5.2, r.uf, 20},
             {1, 6.0, QStringLiteral("CEP: "), 20},
             {3, 6.0, r.cep, 20},
             {1, 6.8, r.codigo, 20},
             {1, 16.0, QStringLiteral("REMETENTE"), 13},
             {1, 16.5, regua, 10},
             {1, 17.0, s.nome, 20},
             {1, 17.8, s.endereco, 20},
             {1, 18.6, QStringLiteral("Nº "), 20},
             {2, 18.6, s.numero, 20},
             {13, 18.6, s.descricao, 20},
             {1, 19.4, s.bairro, 20},
             {1, 20.2, s.municipio, 20},
             {14, 20.2, s.uf, 20},
             {1, 21.0, QStringLiteral("CEP: "), 20},
             {3, 21.0, s.cep, 20}},
            "A4");
    EXPECT_EQ(c.chamadas.mid(c.chamadas.size() - 2), QStringList({"newPage", "end"}));
}

TEST(LabelStocks, A4LongNamesAndStreetsWrapAt45) {
    RegistroEtiqueta r = etiqueta(1);
    r.nome = QString(45, u'A') + QStringLiteral("BBBBB"); // 50
    r.somenteEndereco = QString(45, u'R');                // exactly 45: one line
    r.bairro = QString(40, u'D');                         // cut to 24
    RegistroRemetente s = remetente();
    s.nome = QString(45, u'S') + QString(55, u'T'); // 100: the second line is not cut
    s.endereco = QString(46, u'E');                 // 46: one character on line 2
    s.bairro = QString(40, u'B');                   // never cut
    ImpressoraGravada impressora;
    DocumentosPagina docs(impressora.abre());
    ASSERT_TRUE(imprimeEtiquetasA4(docs, {r, etiqueta(2)}, s));
    const RecordingCanvas& c = *impressora.documentos.at(0);
    auto em = [&](const QString& texto, int depois = 0) {
        int achados = 0;
        for (const auto& t : c.textos)
            if (t.texto == texto && achados++ == depois) return std::make_pair(t.x + 0.5, t.y + 0.5);
        return std::make_pair(-1.0, -1.0);
    };
    EXPECT_EQ(em(QString(45, u'A')), std::make_pair(1.0, 2.0));
    EXPECT_EQ(em(QStringLiteral("BBBBB")).second, 2.8);
    EXPECT_NEAR(em(QString(45, u'R')).second, 3.6, 1e-9);
    EXPECT_NEAR(em(r.codigo).second, 7.6, 1e-9) << "every later recipient line 0.8 lower";
    EXPECT_NEAR(em(QString(24, u'D')).second, 5.2, 1e-9);
    EXPECT_NEAR(em(QString(45, u'S')).second, 17.0, 1e-9) << "the sender block does not move";
    EXPECT_NEAR(em(QString(55, u'T')).second, 17.8, 1e-9);
    EXPECT_NEAR(em(QString(45, u'E')).second, 18.6, 1e-9);
    EXPECT_NEAR(em(QStringLiteral("E")).second, 19.4, 1e-9);
    EXPECT_NEAR(em(QString(40, u'B')).second, 21.0, 1e-9);
    EXPECT_NEAR(em(s.cep).second, 22.6, 1e-9);
    // The second page carries the same sender at the same place.
    EXPECT_NEAR(em(QString(45, u'S'), 1).second, 17.0, 1e-9);
    EXPECT_EQ(c.chamadas.count(QStringLiteral("newPage")), 2);
}

// ---- Two-across sheet -----------------------------------------------------------------------------

EtiquetaVenda venda(int n) {
    const QString k = QString::number(n);
    return {QStringLiteral("0131") + k.rightJustified(4, u'0'), QStringLiteral("CLIENTE ") + k,
            QStringLiteral("AV PAULISTA ") + k, QStringLiteral("SP"), QStringLiteral("SÃO PAULO")};
}

TEST(LabelStocks, TwoAcrossTenRowsAPageRestartingAtZero) {
    std::vector<EtiquetaVenda> rows;
    for (int i = 1; i <= 21; ++i)
        rows.push_back(venda(i));
    rows[0].nome = QString(45, u'N');
    rows[0].endereco = QString(60, u'E');
    rows[0].cidade = QString(45, u'C');
    ImpressoraGravada impressora;
    DocumentosPagina docs(impressora.abre());
    ASSERT_TRUE(imprimeEtiquetasDuasColunas(docs, rows));
    ASSERT_TRUE(docs.encerra());
    const RecordingCanvas& c = *impressora.documentos.at(0);

    // Page 1: row r = 0.7, 1.7, ... 9.7; page 2: r = 1. Row top T = r * 2.55.
    std::vector<Esperado> esperado;
    for (int i = 0; i < 21; ++i) {
        const double r = i < 20 ? 0.7 + i / 2 : 1.0;
        const double x = i % 2 == 0 ? 1.3 : 12;
        const double topo = r * 2.55;
        const EtiquetaVenda& e = rows[i];
        esperado.push_back({x, topo + 0.26, e.nome.left(40), 10});
        esperado.push_back({x, topo + 0.76, e.endereco.left(50), 8});
        esperado.push_back({x, topo + 1.26, e.cep, 8});
        esperado.push_back({x, topo + 1.76, e.cidade.left(40) + QStringLiteral(" - ") + e.uf, 8});
    }
    confere(c.textos, esperado, "two across");
    EXPECT_NEAR(c.textos[0].x, 0.8, 1e-9);
    EXPECT_NEAR(c.textos[0].y, 1.545, 1e-9);
    EXPECT_EQ(c.chamadas.indexOf(QStringLiteral("newPage")), 80) << "the page breaks after the 20th label";
    EXPECT_EQ(c.chamadas.count(QStringLiteral("newPage")), 1);
    EXPECT_NEAR(c.textos[80].y + 0.5 - 0.26, 2.55, 1e-9);
}

// ---- Failures and the real page printer ------------------------------------------------------------

TEST(LabelStocks, AFailingPrinterStopsAtTheFirstErrorAndNoPrinterIsSaid) {
    ImpressoraGravada impressora;
    impressora.falhaNoTexto(5);
    DocumentosPagina docs(impressora.abre());
    EXPECT_FALSE(imprimeEtiquetasA5(docs, etiquetas(3)));
    EXPECT_FALSE(docs.encerra());
    EXPECT_EQ(impressora.textos, 5) << "nothing is tried after the failure";
    EXPECT_EQ(docs.erro(), QStringLiteral("A impressora não respondeu."));
    EXPECT_FALSE(docs.semImpressora());

    DocumentosPagina nenhuma(DocumentosPagina::Abre{});
    EXPECT_FALSE(imprimeEtiquetasLaser(nenhuma, etiquetas(2)));
    EXPECT_TRUE(nenhuma.semImpressora());
}

TEST(LabelStocks, OffscreenPdfHoldsTheRecipient) {
    PastaDeImpressao pasta;
    DocumentosPagina docs([&](const QString& nome, Paper papel) { return pasta.abre(nome, papel); });
    RegistroEtiqueta r = etiqueta(1);
    r.nome = QStringLiteral("MARIA APARECIDA DOS SANTOS");
    ASSERT_TRUE(imprimeEtiquetasA4(docs, {r}, remetente()));
    ASSERT_TRUE(docs.encerra()) << docs.erro().toStdString();
    const QStringList arquivos = pasta.pdfs();
    ASSERT_EQ(arquivos.size(), 1);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {arquivos[0], QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA APARECIDA DOS SANTOS"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("REMETENTE")));
    EXPECT_EQ(texto.count(u'\f'), 1) << "one page";
}

// ---- The paper of each stock ----------------------------------------------------------------------

// The A5 stock asks for A5 paper, turned (the top half of an A4 sheet, where the label's two columns
// fit); the other page stocks keep A4, and every document of a printing is on its stock's paper.
TEST(LabelStocks, EachPageStockOpensItsDocumentsOnItsPaper) {
    const struct {
        const char* estoque;
        std::function<bool(DocumentosPagina&)> imprime;
        Paper papel;
    } casos[] = {
        {"laser", [](DocumentosPagina& d) { return imprimeEtiquetasLaser(d, etiquetas(31)); }, Paper::A4},
        {"A5", [](DocumentosPagina& d) { return imprimeEtiquetasA5(d, etiquetas(3)); }, Paper::A5Landscape},
        {"A4", [](DocumentosPagina& d) { return imprimeEtiquetasA4(d, etiquetas(2), remetente()); },
         Paper::A4},
        {"duas colunas",
         [](DocumentosPagina& d) {
             return imprimeEtiquetasDuasColunas(d, {{"01310000", "A", "B", "SP", "C"}});
         },
         Paper::A4},
    };
    for (const auto& c : casos) {
        ImpressoraGravada impressora;
        DocumentosPagina docs(impressora.abre());
        ASSERT_TRUE(c.imprime(docs)) << c.estoque;
        ASSERT_TRUE(docs.encerra()) << c.estoque;
        ASSERT_FALSE(impressora.papeis.empty()) << c.estoque;
        for (const Paper p : impressora.papeis)
            EXPECT_EQ(p, c.papel) << c.estoque;
    }
}

// Runs a poppler tool on the file and gives what it printed.
QString poppler(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The real PDF of the A5 stock: every page 210 x 148 mm (595 x 420 points, A5 turned), one label a page, and
// every word of a label with long fields inside the page.
TEST(LabelStocks, TheA5StockPrintsOnA5PagesWithTheLabelInside) {
    PastaDeImpressao pasta;
    DocumentosPagina docs([&](const QString& nome, Paper papel) { return pasta.abre(nome, papel); });
    std::vector<RegistroEtiqueta> rows = etiquetas(2);
    rows[0].nome = QStringLiteral("COMERCIAL DE FERRAGENS E FERRAMENTAS AURORA");
    rows[0].endereco = QStringLiteral("AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK, 1830");
    rows[0].bairro = QStringLiteral("JARDIM PAULISTANO DE BAIXO");
    rows[0].complemento = QStringLiteral("SALA 1203 BLOCO B TORRE 2"); // 25: 24 printed
    rows[0].municipio = QStringLiteral("SÃO JOSÉ DOS CAMPOS");
    ASSERT_TRUE(imprimeEtiquetasA5(docs, rows));
    ASSERT_TRUE(docs.encerra()) << docs.erro().toStdString();
    const QStringList arquivos = pasta.pdfs();
    ASSERT_EQ(arquivos.size(), 1);

    const QString info =
        poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QStringLiteral("2"), arquivos[0]});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo (poppler-utils) did not run";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +2\n")))) << info.toStdString();
    for (const char* pagina : {"1", "2"})
        EXPECT_TRUE(info.contains(QRegularExpression(
            QStringLiteral("Page +%1 size: +595 x 420 pts \\(A5\\)").arg(QLatin1String(pagina)))))
            << info.toStdString();

    // Each word with its box, in points from the page's top left corner.
    const QString caixas =
        poppler(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), arquivos[0], QStringLiteral("-")});
    const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList palavras;
    for (const QRegularExpressionMatch& m : palavra.globalMatch(caixas)) {
        palavras << m.captured(5);
        EXPECT_GE(m.captured(1).toDouble(), 0) << m.captured(5).toStdString();
        EXPECT_LE(m.captured(3).toDouble(), 595.5)
            << m.captured(5).toStdString() << " runs past the right edge";
        EXPECT_LE(m.captured(4).toDouble(), 420.5) << m.captured(5).toStdString();
    }
    EXPECT_TRUE(palavras.contains(QStringLiteral("KUBITSCHEK,"))) << palavras.join(u' ').toStdString();
    EXPECT_TRUE(palavras.contains(QStringLiteral("TORRE"))) << palavras.join(u' ').toStdString();
}

} // namespace
