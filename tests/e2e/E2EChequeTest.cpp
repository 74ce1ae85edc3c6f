// End to end: a cheque issued through the real main window, login window and cheque window (as
// the client plugs them in), over libcurl, against the real zalt-server with its demo data. The
// job goes to a print folder; the cheque is then found in the server's register, and the same
// number and series is refused by the window and by the server.
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/ServidorDemo.h"
#include "finance/ImprimeCheque.h"
#include "finance/frmCheque.h"
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"
#include "shell/CaixaData.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// Enter, then the pause of a user's typing, in which the box's leave rule runs.
void enterEPausa(QWidget* w) {
    test::enter(w);
    QTest::qWait(20);
}

// Fills the window as a user would: picks the account, types into each box.
void preenche(frmCheque& f, const QString& conta, const QString& numero) {
    const int entrada = f.cboBancoAgConta()->findText(conta, Qt::MatchStartsWith);
    ASSERT_GT(entrada, 0) << s(conta);
    f.cboBancoAgConta()->setFocus();
    f.cboBancoAgConta()->setCurrentIndex(entrada);
    enterEPausa(f.cboBancoAgConta());
    test::digita(f.txtNumeroCheque(), numero);
    enterEPausa(f.txtNumeroCheque());
    test::digita(f.txtSerie(), QStringLiteral("a"));
    enterEPausa(f.txtSerie());
    test::digita(f.txtValor(), QStringLiteral("1234,56"));
    enterEPausa(f.txtValor());
    test::digita(f.txtFavorecido(), QStringLiteral("Papelaria Central Ltda"));
    enterEPausa(f.txtFavorecido());
    f.txtDtDeposito()->selectAll();
    test::digita(f.txtDtDeposito(), QStringLiteral("15032009"));
    enterEPausa(f.txtDtDeposito());
    test::digita(f.txtObservacao(), QStringLiteral("Resmas de papel"));
    enterEPausa(f.txtObservacao());
}

