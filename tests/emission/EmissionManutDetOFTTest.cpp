// The billing-order detail dialog: the rules of the number boxes, the save's validation,
// the request and what each reply leaves behind.
#include "OFTTeste.h"
#include "emission/frmManutDetOFT.h"
#include "shell/JanelaModal.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt::test {
namespace {

// The twelve columns of an order row in the order the dialog reads them: the first eight fill the
// read-only boxes, then the notes, the quantity and the two weights.
QStringList linhaDaOrdem() {
    return {"5001",      "Cliente <b>X</b>", "Matriz", "Venda", "05/01/2009",
            "75001",     "Transportes",      "João",   "Notas", "12,500",
            "1.234,500", "1.000,000"};
}

struct Dialogo {
    // Logs in company 100, establishment 100, person "42" on server SRV01 before building the
    // dialog, so the save request carries these values.
    Dialogo() {
        t.logado(100, 100, QStringLiteral("42"), QStringLiteral("SRV01"));
        // The callback counts how often the dialog asks for a reload; the lambda captures this, so
        // a Dialogo must stay where it was built while d lives.
        d = std::make_unique<frmManutDetOFT>(t.ctx, linhaDaOrdem(), [this] { ++gravacoes; });
    }
    ContextoTeste t;
    int gravacoes = 0;
    // Declared last, d is destroyed first, before the context and counter its callback and
    // requests use.
    std::unique_ptr<frmManutDetOFT> d;
};

TEST(EmissionManutDetOFT, MostraALinhaDaOrdem) {
    Dialogo x;
    frmManutDetOFT& d = *x.d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Alteração dos dados da Ordem de Faturamento"));
    const QList<QLineEdit*> fixas = {d.txtOrdFat(),    d.txtCliente(),  d.txtEstab(),  d.txtTpNF(),
                                     d.txtDtEmissao(), d.txtOrdCarga(), d.txtTransp(), d.txtMotorista()};
    // One index walks both lists, so the boxes must follow the row's column order.
    for (int i = 0; i < fixas.size(); ++i) {
        EXPECT_EQ(fixas[i]->text(), linhaDaOrdem()[i]);
        EXPECT_TRUE(fixas[i]->isReadOnly());
    }
    EXPECT_EQ(d.txtObs()->toPlainText(), QStringLiteral("Notas"));
    EXPECT_EQ(d.txtQtde()->text(), QStringLiteral("12,500"));
    EXPECT_EQ(d.txtPesoBruto()->text(), QStringLiteral("1.234,500"));
    EXPECT_EQ(d.txtPesoLiquido()->text(), QStringLiteral("1.000,000"));
    for (QLineEdit* caixa : {d.txtQtde(), d.txtPesoBruto(), d.txtPesoLiquido()}) {
        // 13 characters is the length of the largest allowed value, "9.999.999,999".
        EXPECT_EQ(caixa->maxLength(), 13);
        EXPECT_TRUE(caixa->alignment() & Qt::AlignRight);
    }
    // Every box is named by its label.
    QStringList semRotulo;
    // Every line edit, read-only or not, must be the buddy of some label; unlabelled ones are
    // listed by object name.
    for (QLineEdit* caixa : d.findChildren<QLineEdit*>()) {
        bool temRotulo = false;
        for (QLabel* rotulo : d.findChildren<QLabel*>())
            temRotulo |= rotulo->buddy() == caixa;
        if (!temRotulo) semRotulo << caixa->objectName();
    }
    EXPECT_TRUE(semRotulo.isEmpty()) << semRotulo.join(u',').toStdString();
}

// Leaving a number box: the value is parsed once in Brazilian notation, rounded to three
// decimals and must lie between 0 and 9.999.999,999.
TEST(EmissionManutDetOFT, RegrasDasCaixasDeNumero) {
    // Each row types a text into the quantity box, leaves it and checks the text left behind and
    // which message, if any, appeared; after any message the box holds 0,000.
    const struct {
        const char* digitado;
        const char* fica;
        int mensagem; // 0 none, 1 not a number, 2 above the maximum
    } casos[] = {
        {"1,5", "1,500", 0},
        {"1234,5", "1.234,500", 0},
        {"1.234,5", "1.234,500", 0},
        {"9999999,999", "9.999.999,999", 0},
        {"0", "0,000", 0},
        {"0,0004", "0,000", 0},
        {"12345678", "0,000", 2},
        {"9999999,9999", "0,000", 2}, // rounds to 10.000.000,000
        {"10.000.000,000", "0,000", 2},
        {"", "0,000", 1},
        {"abc", "0,000", 1},
        {"1,2,3", "0,000", 1},
        {"1.5", "0,000", 1},
        {"-1", "0,000", 1},
    };
    // A fresh dialog per row, so the recorded boxes start empty each time.
    for (const auto& caso : casos) {
        Dialogo x;
        x.d->txtQtde()->setText(QString::fromUtf8(caso.digitado));
        x.d->numero_LostFocus(x.d->txtQtde());
        EXPECT_EQ(x.d->txtQtde()->text(), QString::fromUtf8(caso.fica)) << caso.digitado;
        // The trailing blanks belong to the compared texts; index 0 means no box at all.
        const QStringList esperadas[] = {{},
                                         {QStringLiteral("Quantidade inválido.     ")},
                                         {QStringLiteral("Quantidade máxima permitida é 9.999.999,999 ")}};
        EXPECT_EQ(x.t.boxes.texts(), esperadas[caso.mensagem]) << caso.digitado;
        if (caso.mensagem) {
            EXPECT_EQ(x.t.boxes.last().title, QStringLiteral("Atenção"));
            EXPECT_EQ(x.t.boxes.last().icon, MsgIcon::Information);
        }
    }
    // The weights say their own names.
    const struct {
        // A pointer to the accessor lets one loop run the same two failures on both weight boxes.
        QLineEdit* (frmManutDetOFT::*caixa)() const;
        const char* invalido;
        const char* maximo;
    } pesos[] = {
        {&frmManutDetOFT::txtPesoBruto, "Peso Bruto inválido.     ",
         "Peso Bruto máximo permitido é 9.999.999,999 "},
        {&frmManutDetOFT::txtPesoLiquido, "Peso Líquido inválido.     ",
         "Peso Líquido máximo permitido é 9.999.999,999 "},
    };
    for (const auto& peso : pesos) {
        Dialogo x;
        // An invalid text and then a too-large one on the same box give two messages, in that
        // order.
        QLineEdit* caixa = ((*x.d).*peso.caixa)();
        caixa->setText(QStringLiteral("x"));
        x.d->numero_LostFocus(caixa);
        caixa->setText(QStringLiteral("99999999"));
        x.d->numero_LostFocus(caixa);
        EXPECT_EQ(x.t.boxes.texts(),
                  (QStringList{QString::fromUtf8(peso.invalido), QString::fromUtf8(peso.maximo)}));
    }
}

// Typing: digits, Backspace and the comma pass; anything else beeps. Enter moves on; leaving
// the box by the keyboard runs its rule and brings the focus back when it failed.
TEST(EmissionManutDetOFT, TecladoEFocoNasCaixas) {
    // The window must be active for the simulated keys and the focus checks to land.
    Dialogo x;
    frmManutDetOFT& d = *x.d;
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.txtQtde()->setFocus();
    d.txtQtde()->clear();
    // "1a-2.,5": the a, the minus and the point each beep, 3 beeps in all, and "12,5" remains.
    QTest::keyClicks(d.txtQtde(), "1a-2.,5");
    EXPECT_EQ(d.txtQtde()->text(), QStringLiteral("12,5"));
    EXPECT_EQ(x.t.beeper.count(), 3);

    enter(d.txtQtde());
    // Formatting and the focus move come from processed events, so the check waits for them.
    EXPECT_TRUE(esperaAte([&] { return d.txtQtde()->text() == QLatin1String("12,500"); }));
    EXPECT_EQ(QApplication::focusWidget(), d.txtPesoBruto());

    d.txtPesoBruto()->setText(QStringLiteral("123456789"));
    // Leaving by Tab with 123456789, above the maximum, shows the maximum message, clears the box
    // to 0,000 and takes the focus back; the beep count stays 3.
    QTest::keyClick(d.txtPesoBruto(), Qt::Key_Tab);
    EXPECT_TRUE(
        esperaAte([&] { return x.t.boxes.count() == 1 && QApplication::focusWidget() == d.txtPesoBruto(); }));
    EXPECT_EQ(x.t.boxes.last().text, QStringLiteral("Peso Bruto máximo permitido é 9.999.999,999 "));
    EXPECT_EQ(d.txtPesoBruto()->text(), QStringLiteral("0,000"));
    EXPECT_EQ(x.t.beeper.count(), 3);

    // Enter in the notes keeps its line break and moves on to the quantity.
    d.txtObs()->setFocus();
    d.txtObs()->moveCursor(QTextCursor::End);
    // Enter in the notes adds the line break and also moves the focus on.
    enter(d.txtObs());
    EXPECT_TRUE(esperaAte([&] { return QApplication::focusWidget() == d.txtQtde(); }));
    EXPECT_EQ(d.txtObs()->toPlainText(), QStringLiteral("Notas\n"));
    d.hide();
}

TEST(EmissionManutDetOFT, ValidacaoAoGravar) {
    // Each row fills the three boxes and presses OK; the first failing box decides the message and
    // gets the focus. At save a too-large value is reported as invalid, not as above the maximum.
    const struct {
        const char *qtde, *bruto, *liquido;
        const char* mensagem;
        int foco; // 0, 1, 2: the box that gets the focus
    } casos[] = {
        {"", "1", "1", "Quantidade Espécie é obrigatório!     ", 0},
        {"abc", "1", "1", "Quantidade Espécie inválido!     ", 0},
        {"1", "", "1", "Peso Bruto é obrigatório!     ", 1},
        {"1", "-2", "1", "Peso Bruto inválido!     ", 1},
        {"1", "1", "", "Peso Líquido é obrigatório!     ", 2},
        {"1", "1", "99999999", "Peso Líquido inválido!     ", 2},
    };
    for (const auto& caso : casos) {
        Dialogo x;
        frmManutDetOFT& d = *x.d;
        d.show();
        QApplication::setActiveWindow(&d);
        d.txtQtde()->setText(QString::fromUtf8(caso.qtde));
        d.txtPesoBruto()->setText(QString::fromUtf8(caso.bruto));
        d.txtPesoLiquido()->setText(QString::fromUtf8(caso.liquido));
        // OK is pressed without leaving the boxes, so the validation runs on the raw texts;
        // processEvents lets the focus change arrive.
        d.cmdOk()->click();
        QApplication::processEvents();
        EXPECT_EQ(x.t.boxes.texts(), QStringList{QString::fromUtf8(caso.mensagem)}) << caso.mensagem;
        EXPECT_EQ(x.t.boxes.last().title, QStringLiteral("Atenção"));
        // A failed validation sends nothing and the dialog stays open.
        EXPECT_EQ(x.t.transport.count(), 0);
        const QLineEdit* caixas[] = {d.txtQtde(), d.txtPesoBruto(), d.txtPesoLiquido()};
        EXPECT_EQ(QApplication::focusWidget(), caixas[caso.foco]) << caso.mensagem;
        EXPECT_TRUE(d.isVisible());
        d.hide();
    }
}

// The request: the values as the boxes show them after the mask, the notes as typed.
TEST(EmissionManutDetOFT, GravacaoEnviaOsValoresComoMostrados) {
    Dialogo x;
    frmManutDetOFT& d = *x.d;
    x.t.transport.reply(QStringLiteral("MANUTENCAO_OFT"), status(QStringLiteral("OK")));
    // The notes hold %, &, =, # and + so the check proves they are encoded and decoded back
    // exactly.
    d.txtObs()->setPlainText(QStringLiteral("50%&x = ação #1+2"));
    d.txtQtde()->setText(QStringLiteral("1234,5"));
    // The save applies the mask even without leaving the boxes: 1234,5 goes out as 1.234,500 and 0
    // as 0,000.
    d.txtPesoBruto()->setText(QStringLiteral("9.999.999,999"));
    d.txtPesoLiquido()->setText(QStringLiteral("0"));
    d.cmdOk()->click();

    ASSERT_EQ(x.t.transport.count(), 1);
    const QString url = x.t.transport.url(0);
    EXPECT_TRUE(
        url.startsWith(kBaseUrlTeste + QStringLiteral("COMANDO=MANUTENCAO_OFT&ID_ETB_ZALT=100&ID_ORD_FAT=5001"
                                                      "&ServerName=SRV01&DC_OBS=")))
        << url.toStdString();
    // keysOf also fixes the order of the keys in the query.
    EXPECT_EQ(ScriptedTransport::keysOf(url),
              (QStringList{"COMANDO", "ID_ETB_ZALT", "ID_ORD_FAT", "ServerName", "DC_OBS", "QT_ESP",
                           "PESO_BRU", "PESO_LIQ"}));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("DC_OBS")), QStringLiteral("50%&x = ação #1+2"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("QT_ESP")), QStringLiteral("1.234,500"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("PESO_BRU")), QStringLiteral("9.999.999,999"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("PESO_LIQ")), QStringLiteral("0,000"));
    EXPECT_EQ(x.gravacoes, 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(x.t.boxes.empty());
}

