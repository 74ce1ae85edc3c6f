// End to end: the duplicata search and printout through the real main window, customer search
// and duplicata window (as the client plugs them in), over libcurl, against the real zalt-server
// with its demo data; the page printer writes PDF files into a print folder.
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/ServidorDemo.h"
#include "finance/FrmPesqCliente.h"
#include "finance/FrmPesqDupli.h"
#include "finance/PesquisaClientes.h"
#include "platform/page/QtPageCanvas.h"
#include "shell/CaixaData.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}


TEST(E2EDuplicata, PicksACustomerSearchesTicksTwoRowsAndPrintsThemIntoThePrintFolder) {
    test::ServidorDemo servidor(QStringLiteral("07/01/2009"));
    ASSERT_FALSE(servidor.baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor.saida());
    test::ClienteComPasta c(servidor.baseUrl());
    ASSERT_TRUE(c.pasta.isValid());
    // Plugs the page printer into the context so the duplicata printout lands as PDF files in
    // `c.pasta`, which the checks after the window closes read.
    c.ctx.abreImpressoraPagina = impressoraPagina(c.spooler, c.clock);
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    ASSERT_TRUE(test::entra(menu, QStringLiteral("100"), QStringLiteral("admin"), QStringLiteral("zalt-admin")));

    int linhasDaPesquisa = -1;
    QStringList clientesDaGrade;
    test::AoAbrirModal duplicata([&](QWidget* w) {
        auto* frm = qobject_cast<FrmPesqDupli*>(w);
        ASSERT_NE(frm, nullptr) << s(w->objectName());
        // The branches the administrator may see.
        ASSERT_EQ(frm->cboFilial()->count(), 5) << s(c.boxes.texts().join(" | "));

        // The customer through the customer search.
        {
            // The block limits this watcher to the one customer search that `cmdPesqCli` opens on
            // top of the duplicata window.
            test::AoAbrirModal pesquisa([&](QWidget* d) {
                auto* cli = qobject_cast<FrmPesqCliente*>(d);
                ASSERT_NE(cli, nullptr) << s(d->objectName());
                cli->txtNmCli()->setFocus();
                test::digita(cli->txtNmCli(), QStringLiteral("ferragens aurora"));
                ASSERT_NO_FATAL_FAILURE(test::clica(cli->cmdPesquisar()));
                // The lowercase text must still match exactly one demo customer, whose stored name
                // keeps its own case.
                ASSERT_EQ(cli->sprDados()->rowCount(), 1) << s(c.boxes.texts().join(" | "));
                EXPECT_EQ(s(cli->sprDados()->item(0, 0)->text()), "Ferragens Aurora Ltda.");
                cli->sprDados()->selectRow(0);
                ASSERT_NO_FATAL_FAILURE(test::clica(cli->cmdSelecionar()));
            });
            ASSERT_NO_FATAL_FAILURE(test::clica(frm->cmdPesqCli()));
            ASSERT_TRUE(pesquisa.executou());
        }
        EXPECT_EQ(s(frm->txtCliente()->text()), "Ferragens Aurora Ltda.");
        // An empty id would mean only the name was copied back, not the chosen customer.
        ASSERT_FALSE(frm->txtCliente()->id().isEmpty());

        // Back in the window when it is active again; duplicatas due up to the end of the year,
        // typed as digits.
        frm->activateWindow();
        // Focus returns only after the nested modal closes, so this polls rather than assuming it
        // is immediate.
        ASSERT_TRUE(test::esperaAte([&] { return frm->isActiveWindow(); }));
        frm->cboTpDocto()->setCurrentIndex(frm->cboTpDocto()->findText(QStringLiteral("DUPLICATA")));
        frm->txtDtVncAte()->setFocus();
        // Six digits go in as typed; the Enter on the next line has the field expand them to
        // "31/12/2009".
        test::digita(frm->txtDtVncAte(), QStringLiteral("311209"));
        test::enter(frm->txtDtVncAte());
        EXPECT_EQ(s(frm->txtDtVncAte()->text()), "31/12/2009");
        ASSERT_NO_FATAL_FAILURE(test::clica(frm->cmdPesquisar()));
        ASSERT_TRUE(c.boxes.empty()) << s(c.boxes.texts().join(" | "));
        linhasDaPesquisa = frm->sprDados()->rowCount();
        for (int r = 0; r < linhasDaPesquisa; ++r)
            clientesDaGrade << frm->sprDados()->item(r, FrmPesqDupli::ColCliente)->text();
        ASSERT_GE(linhasDaPesquisa, 2);

        frm->marca(0, true);
        frm->marca(1, true);
        ASSERT_NO_FATAL_FAILURE(test::clica(frm->cmdImprimir()));
        ASSERT_EQ(c.boxes.count(), 1);
        // The expected text includes its spaces exactly, double space and trailing ones too.
        EXPECT_EQ(s(c.boxes.last().text), "Duplicata(s)  impressa(s) com sucesso!     ");
        // Closing the window ends its modal loop, which lets `trigger()` return.
        ASSERT_NO_FATAL_FAILURE(test::clica(frm->cmdVoltar()));
    });
    auto* entrada = menu.findChild<QAction*>(QStringLiteral("mnuDuplicata"));
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(entrada->isEnabled());
    entrada->trigger();
    ASSERT_TRUE(duplicata.executou());
    for (const QString& cliente : clientesDaGrade)
        EXPECT_EQ(s(cliente), "Ferragens Aurora Ltda.");

    // Both ticked rows share one PDF file, one page each.
    const QStringList pdfs = QDir(c.pasta.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    QProcess p;
    // The `-` argument makes `pdftotext` write to standard output; `waitForFinished(-1)` waits
    // with no time limit.
    p.start(QStringLiteral("pdftotext"), {QDir(c.pasta.path()).filePath(pdfs.front()), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    // `pdftotext` ends each page with a form feed, so two form feeds mean two pages.
    EXPECT_EQ(texto.count(u'\f'), 2) << "one page per ticked row";
    EXPECT_EQ(texto.count(QStringLiteral("Ferragens Aurora Ltda.")), 2) << s(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("Comercial Ribeiro & Filhos Ltda."))) << s(texto);
}

} // namespace
} // namespace zalt