TEST(E2ECheque, IssuesPrintsAndRecordsAChequeAndRefusesTheSameNumberAndSeries) {
    test::ServidorDemo servidor;
    ASSERT_FALSE(servidor.baseUrl().isEmpty()) << s(servidor.saida());
    test::ClienteComPasta c(servidor.baseUrl());
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    ASSERT_TRUE(test::entra(menu, QStringLiteral("100"), QStringLiteral("cheques"), QStringLiteral("zalt-cheques")) &&
                c.boxes.empty()) << s(c.boxes.texts().join(" | "));

    bool abriu = false;
    QString depoisDoPrimeiro, depoisDoSegundo;
    test::AoAbrirModal janela(
        [&](QWidget* w) {
            auto* f = qobject_cast<frmCheque*>(w);
            ASSERT_NE(f, nullptr);
            abriu = true;
            EXPECT_EQ(f->txtDtDeposito()->text(), QStringLiteral("07/01/2009"));
            preenche(*f, QStringLiteral("BANCO SANTANDER"), QStringLiteral("850001"));
            EXPECT_TRUE(test::esperaAte([&] { return f->txtValor()->text() == QLatin1String("1.234,56"); }));
            EXPECT_EQ(f->txtDtDeposito()->text(), QStringLiteral("15/03/2009"));
            QTest::keyClick(f->cmdImprimir(), Qt::Key_Space);
            depoisDoPrimeiro = c.boxes.texts().join(u'|');
            EXPECT_TRUE(f->txtNumeroCheque()->text().isEmpty());

            // The same number and series: the duplicate check of the number box says so on
            // leaving, and the print button refuses it.
            c.boxes.clear();
            preenche(*f, QStringLiteral("BANCO SANTANDER"), QStringLiteral("850001"));
            QTest::keyClick(f->cmdImprimir(), Qt::Key_Space);
            depoisDoSegundo = c.boxes.texts().join(u'|');
            QTest::keyClick(f->cmdCancelar(), Qt::Key_Space);
        },
        20000);
    auto* entrada = menu.findChild<QAction*>(QStringLiteral("mnuChequeImpressao"));
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(entrada->isEnabled());
    entrada->trigger();
    ASSERT_TRUE(abriu) << s(c.boxes.texts().join(" | "));
    EXPECT_EQ(s(depoisDoPrimeiro), "Cheque emitido com sucesso!     ");
    const QString numeroESerie = QStringLiteral(" \r\nNúmero: 850001\r\nSérie: a");
    const QString jaEmitido = QStringLiteral("Cheque com este número e série já foi emitido já emitido.") + numeroESerie;
    const QString peloSistema = QStringLiteral("Cheque com este número e série já foi emitido pelo sistema.") + numeroESerie;
    // Leaving the number box, leaving the series box, then the print button.
    EXPECT_EQ(s(depoisDoSegundo), s(QStringList{jaEmitido, peloSistema, jaEmitido}.join(u'|')));

    // One job in the print folder: the bank-33 layout with the establishment's city.
    const QStringList trabalhos = c.nomesDosTrabalhos();
    ASSERT_EQ(trabalhos.size(), 1) << s(trabalhos.join(", "));
    EXPECT_TRUE(trabalhos[0].endsWith(QStringLiteral("-Impressao_de_Cheque.prn"))) << s(trabalhos[0]);
    QFile arquivo(QDir(c.pasta.path()).filePath(trabalhos[0]));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), ImprimeChequeBanco33(QStringLiteral("1.234,56"), QStringLiteral("PAPELARIA CENTRAL LTDA"),
                                                      QStringLiteral("15/03/2009"), QStringLiteral("São Paulo"))
                                     .bytes);

    // In the register, with the values typed.
    const DadosSessao& sessao = c.ctx.sessao;
    const auto consulta = [&] {
        return c.ctx.pedido(QStringLiteral("comando"), QStringLiteral("seleciona_um_controle_cheque_emitido"))
            .add(QStringLiteral("ID_EMP_ZALT"), qint64(sessao.gCodEmpresa))
            .add(QStringLiteral("ID_ETB_ZALT"), qint64(sessao.gIdEstabelecimento))
            .add(QStringLiteral("Id_Pes_Ban"), QStringLiteral("9033"))
            .add(QStringLiteral("Cd_Age_Ban"), QStringLiteral("0412"))
            .add(QStringLiteral("Nr_Ccor"), QStringLiteral("13002754"))
            .add(QStringLiteral("Nr_Che"), QStringLiteral("850001"))
            .add(QStringLiteral("Nr_Ser"), QStringLiteral("A"))
            .serverName(sessao.gServerName);
    };
    ReplyDocument registro;
    ASSERT_TRUE(c.ctx.gateway.CarregaXML(consulta(), registro, QStringLiteral("falhou")));
    const auto linhas = registro.recordsetRows();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(s(attr(linhas[0], "VL_CH")), "1234.56");
    EXPECT_EQ(s(attr(linhas[0], "DC_FAV")), "PAPELARIA CENTRAL LTDA");
    EXPECT_EQ(s(attr(linhas[0], "DT_DEP")), "15/03/2009");
    EXPECT_EQ(s(attr(linhas[0], "DC_OBS")), "RESMAS DE PAPEL");

    // The server itself refuses a second record of the cheque.
    const RequestUrl segundo =
        c.ctx.pedido(QStringLiteral("comando"), QStringLiteral("adiciona_controle_cheque_emitido"))
            .add(QStringLiteral("ID_EMP_ZALT"), qint64(sessao.gCodEmpresa))
            .add(QStringLiteral("ID_ETB_ZALT"), qint64(sessao.gIdEstabelecimento))
            .add(QStringLiteral("UserCode"), sessao.gCodUsuario)
            .add(QStringLiteral("ID_PES_BAN"), QStringLiteral("9033"))
            .add(QStringLiteral("CD_AGE_BAN"), QStringLiteral("0412"))
            .add(QStringLiteral("NR_CCOR"), QStringLiteral("13002754"))
            .add(QStringLiteral("NR_CHE"), QStringLiteral("850001"))
            .add(QStringLiteral("NR_SER"), QStringLiteral("A"))
            .add(QStringLiteral("VL_CH"), QStringLiteral("10,00"))
            .add(QStringLiteral("DC_FAV"), QStringLiteral("X"))
            .add(QStringLiteral("DT_DEP"), QStringLiteral("15/03/2009"))
            .add(QStringLiteral("DC_OBS"), QString())
            .serverName(sessao.gServerName);
    ReplyDocument recusa;
    ASSERT_TRUE(c.ctx.gateway.CarregaXML(segundo, recusa, QStringLiteral("falhou")));
    EXPECT_EQ(s(recusa.status()), "O cheque nº 850001 da série A já foi emitido para esta conta.");
}

TEST(E2ECheque, AUserWithoutEMI005CannotOpenTheWindow) {
    test::ServidorDemo servidor;
    ASSERT_FALSE(servidor.baseUrl().isEmpty()) << s(servidor.saida());
    test::ClienteComPasta c(servidor.baseUrl());
    MDIMenu menu(c.ctx);
    registraJanelas(menu);
    ASSERT_TRUE(test::entra(menu, QStringLiteral("100"), QStringLiteral("faturista"), QStringLiteral("zalt-faturista")) &&
                c.boxes.empty()) << s(c.boxes.texts().join(" | "));
    menu.findChild<QAction*>(QStringLiteral("mnuChequeImpressao"))->trigger();
    ASSERT_EQ(c.boxes.count(), 1);
    EXPECT_EQ(s(c.boxes.last().text), "Usuário sem direito de acesso à transação EMI005.");
    EXPECT_TRUE(c.nomesDosTrabalhos().isEmpty());
}

} // namespace
} // namespace zalt