// For each reply: whether the dialog closes, which messages appear, how often the reload callback
// runs and how many requests go out.
TEST(EmissionManutDetOFT, RespostasDaGravacao) {
    const struct {
        const char* nome;
        std::function<void(ScriptedTransport&)> servidor;
        QStringList mensagens;
        bool fecha;
        int recargas;
        int pedidos;
    } casos[] = {
        {"recusada",
         [](ScriptedTransport& t) {
             t.reply(QStringLiteral("MANUTENCAO_OFT"), status(QStringLiteral("Ordem já faturada")));
         },
         {QStringLiteral("Ordem já faturada")},
         false,
         0,
         1},
        {"sem resposta",
         [](ScriptedTransport& t) { t.fail(QStringLiteral("MANUTENCAO_OFT")); },
         {falhaInternet(QStringLiteral("0013")),
          QStringLiteral("Favor verificar se os dados da Ordem de Faturamento foi gravado. ")},
         false,
         1,
         2}, // a write: sent again, the same request, within the time limit
        {"gravada",
         [](ScriptedTransport& t) {
             t.reply(QStringLiteral("MANUTENCAO_OFT"), status(QStringLiteral("OK")));
         },
         {},
         true,
         1,
         1},
    };
    for (const auto& caso : casos) {
        Dialogo x;
        frmManutDetOFT& d = *x.d;
        caso.servidor(x.t.transport);
        bool fechou = false;
        // exec() blocks, so the user's actions are run by this hook once the dialog opens modally.
        AoAbrirModal acao([&](QWidget*) {
            d.txtObs()->setPlainText(QStringLiteral("Nova nota"));
            d.txtQtde()->setText(QStringLiteral("7"));
            d.cmdOk()->click();
            // Read right after the click: a closed dialog means the save was accepted.
            fechou = !d.isVisible();
            if (!fechou) {
                // The user's values stay for another try; closing sends nothing more.
                EXPECT_EQ(d.txtObs()->toPlainText(), QStringLiteral("Nova nota")) << caso.nome;
                // A failed save keeps the user's values, with the quantity already masked to
                // 7,000.
                EXPECT_EQ(d.txtQtde()->text(), QStringLiteral("7,000")) << caso.nome;
                d.cmdCancelar()->click();
            }
        });
        d.exec();
        EXPECT_EQ(fechou, caso.fecha) << caso.nome;
        EXPECT_EQ(x.t.boxes.texts(), caso.mensagens) << caso.nome;
        EXPECT_EQ(x.gravacoes, caso.recargas) << caso.nome;
        EXPECT_EQ(x.t.transport.count(), caso.pedidos) << caso.nome;
    }
}

