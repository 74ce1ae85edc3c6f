// End to end: address labels through the real main window, login and label windows, over
// libcurl, against the real zalt-server with its demo data. "Etiquetas" > "Clientes", a reason
// and the laser sheet, printed as PDF files into the print folder; then a range deleted and the
// list shorter by it.
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/ServidorDemo.h"
#include "labels/frmExcluirEtiqueta.h"
#include "labels/frmImprimirEtiqueta.h"
#include "labels/frmPesqEtiquetas.h"
#include "platform/page/QtPageCanvas.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// The demo's customer reason with 35 labels: the laser sheet takes two sheets.
const QString kMotivo = QStringLiteral("MALA DIRETA DE NATAL");

// Runs the action on the first visible modal window of type T, from the event loop that shows it
// (the list's dialogs open inside the list's own modal loop). Gives up after the margin of
// AoAbrirModal, which only a failing test waits out.
template <typename T> void aoAbrir(std::function<void(T&)> acao, bool& executou) {
    auto* timer = new QTimer;
    auto passos = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, passos, acao, &executou] {
        auto* janela = qobject_cast<T*>(QApplication::activeModalWidget());
        if (janela && janela->isVisible()) {
            timer->stop();
            timer->deleteLater();
            executou = true;
            acao(*janela);
        } else if (++*passos * 10 > test::kEsperaMaximaMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "a janela esperada não abriu";
        }
    });
    timer->start();
}

void escolhe(QComboBox* combo, const QString& texto) {
    const int i = combo->findText(texto);
    ASSERT_GE(i, 0) << s(texto);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

QString textoDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(E2EEtiquetas, PrintsTheLaserSheetIntoThePrintFolderAndDeletesARange) {
    test::ServidorDemo servidor;
    ASSERT_FALSE(servidor.baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor.saida());
    test::ClienteComPasta c(servidor.baseUrl());
    ASSERT_TRUE(c.pasta.isValid());
    c.ctx.abreImpressoraPagina = impressoraPagina(c.spooler, c.clock);
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    {
        test::AoAbrirModal login(test::digitaLogin("100", "admin", "zalt-admin"));
        ASSERT_TRUE(menu.iniciar());
        ASSERT_TRUE(login.executou());
    }
    ASSERT_EQ(c.ctx.sessao.gCodEmpresa, 100);

    bool lista = false, impressao = false, exclusao = false;
    int antes = -1, depois = -1;
    QString primeiroNome, sextoNome, primeiroDepois;
    aoAbrir<frmPesqEtiquetas>(
        [&](frmPesqEtiquetas& j) {
            escolhe(j.cboMotivo(), kMotivo);
            antes = j.sprDados()->rowCount();
            if (antes < 6) return j.reject();
            primeiroNome = j.sprDados()->item(0, 2)->text();
            sextoNome = j.sprDados()->item(5, 2)->text();
            j.cboTp_Form()->setCurrentIndex(1);
            emit j.cboTp_Form()->activated(1);
            aoAbrir<frmImprimirEtiqueta>([&](frmImprimirEtiqueta& d) { d.cmdOk()->click(); }, impressao);
            j.cmdImprimir()->click();

            escolhe(j.cboMotivo(), kMotivo);
            aoAbrir<frmExcluirEtiqueta>(
                [&](frmExcluirEtiqueta& d) {
                    test::digita(d.txtDe(), QStringLiteral("1"));
                    test::digita(d.txtAte(), QStringLiteral("005"));
                    d.cmdOk()->click();
                },
                exclusao);
            j.cmdExcluir()->click();
            escolhe(j.cboMotivo(), kMotivo);
            depois = j.sprDados()->rowCount();
            primeiroDepois = depois > 0 ? j.sprDados()->item(0, 2)->text() : QString();
            j.cmdVoltar()->click();
        },
        lista);
    auto* entrada = menu.findChild<QAction*>(QStringLiteral("mnuImprClientes"));
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(entrada->isEnabled());
    entrada->trigger(); // returns when the list closes
    ASSERT_TRUE(lista && impressao && exclusao) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(c.boxes.texts(),
              QStringList({" Etiquetas impressas com sucesso!   ", "Etiquetas excluídas com sucesso!     "}));

    // 35 labels: a full sheet and a sheet of five, each its own PDF file.
    EXPECT_EQ(antes, 35);
    const QStringList pdfs =
        QDir(c.pasta.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2) << s(pdfs.join(", "));
    EXPECT_TRUE(pdfs[0].endsWith(QStringLiteral("Etiquetas 1.pdf")));
    const QString folha1 = textoDoPdf(QDir(c.pasta.path()).filePath(pdfs[0]));
    EXPECT_TRUE(folha1.contains(primeiroNome)) << s(primeiroNome) << "\n" << s(folha1);
    EXPECT_EQ(folha1.count(u'\f'), 1);

    // Labels 1 to 5 are gone: the list starts with what was the sixth.
    EXPECT_EQ(depois, 30);
    EXPECT_EQ(s(primeiroDepois), s(sextoNome));
}

} // namespace
} // namespace zalt
