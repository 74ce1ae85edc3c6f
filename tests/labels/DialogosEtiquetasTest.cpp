// The deletion and print dialogs with the fake context: the range rules and their messages, the
// requests, the server's refusal, and the print of each stock with its messages.
#include "EtiquetasTeste.h"

#include "labels/EtiquetasMatriciais.h"
#include "labels/frmExcluirEtiqueta.h"
#include "labels/frmImprimirEtiqueta.h"
#include "shell/ContextoTeste.h"
#include "shell/JanelaModal.h"
#include "support/ReplyBuilders.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;

namespace {

const QString kTituloGateway = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");
const QString kSucessoImpressao = QStringLiteral(" Etiquetas impressas com sucesso!   ");
const QString kSemEtiquetas = QStringLiteral(" Não há Etiquetas nesse intervalo!   ");

struct Contexto {
    Contexto() {
        t.logado(100, 100, QStringLiteral("7"), QStringLiteral("SRV01"));
        t.ctx.etiquetas.gMotivoImpressao = QStringLiteral("MALA DIRETA");
    }
    ContextoTeste t;
};

// ---- Deletion dialog ------------------------------------------------------------------------------

TEST(LabelDeletion, EmptyAndUnreadableBoxesAreRefusedAndNothingIsSent) {
    struct Caso {
        QString de, ate, mensagem, foco;
    } casos[] = {
        {"", "", QStringLiteral("De é um campo obrigatório!  "), "txtDe"},
        {"", "5", QStringLiteral("De é um campo obrigatório!  "), "txtDe"},
        {"1", "", QStringLiteral("Até é um campo obrigatório!  "), "txtAte"},
        {",", "5", QStringLiteral("De não é um número válido!  "), "txtDe"},
        {"1,,2", "5", QStringLiteral("De não é um número válido!  "), "txtDe"},
        {"1", "doze", QStringLiteral("Até não é um número válido!  "), "txtAte"},
        {"1", "-3", QStringLiteral("Até não é um número válido!  "), "txtAte"},
    };
    for (const Caso& c : casos) {
        Contexto x;
        frmExcluirEtiqueta d(x.t.ctx);
        d.txtDe()->setText(c.de); // pasted text gets past the key filter
        d.txtAte()->setText(c.ate);
        d.cmdOk()->click();
        ASSERT_EQ(x.t.boxes.count(), 1) << c.de.toStdString() << " " << c.ate.toStdString();
        EXPECT_EQ(x.t.boxes.last().text, c.mensagem);
        EXPECT_EQ(x.t.boxes.last().title, QStringLiteral("ZAlt"));
        EXPECT_EQ(x.t.boxes.last().icon, MsgIcon::Information);
        EXPECT_EQ(d.focusWidget()->objectName(), c.foco);
        EXPECT_EQ(x.t.transport.count(), 0);
    }
}

TEST(LabelDeletion, SendsTheRangeAsNumbersAndTheReasonText) {
    for (const QString& motivo : {QStringLiteral("MALA DIRETA"), QStringLiteral("--------")}) {
        Contexto x;
        x.t.ctx.etiquetas.gMotivoImpressao = motivo;
        x.t.transport.reply(QStringLiteral("exclui_etiquetas"),
                            statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK")));
        frmExcluirEtiqueta d(x.t.ctx);
        ASSERT_EQ(d.cboMotivo()->count(), 1);
        EXPECT_EQ(d.cboMotivo()->currentText(), motivo);
        d.txtDe()->setText(QStringLiteral("007"));
        d.txtAte()->setText(QStringLiteral("012"));
        d.cmdOk()->click();
        ASSERT_EQ(x.t.transport.count(), 1);
        const QString url = x.t.transport.url(0);
        EXPECT_EQ(ScriptedTransport::keysOf(url),
                  QStringList({"comando", "ID_EMP_ZALT", "nSeq_De", "nSeq_Ate", "nId_Motivo", "ServerName"}));
        EXPECT_EQ(ScriptedTransport::valueOf(url, "ID_EMP_ZALT"), "100");
        EXPECT_EQ(ScriptedTransport::valueOf(url, "nSeq_De"), "7");
        EXPECT_EQ(ScriptedTransport::valueOf(url, "nSeq_Ate"), "12");
        EXPECT_EQ(ScriptedTransport::valueOf(url, "nId_Motivo"), motivo);
        EXPECT_EQ(ScriptedTransport::valueOf(url, "ServerName"), "SRV01");
        EXPECT_EQ(x.t.boxes.texts(), QStringList({"Etiquetas excluídas com sucesso!     "}));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

TEST(LabelDeletion, TheRepliesStatusDecides) {
    struct Caso {
        QByteArray resposta; // empty: the load fails
        QStringList mensagens;
        QString titulo;
        bool fecha;
    } casos[] = {
        {statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK")),
         {QStringLiteral("Etiquetas excluídas com sucesso!     ")},
         QStringLiteral("ZAlt"),
         true},
        {recordset({}),
         {QStringLiteral("Etiquetas excluídas com sucesso!     ")},
         QStringLiteral("ZAlt"),
         true},
        {statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("Valor inválido no parâmetro nSeq_De.")),
         {QStringLiteral("Valor inválido no parâmetro nSeq_De.")},
         QStringLiteral("ZAlt"),
         false},
        {QByteArray(), {falhaInternet(QStringLiteral("0009"))}, kTituloGateway, false},
    };
    for (const Caso& c : casos) {
        Contexto x;
        if (c.resposta.isEmpty())
            x.t.transport.fail(QStringLiteral("exclui_etiquetas"));
        else
            x.t.transport.reply(QStringLiteral("exclui_etiquetas"), c.resposta);
        frmExcluirEtiqueta d(x.t.ctx);
        d.txtDe()->setText(QStringLiteral("1"));
        d.txtAte()->setText(QStringLiteral("5"));
        d.cmdOk()->click();
        EXPECT_EQ(x.t.boxes.texts(), c.mensagens);
        EXPECT_EQ(x.t.boxes.last().title, c.titulo);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.fecha) << c.mensagens.join("").toStdString();
        EXPECT_EQ(d.txtDe()->text(), QStringLiteral("1")) << "the boxes keep what they held";
    }
}

TEST(LabelDeletion, EnterMovesOnAndOnlyDigitsAndTheCommaReachTheBoxes) {
    Contexto x;
    frmExcluirEtiqueta d(x.t.ctx);
    d.show();
    QApplication::setActiveWindow(&d);
    d.txtDe()->setFocus();
    ASSERT_TRUE(esperaAte([&] { return d.txtDe()->hasFocus(); }));
    digita(d.txtDe(), QStringLiteral("1a 2,5"));
    EXPECT_EQ(d.txtDe()->text(), QStringLiteral("12,5"));
    EXPECT_EQ(x.t.beeper.count(), 2);
    enter(d.txtDe());
    EXPECT_TRUE(esperaAte([&] { return d.txtAte()->hasFocus(); }));
    EXPECT_EQ(x.t.beeper.count(), 3) << "Enter is dropped with a beep";
    EXPECT_EQ(d.txtDe()->text(), QStringLiteral("12,5"));
    EXPECT_EQ(x.t.transport.count(), 0);
}

// Esc in either range dialog closes it as "Cancelar" does: nothing is sent, nothing printed.
TEST(LabelDialogs, EscClosesEitherDialogAsCancelarAndSendsNothing) {
    Contexto x;
    x.t.ctx.etiquetas.gTipoFormulario = QStringLiteral("1");
    frmExcluirEtiqueta exclusao(x.t.ctx);
    frmImprimirEtiqueta impressao(x.t.ctx);
    for (QDialog* d : std::initializer_list<QDialog*>{&exclusao, &impressao}) {
        AoAbrirModal esc([](QWidget* w) {
            auto* de = w->findChild<QLineEdit*>(QStringLiteral("txtDe"));
            de->setFocus();
            de->setText(QStringLiteral("1"));
            QTest::keyClick(de, Qt::Key_Escape);
        });
        EXPECT_EQ(d->exec(), QDialog::Rejected) << d->objectName().toStdString();
        EXPECT_TRUE(esc.executou());
    }
    EXPECT_EQ(x.t.transport.count(), 0);
    EXPECT_TRUE(x.t.boxes.empty());
}

// ---- Print dialog -----------------------------------------------------------------------------------

struct Impressao : Contexto {
    explicit Impressao(const QString& tipo, int rotulos = 3, bool comRemetente = true) {
        t.ctx.etiquetas.gTipoFormulario = tipo;
        t.ctx.abreImpressoraPagina = impressora.abre();
        t.transport.reply(QStringLiteral("sel_etiquetas"), respostaEtiquetas(etiquetas(rotulos)));
        t.transport.reply(QStringLiteral("sel_dados_remetente"),
                          comRemetente ? recordset({{{"NOME", "COMERCIAL RIBEIRO"},
                                                     {"ENDERECO", "RUA VERGUEIRO"},
                                                     {"NUMERO", "0"},
                                                     {"DESCRICAO", "   "},
                                                     {"BAIRRO", "VILA MARIANA"},
                                                     {"MUNICIPIO", "SÃO PAULO"},
                                                     {"UF", "SP"},
                                                     {"CEP", "04101-000"}}})
                                       : recordset({}));
    }
    ImpressoraGravada impressora;
};

TEST(LabelPrint, OpensWithTheChosenStockAndTheWholeRange) {
    const struct {
        const char* tipo;
        const char* entrada;
        int dado;
    } casos[] = {{"1", "PIMACO 6280 - LASER", 1},
                 {"2", "PIMACO - XXX - MATRICIAL", 2},
                 {"3", "PDF - A5 - LASER", 3},
                 {"4", "PDF - A4 - DESTINATÁRIO - REMETENTE - LASER", 4}};
    for (const auto& c : casos) {
        Impressao x(QString::fromLatin1(c.tipo));
        frmImprimirEtiqueta d(x.t.ctx);
        ASSERT_EQ(d.cboTp_Form()->count(), 1);
        EXPECT_EQ(d.cboTp_Form()->currentText(), QString::fromUtf8(c.entrada));
        EXPECT_EQ(d.cboTp_Form()->currentData().toInt(), c.dado);
        EXPECT_EQ(d.txtDe()->text(), QStringLiteral("1"));
        EXPECT_EQ(d.txtAte()->text(), QStringLiteral("100000"));
        EXPECT_EQ(d.focusWidget(), d.txtDe());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Imprimir Etiquetas"));
    }
}

TEST(LabelPrint, RangeBoxRulesSendNothing) {
    Impressao x(QStringLiteral("1"));
    frmImprimirEtiqueta d(x.t.ctx);
    d.txtAte()->clear();
    d.cmdOk()->click();
    EXPECT_EQ(x.t.boxes.texts(), QStringList({"Até é um campo obrigatório!  "}));
    EXPECT_EQ(d.focusWidget(), d.txtAte());
    d.txtAte()->setText(QStringLiteral(","));
    d.cmdOk()->click();
    EXPECT_EQ(x.t.boxes.last().text, QStringLiteral("Até não é um número válido!  "));
    EXPECT_EQ(x.t.transport.count(), 0);
    EXPECT_TRUE(x.impressora.documentos.empty());
}

TEST(LabelPrint, SendsLabelsThenSenderRequestsForEveryStock) {
    const struct {
        std::optional<qint32> filial;
        const char* enviada;
    } casos[] = {{std::nullopt, ""}, {0, "0"}, {5281, "5281"}};
    for (const auto& c : casos) {
        Impressao x(QStringLiteral("1"));
        x.t.ctx.etiquetas.gFilialRemetente = c.filial;
        frmImprimirEtiqueta d(x.t.ctx);
        d.txtDe()->setText(QStringLiteral("007"));
        d.txtAte()->setText(QStringLiteral("012"));
        d.cmdOk()->click();
        ASSERT_EQ(x.t.transport.commands(), QStringList({"sel_etiquetas", "sel_dados_remetente"}));
        const QString rotulos = x.t.transport.url(0), remetente = x.t.transport.url(1);
        EXPECT_EQ(ScriptedTransport::keysOf(rotulos), QStringList({"comando", "ID_EMP_ZALT", "sDc_Mot_Imp",
                                                                   "nSeq_De", "nSeq_Ate", "ServerName"}));
        EXPECT_EQ(ScriptedTransport::valueOf(rotulos, "sDc_Mot_Imp"), QStringLiteral("MALA DIRETA"));
        EXPECT_EQ(ScriptedTransport::valueOf(rotulos, "nSeq_De"), "7");
        EXPECT_EQ(ScriptedTransport::valueOf(rotulos, "nSeq_Ate"), "12");
        EXPECT_EQ(ScriptedTransport::keysOf(remetente),
                  QStringList({"comando", "nId_Emp_Zalt", "nId_Etb_Zalt", "ServerName"}));
        EXPECT_EQ(ScriptedTransport::valueOf(remetente, "nId_Emp_Zalt"), "100");
        EXPECT_EQ(ScriptedTransport::valueOf(remetente, "nId_Etb_Zalt"), QString::fromLatin1(c.enviada));
    }
}

TEST(LabelPrint, SuccessIsSaidOnlyAfterTheDocumentEnded) {
    for (const QString& tipo : {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}) {
        Impressao x(tipo);
        int finsAoDizer = -1;
        x.t.boxes.setOnShow([&](const ShownMessage&) {
            finsAoDizer = x.impressora.documentos.empty() ? 0 : x.impressora.documentos.back()->fins;
        });
        frmImprimirEtiqueta d(x.t.ctx);
        d.cmdOk()->click();
        EXPECT_EQ(x.t.boxes.texts(), QStringList({kSucessoImpressao})) << tipo.toStdString();
        EXPECT_EQ(x.t.boxes.last().title, QStringLiteral("ZAlt"));
        EXPECT_EQ(finsAoDizer, 1) << "the document was ended before the message";
        ASSERT_EQ(x.impressora.documentos.size(), 1u);
        EXPECT_EQ(x.impressora.papeis,
                  std::vector<Paper>{tipo == QLatin1String("3") ? Paper::A5Landscape : Paper::A4});
        EXPECT_EQ(x.impressora.documentos[0]->textos.front().texto,
                  tipo == QLatin1String("4") ? QStringLiteral("DESTINATÁRIO") : QStringLiteral("NOME 1"));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

TEST(LabelPrint, APrinterFailureIsSaidOnceAndTheDialogStays) {
    Impressao x(QStringLiteral("1"));
    x.impressora.falhaNoTexto(3);
    frmImprimirEtiqueta d(x.t.ctx);
    d.cmdOk()->click();
    EXPECT_EQ(x.t.boxes.texts(),
              QStringList({"As etiquetas não foram impressas: A impressora não respondeu."}));
    EXPECT_NE(d.result(), QDialog::Accepted);

    Impressao semImpressora(QStringLiteral("3"));
    semImpressora.t.ctx.abreImpressoraPagina = nullptr;
    frmImprimirEtiqueta d2(semImpressora.t.ctx);
    d2.cmdOk()->click();
    EXPECT_EQ(semImpressora.t.boxes.texts(),
              QStringList({"Não há impressora disponível para imprimir as etiquetas.  "}));
    EXPECT_NE(d2.result(), QDialog::Accepted);
}

TEST(LabelPrint, ARangeWithoutLabels) {
    for (const QString& tipo :
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}) {
        Impressao x(tipo, 0);
        frmImprimirEtiqueta d(x.t.ctx);
        d.cmdOk()->click();
        EXPECT_TRUE(x.impressora.documentos.empty());
        EXPECT_EQ(d.result(), QDialog::Accepted) << tipo.toStdString();
        // The dot-matrix stock too: no empty job goes to the printer, and the user is told.
        EXPECT_TRUE(x.t.spooler.jobs().empty()) << tipo.toStdString();
        EXPECT_EQ(x.t.boxes.texts(), QStringList({kSemEtiquetas})) << tipo.toStdString();
    }
}

TEST(LabelPrint, ARefusedOrUnreadableLabelReplyIsSaidAndNothingIsPrinted) {
    for (const RespostaSemLista& c : respostasSemLista())
        for (const QString& tipo :
             {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}) {
            SCOPED_TRACE(std::string(c.porque) + " " + tipo.toStdString());
            Impressao x(tipo);
            x.t.transport.reply(QStringLiteral("sel_etiquetas"), c.resposta);
            frmImprimirEtiqueta d(x.t.ctx);
            d.cmdOk()->click();
            EXPECT_EQ(x.t.boxes.texts(), QStringList({c.mensagem}));
            EXPECT_EQ(x.t.boxes.last().icon, MsgIcon::Exclamation);
            EXPECT_TRUE(x.t.spooler.jobs().empty());
            EXPECT_TRUE(x.impressora.documentos.empty());
            EXPECT_NE(d.result(), QDialog::Accepted); // the dialog stays for another try
            EXPECT_EQ(x.t.transport.commands(), QStringList({"sel_etiquetas"}));
        }
}

TEST(LabelPrint, DotMatrixGoesToTheSpoolerSilentlyAndSaysAFailure) {
    Impressao x(QStringLiteral("2"), 5);
    frmImprimirEtiqueta d(x.t.ctx);
    d.cmdOk()->click();
    EXPECT_TRUE(x.t.boxes.empty());
    ASSERT_EQ(x.t.spooler.jobs().size(), 2u);
    const std::vector<PrintJob> esperados = etiquetasMatriciais(etiquetas(5));
    EXPECT_EQ(x.t.spooler.jobs()[0].bytes, esperados[0].bytes);
    EXPECT_EQ(x.t.spooler.jobs()[1].bytes, esperados[1].bytes);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(x.impressora.documentos.empty());

    Impressao falha(QStringLiteral("2"), 5);
    falha.t.spooler.failJobNumber(2);
    frmImprimirEtiqueta d2(falha.t.ctx);
    d2.cmdOk()->click();
    ASSERT_EQ(falha.t.boxes.count(), 1);
    EXPECT_TRUE(falha.t.boxes.last().text.startsWith(QStringLiteral("As etiquetas não foram impressas: ")));
    EXPECT_NE(d2.result(), QDialog::Accepted);
}

TEST(LabelPrint, TheA4StockWithoutASenderRefusesAndStaysOpen) {
    Impressao x(QStringLiteral("4"), 3, false);
    frmImprimirEtiqueta d(x.t.ctx);
    d.cmdOk()->click();
    EXPECT_EQ(x.t.boxes.texts(),
              QStringList({"Escolha a Filial Remetente: não há dados do remetente para imprimir.  "}));
    EXPECT_TRUE(x.impressora.documentos.empty());
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST(LabelPrint, AFailedRequestPrintsNothingAndKeepsTheDialog) {
    for (const QString& comando : {QStringLiteral("sel_etiquetas"), QStringLiteral("sel_dados_remetente")}) {
        Impressao x(QStringLiteral("1"));
        x.t.transport.fail(comando);
        frmImprimirEtiqueta d(x.t.ctx);
        d.cmdOk()->click();
        EXPECT_EQ(x.t.boxes.texts(), QStringList({falhaInternet(QStringLiteral("0009"))}));
        EXPECT_EQ(x.t.boxes.last().title, kTituloGateway);
        EXPECT_TRUE(x.impressora.documentos.empty());
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(x.t.transport.count(), comando == QLatin1String("sel_etiquetas") ? 1 : 2);
    }
}

} // namespace