TEST(EmissionManutDetOFT, CancelarNaoEnviaNadaEObservacaoTemLimite) {
    Dialogo x;
    frmManutDetOFT& d = *x.d;
    d.txtQtde()->setText(QStringLiteral("abc"));
    // 600 characters are typed, but the notes box keeps only 500.
    d.txtObs()->setPlainText(QString(600, u'a'));
    EXPECT_EQ(d.txtObs()->toPlainText().size(), 500);
    // Cancelling with an invalid quantity shows no message and sends nothing.
    d.cmdCancelar()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(x.t.transport.count(), 0);
    EXPECT_TRUE(x.t.boxes.empty());
    EXPECT_EQ(x.gravacoes, 0);
}

// Esc from a box with an invalid number cancels as "Cancelar" does: nothing is checked or sent.
TEST(EmissionManutDetOFT, EscCancelaComoCancelar) {
    Dialogo x;
    frmManutDetOFT& d = *x.d;
    // Esc is pressed while the focused box holds an invalid number, which must not trigger the
    // box's rule.
    AoAbrirModal esc([&](QWidget*) {
        d.txtQtde()->setFocus();
        d.txtQtde()->setText(QStringLiteral("abc"));
        QTest::keyClick(d.txtQtde(), Qt::Key_Escape);
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    ASSERT_TRUE(esc.executou());
    EXPECT_EQ(x.t.transport.count(), 0);
    EXPECT_TRUE(x.t.boxes.empty()) << x.t.boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(x.gravacoes, 0);
}

} // namespace
} // namespace zalt::test
