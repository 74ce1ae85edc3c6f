// The cheque window with the fake context: the bank list, the leave rules, the issue checks,
// the successful sequence, a failed record and its record-only retry, the duplicate check.
#include "finance/ImprimeCheque.h"
#include "finance/frmCheque.h"
#include "server/Writes.h"
#include "shell/CaixaData.h"
#include "shell/ContextoTeste.h"
#include "shell/JanelaModal.h"
#include "support/ReplyBuilders.h"
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt::test {
namespace {

// An amount with fractions of a cent: refused, never rounded.
const char* const kAlemDosCentavos =
    "O valor do cheque tem no máximo duas casas decimais (centavos). Digite o valor no formato 1.234,56. ";

std::string s(const QString& t) {
    return t.toStdString();
}

const QString kFalhaQuatroBrancos = QStringLiteral(
    "ERRO    Zalt0009 - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.");
const QString kFalhaUmBranco = QStringLiteral(
    "ERRO Zalt0009 - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.");

Fields conta(const char* id, const char* banco, const char* agencia, const char* conta, const char* oficial) {
    return {{"ID_PES_BAN", id},
            {"BANCO", QString::fromUtf8(banco)},
            {"CD_AGE_BAN", agencia},
            {"NR_CCOR", conta},
            {"NR_OFI_BAN", oficial}};
}

// Entry 1: with the account digit; entry 2: the bank of official number 033 (id with blanks
// around); entry 3: a lower-case dc_ccor, which is no DC_CCOR; entry 4: an official number
// that is not a whole number.
std::vector<Fields> contas() {
    Fields bb = conta("9001", "BANCO DO BRASIL S.A.", "3321-9", "45012", "001");
    bb.emplace_back("DC_CCOR", "7");
    Fields bradesco = conta("9237", "BRADESCO", "2268", "0098123", "237");
    bradesco.emplace_back("dc_ccor", "5");
    return {bb, conta(" 9033 ", "SANTANDER", "0412", "13002754", " 033"), bradesco,
            conta("9999", "BANCO TORTO", "1", "2", "0X3")};
}

QByteArray cidade(const QString& municipio) {
    return recordset({{{"ID_ETB_ZALT", "100"}, {"NM_FIL", "Matriz"}, {"NM_MUN", municipio}}});
}

QByteArray statusOk(const QString& texto = QStringLiteral("OK")) {
    return statusDocument(QStringLiteral("PRINCIPAL"), texto);
}

struct Janela {
    explicit Janela(const std::vector<Fields>& linhas = contas(), bool falhaLista = false) {
        t.logado(100, 100, QStringLiteral("10005"), QStringLiteral("SRV01"), QStringLiteral("07/01/2009"));
        t.clock.set(QDate(2009, 1, 7));
        if (falhaLista)
            t.transport.fail(QStringLiteral("sel_banco_agencia_conta"));
        else
            t.transport.reply(QStringLiteral("sel_banco_agencia_conta"), recordset(linhas));
        t.transport.reply(QStringLiteral("seleciona_um_controle_cheque_emitido"), recordset({}));
        t.transport.reply(QStringLiteral("sel_dados_empresa"), cidade(QStringLiteral("São Paulo")));
        t.transport.reply(QStringLiteral("adiciona_controle_cheque_emitido"), statusOk());
        f = std::make_unique<frmCheque>(t.ctx);
        t.transport.clearRecord();
        t.boxes.clear();
    }
    // Shown and active, so that focus moves are real.
    void mostra() {
        f->show();
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // A complete cheque on entry `entrada`.
    void preenche(int entrada = 1, const char* valor = "1.234,56", const char* favorecido = "fornecedor ltda") {
        f->cboBancoAgConta()->setCurrentIndex(entrada);
        f->txtNumeroCheque()->setText(QStringLiteral("850001"));
        f->txtSerie()->setText(QStringLiteral(" a "));
        f->txtValor()->setText(QString::fromUtf8(valor));
        f->txtFavorecido()->setText(QString::fromUtf8(favorecido));
        f->txtObservacao()->setPlainText(QStringLiteral("compra de bobinas"));
    }
    QWidget* foco() const { return QApplication::focusWidget(); }

    ContextoTeste t;
    std::unique_ptr<frmCheque> f;
};

TEST(FinanceChequeJanela, LoadsTheBankListAndTheServerDate) {
    ContextoTeste t;
    t.logado(100, 100, QStringLiteral("10005"), QStringLiteral("SRV01"), QStringLiteral("07/01/2009"));
    t.transport.reply(QStringLiteral("sel_banco_agencia_conta"), recordset(contas()));
    frmCheque f(t.ctx);
    EXPECT_EQ(t.transport.urls(),
              QStringList{kBaseUrlTeste + QStringLiteral("comando=sel_banco_agencia_conta&ID_EMP_ZALT=100&ID_ETB_ZALT="
                                                         "&UserCode=10005&IC_ATV_INA=A&ServerName=SRV01")});
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Impressão de Cheque"));
    EXPECT_EQ(f.lblImprimir()->text(), QStringLiteral("Imprimir Cheque"));
    QStringList textos;
    QList<qint64> dados;
    for (int i = 0; i < f.cboBancoAgConta()->count(); ++i) {
        textos << f.cboBancoAgConta()->itemText(i);
        dados << f.cboBancoAgConta()->itemData(i).toLongLong();
    }
    EXPECT_EQ(textos, (QStringList{"------------", "BANCO DO BRASIL S.A. - 3321-9 - 45012 - 7",
                                   "SANTANDER - 0412 - 13002754", "BRADESCO - 2268 - 0098123",
                                   "BANCO TORTO - 1 - 2"}));
    EXPECT_EQ(dados, (QList<qint64>{0, 9001, 9033, 9237, 9999}));
    EXPECT_EQ(f.cboBancoAgConta()->currentIndex(), 0);
    EXPECT_EQ(f.txtDtDeposito()->text(), QStringLiteral("07/01/2009"));
    EXPECT_TRUE(t.boxes.empty());

    // Limits, and every input named by its caption.
    EXPECT_EQ(f.txtNumeroCheque()->maxLength(), 15);
    EXPECT_EQ(f.txtSerie()->maxLength(), 15);
    EXPECT_EQ(f.txtValor()->maxLength(), 20);
    EXPECT_EQ(f.txtFavorecido()->maxLength(), 50);
    EXPECT_EQ(f.txtDtDeposito()->maxLength(), 10);
    // The list: on Linux a combo's accessible name is its current text; its label comes through
    // the "labelled by" relation.
    QAccessibleInterface* lista = QAccessible::queryAccessibleInterface(f.cboBancoAgConta());
    QStringList rotulosDaLista;
    for (const auto& [outro, relacao] : lista->relations(QAccessible::Label))
        rotulosDaLista << outro->text(QAccessible::Name);
    EXPECT_EQ(rotulosDaLista, QStringList{QStringLiteral("Banco/Ag./Conta")});
    const std::pair<QWidget*, const char*> nomes[] = {
        {f.txtNumeroCheque(), "Nº Cheque"},
        {f.txtSerie(), "Série"},                  {f.txtValor(), "Valor"},
        {f.txtFavorecido(), "Favorecido"},        {f.txtDtDeposito(), "Data p/ Depósito"},
        {f.txtObservacao(), "Utilizado Para"},    {f.cmdImprimir(), "Imprimir"},
        {f.cmdCancelar(), "Cancelar"},
    };
    for (const auto& [w, nome] : nomes) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << nome;
        EXPECT_EQ(s(a->text(QAccessible::Name)), nome);
    }
    // What a screen reader hears as the values.
    f.txtValor()->setText(QStringLiteral("1.234,56"));
    EXPECT_EQ(s(QAccessible::queryAccessibleInterface(f.txtValor())->text(QAccessible::Value)), "1.234,56");
    EXPECT_EQ(s(QAccessible::queryAccessibleInterface(f.cboBancoAgConta())->text(QAccessible::Value)),
              "------------");
    f.txtObservacao()->setPlainText(QString(300, u'x'));
    EXPECT_EQ(f.txtObservacao()->toPlainText().size(), frmCheque::kMaximoObservacao);
}

TEST(FinanceChequeJanela, EmptyOrFailedBankListLeavesThePlaceholderOrNothing) {
    Janela vazia(std::vector<Fields>{});
    EXPECT_EQ(vazia.f->cboBancoAgConta()->count(), 1);
    EXPECT_EQ(vazia.f->cboBancoAgConta()->currentText(), QStringLiteral("------------"));

    Janela falha(std::vector<Fields>{}, true);
    EXPECT_EQ(falha.f->cboBancoAgConta()->count(), 0);
    EXPECT_EQ(falha.f->txtDtDeposito()->text(), QStringLiteral("07/01/2009"));
}

// A refusal in place of the account list is not an empty list: the server's text, and no entry.
TEST(FinanceChequeJanela, ARefusedBankListShowsTheServersText) {
    ContextoTeste t;
    t.logado(100, 100, QStringLiteral("10005"), QStringLiteral("SRV01"), QStringLiteral("07/01/2009"));
    const QString recusa = QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.");
    t.transport.reply(QStringLiteral("sel_banco_agencia_conta"), statusOk(recusa));
    frmCheque f(t.ctx);
    EXPECT_EQ(f.cboBancoAgConta()->count(), 0);
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(s(t.boxes.last().text), s(recusa));
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
}

// The issue checks, in their order: the first that fails says so, takes the focus and sends
// and prints nothing.
TEST(FinanceChequeJanela, IssueChecksInOrder) {
    enum Foco { Banco, Numero, Serie, Valor, Favorecido, Data };
    struct Caso {
        const char* nome;
        std::function<void(Janela&)> prepara;
        const char* mensagem;
        MsgIcon icone;
        const char* titulo;
        Foco foco;
        int consultas; // duplicate checks sent
    };
    const QString duplicado = QStringLiteral("Cheque com este número e série já foi emitido já emitido. \r\nNúmero: "
                                             "850001\r\nSérie:  a ");
    const Caso casos[] = {
        {"placeholder", [](Janela& j) { j.f->cboBancoAgConta()->setCurrentIndex(0); },
         "Banco/Ag./Conta é um campo obrigatório. ", MsgIcon::Exclamation, "", Banco, 0},
        {"number", [](Janela& j) { j.f->txtNumeroCheque()->setText(QStringLiteral("  ")); },
         "Nº Cheque é um campo obrigatório. ", MsgIcon::Exclamation, "", Numero, 0},
        {"series", [](Janela& j) { j.f->txtSerie()->clear(); }, "Série é um campo obrigatório. ",
         MsgIcon::Exclamation, "", Serie, 0},
        {"amount", [](Janela& j) { j.f->txtValor()->setText(QStringLiteral(" ")); }, "Valor é um campo obrigatório. ",
         MsgIcon::Exclamation, "", Valor, 0},
        {"two commas", [](Janela& j) { j.f->txtValor()->setText(QStringLiteral("1,2,3")); },
         "Valor inválido. Digite o valor no formato 1.234,56. ", MsgIcon::Exclamation, "", Valor, 0},
        {"pasted letters", [](Janela& j) { j.f->txtValor()->setText(QStringLiteral("12abc")); },
         "Valor inválido. Digite o valor no formato 1.234,56. ", MsgIcon::Exclamation, "", Valor, 0},
        {"beyond the cents", [](Janela& j) { j.f->txtValor()->setText(QStringLiteral("1234,567")); },
         kAlemDosCentavos, MsgIcon::Exclamation, "", Valor, 0},
        {"above maximum", [](Janela& j) { j.f->txtValor()->setText(QStringLiteral("10000000000000")); },
         "O valor máximo permitido é de R$ 9.999.999.999.999,99", MsgIcon::Exclamation, "", Valor, 0},
        {"zero", [](Janela& j) { j.f->txtValor()->setText(QStringLiteral("0")); },
         "Valor deve ser maior que R$ 0,00. ", MsgIcon::Exclamation, "", Valor, 0},
        {"100,01 without payee",
         [](Janela& j) {
             j.f->txtValor()->setText(QStringLiteral("100,01"));
             j.f->txtFavorecido()->setText(QStringLiteral("   "));
         },
         "Favorecido é um campo obrigatório para cheques com valores maiores que R$ 100,00. ",
         MsgIcon::Exclamation, "", Favorecido, 0},
        {"date", [](Janela& j) { j.f->txtDtDeposito()->clear(); }, "Data para Depósito é um campo obrigatório. ",
         MsgIcon::Exclamation, "", Data, 0},
        {"date not left yet", [](Janela& j) { j.f->txtDtDeposito()->setText(QStringLiteral("3102")); },
         "Data Inválida.      ", MsgIcon::Critical, "Aviso", Data, 0},
        {"official number not whole", [](Janela& j) { j.f->cboBancoAgConta()->setCurrentIndex(4); },
         "Os dados do banco escolhido não são válidos: banco BANCO TORTO, número oficial \"0X3\". ",
         MsgIcon::Exclamation, "", Banco, 0},
        {"16 characters on a standard cheque",
         [](Janela& j) { j.f->txtValor()->setText(QStringLiteral("1000000000")); },
         "O valor R$ 1.000.000.000,00 não cabe no cheque deste banco (até 14 caracteres). ",
         MsgIcon::Exclamation, "", Valor, 0},
        {"already issued",
         [](Janela& j) {
             j.t.transport.reply(QStringLiteral("seleciona_um_controle_cheque_emitido"),
                                 recordset({{{"NR_CHE", "850001"}}}));
         },
         nullptr, MsgIcon::Exclamation, "", Numero, 1},
        {"duplicate check failed",
         [](Janela& j) { j.t.transport.fail(QStringLiteral("seleciona_um_controle_cheque_emitido")); }, nullptr,
         MsgIcon::Critical, "ZaltEMISSAO - ERRO INESPERADO", Numero, 1},
    };
    for (const Caso& c : casos) {
        Janela j;
        j.mostra();
        j.preenche();
        c.prepara(j);
        j.f->txtObservacao()->setFocus();
        j.f->cmdImprimir()->click();
        QApplication::processEvents();
        QString esperada = c.mensagem ? QString::fromUtf8(c.mensagem) : QString();
        if (QLatin1String(c.nome) == QLatin1String("already issued")) esperada = duplicado;
        if (QLatin1String(c.nome) == QLatin1String("duplicate check failed")) esperada = kFalhaQuatroBrancos;
        EXPECT_EQ(s(j.t.boxes.texts().join(u'|')), s(esperada)) << c.nome;
        EXPECT_EQ(j.t.boxes.last().icon, c.icone) << c.nome;
        EXPECT_EQ(s(j.t.boxes.last().title), c.titulo) << c.nome;
        QWidget* focos[] = {j.f->cboBancoAgConta(), j.f->txtNumeroCheque(), j.f->txtSerie(),
                            j.f->txtValor(),        j.f->txtFavorecido(),   j.f->txtDtDeposito()};
        if (QLatin1String(c.nome) != QLatin1String("duplicate check failed")) {
            EXPECT_EQ(j.foco(), focos[c.foco]) << c.nome;
        }
        EXPECT_EQ(j.t.transport.countOf(QStringLiteral("seleciona_um_controle_cheque_emitido")), c.consultas)
            << c.nome;
        EXPECT_EQ(j.t.transport.count(), c.consultas) << c.nome; // no city, no record
        EXPECT_TRUE(j.t.spooler.jobs().empty()) << c.nome;
        EXPECT_FALSE(j.f->aguardaGravacao()) << c.nome;
        if (QLatin1String(c.nome) == QLatin1String("beyond the cents")) {
            EXPECT_EQ(s(j.f->txtValor()->text()), "1234,567"); // as typed, not rounded to 1.234,57
        }
    }
}

// The successful sequence: the duplicate check, the city, the print, the record; then the
// number, amount, payee and note are emptied and the focus goes to the number.
TEST(FinanceChequeJanela, IssuesPrintsAndRecordsACheque) {
    Janela j;
    j.mostra();
    j.preenche(1, "1234,5", " fornecedor ltda ");
    j.f->txtDtDeposito()->setText(QStringLiteral("05/03/2009"));
    j.f->cmdImprimir()->click();

    const QString base = kBaseUrlTeste;
    EXPECT_EQ(j.t.transport.urls(),
              (QStringList{base + "comando=seleciona_um_controle_cheque_emitido&ID_EMP_ZALT=100&ID_ETB_ZALT=100"
                                  "&Id_Pes_Ban=9001&Cd_Age_Ban=3321-9&Nr_Ccor=45012&Nr_Che=850001&Nr_Ser=A"
                                  "&ServerName=SRV01",
                           base + "comando=sel_dados_empresa&Id_Etb_Zalt=100&ServerName=SRV01",
                           base + "comando=adiciona_controle_cheque_emitido&ID_EMP_ZALT=100&ID_ETB_ZALT=100"
                                  "&UserCode=10005&ID_PES_BAN=9001&CD_AGE_BAN=3321-9&NR_CCOR=45012&NR_CHE=850001"
                                  "&NR_SER=A&VL_CH=1.234,50&DC_FAV=FORNECEDOR%20LTDA&DT_DEP=05/03/2009"
                                  "&DC_OBS=COMPRA%20DE%20BOBINAS&ServerName=SRV01"}));
    ASSERT_EQ(j.t.spooler.jobs().size(), 1u);
    const PrintJob esperado =
        ImprimeChequePadrao(QStringLiteral("1.234,50"), QStringLiteral("FORNECEDOR LTDA"),
                            QStringLiteral("05/03/2009"), QStringLiteral("São Paulo"));
    EXPECT_EQ(j.t.spooler.jobs()[0].bytes, esperado.bytes);
    EXPECT_EQ(j.t.spooler.jobs()[0].documentName, QStringLiteral("Impressao de Cheque"));

    ASSERT_EQ(j.t.boxes.count(), 1);
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Cheque emitido com sucesso!     "));
    EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("ZAlt"));
    EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Information);
    EXPECT_TRUE(j.f->txtNumeroCheque()->text().isEmpty());
    EXPECT_TRUE(j.f->txtValor()->text().isEmpty());
    EXPECT_TRUE(j.f->txtFavorecido()->text().isEmpty());
    EXPECT_TRUE(j.f->txtObservacao()->toPlainText().isEmpty());
    EXPECT_EQ(j.f->cboBancoAgConta()->currentIndex(), 1);
    EXPECT_EQ(j.f->txtSerie()->text(), QStringLiteral(" a "));
    EXPECT_EQ(j.f->txtDtDeposito()->text(), QStringLiteral("05/03/2009"));
    EXPECT_EQ(j.foco(), j.f->txtNumeroCheque());
    EXPECT_FALSE(j.f->aguardaGravacao());
}

// A click on the print button leaves the focus where it was: a date still being typed is
// completed by the issue sequence, and leaving the box afterwards keeps that date.
TEST(FinanceChequeJanela, ADateStillBeingTypedIsCompletedOnceWhenPrintIsClicked) {
    Janela j;
    j.mostra();
    j.preenche();
    j.f->txtDtDeposito()->setFocus();
    ASSERT_EQ(j.foco(), j.f->txtDtDeposito());
    j.f->txtDtDeposito()->selectAll();
    QTest::keyClicks(j.f->txtDtDeposito(), QStringLiteral("15032009"));
    ASSERT_EQ(s(j.f->txtDtDeposito()->text()), "15032009");
    QTest::mouseClick(j.f->cmdImprimir(), Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_EQ(s(ScriptedTransport::valueOf(j.t.transport.lastUrl(), "DT_DEP")), "15/03/2009")
        << s(j.t.boxes.texts().join(" | ")) << s(j.t.transport.urls().join(" "));
    ASSERT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(s(j.t.boxes.texts().join(" | ")), "Cheque emitido com sucesso!     ");
    EXPECT_EQ(j.foco(), j.f->txtNumeroCheque());
    EXPECT_EQ(s(j.f->txtDtDeposito()->text()), "15/03/2009");

    // Entering and leaving the box again completes it again, as always.
    j.f->txtDtDeposito()->setFocus();
    EXPECT_EQ(s(j.f->txtDtDeposito()->text()), "15032009");
    j.f->txtNumeroCheque()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(s(j.f->txtDtDeposito()->text()), "15/03/2009");
}

// 100,00 with no payee passes check 6; the row of official number " 033" prints the bank-33
// layout; the placeholder's and the bank's ids are 64-bit whole numbers.
TEST(FinanceChequeJanela, Bank33AndAHundredWithoutPayee) {
    Janela j;
    j.preenche(2, "100", "");
    j.f->cmdImprimir()->click();
    ASSERT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(j.t.spooler.jobs()[0].bytes,
              ImprimeChequeBanco33(QStringLiteral("100,00"), QString(), QStringLiteral("07/01/2009"),
                                   QStringLiteral("São Paulo"))
                  .bytes);
    EXPECT_EQ(s(ScriptedTransport::valueOf(j.t.transport.lastUrl(), QStringLiteral("ID_PES_BAN"))), "9033");
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Cheque emitido com sucesso!     "));

    // 23 characters fit between the marks of the bank-33 layout.
    j.t.boxes.clear();
    j.preenche(2, "1000000000", "x");
    j.f->txtNumeroCheque()->setText(QStringLiteral("850002"));
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.spooler.jobs().size(), 2u);
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Cheque emitido com sucesso!     "));

    Janela grande(std::vector<Fields>{conta("9223372036854775807", "BANCO GRANDE", "1", "2", "1")});
    grande.preenche(1);
    grande.f->cmdImprimir()->click();
    EXPECT_EQ(s(ScriptedTransport::valueOf(grande.t.transport.lastUrl(), QStringLiteral("ID_PES_BAN"))),
              "9223372036854775807");
}

// The server refuses the record after the print: the boxes keep the cheque; the next "Imprimir"
// records it without printing a second leaf, and says so.
TEST(FinanceChequeJanela, RefusedRecordThenRecordOnlyRetry) {
    const QString recusa = QStringLiteral("Conta <b>bancária</b> inativa.");
    const auto recusaUmaVez = [&](Janela& j) {
        j.t.transport.enqueueReply(QStringLiteral("adiciona_controle_cheque_emitido"), statusOk(recusa));
    };
    Janela j;
    j.preenche();
    recusaUmaVez(j);
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(j.t.boxes.texts(), QStringList{recusa});
    EXPECT_TRUE(j.f->aguardaGravacao());
    EXPECT_EQ(j.f->txtNumeroCheque()->text(), QStringLiteral("850001"));
    EXPECT_EQ(j.f->txtValor()->text(), QStringLiteral("1.234,56"));

    // The user changes the amount box meanwhile: the record carries what was printed.
    j.f->txtValor()->setText(QStringLiteral("5,00"));
    j.t.boxes.clear();
    j.t.transport.clearRecord();
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u); // no second leaf
    EXPECT_EQ(j.t.transport.commands(),
              (QStringList{"seleciona_um_controle_cheque_emitido", "adiciona_controle_cheque_emitido"}));
    EXPECT_EQ(s(ScriptedTransport::valueOf(j.t.transport.lastUrl(), QStringLiteral("VL_CH"))), "1.234,56");
    EXPECT_EQ(j.t.boxes.texts(),
              (QStringList{QStringLiteral("O cheque nº 850001, série A, já foi impresso. Ele será apenas "
                                          "gravado, com os valores impressos, sem imprimir outra folha. "),
                           QStringLiteral("Cheque emitido com sucesso!     ")}));
    EXPECT_EQ(j.t.boxes.messages()[0].icon, MsgIcon::Information);
    EXPECT_FALSE(j.f->aguardaGravacao());
    EXPECT_TRUE(j.f->txtNumeroCheque()->text().isEmpty());

    // Another cheque (other number) after a refused record is printed as usual.
    Janela outro;
    outro.preenche();
    recusaUmaVez(outro);
    outro.f->cmdImprimir()->click();
    outro.f->txtNumeroCheque()->setText(QStringLiteral("850002"));
    outro.f->cmdImprimir()->click();
    EXPECT_EQ(outro.t.spooler.jobs().size(), 2u);

    // A retry that finds the cheque in the register (recorded meanwhile): the duplicate message,
    // nothing printed or recorded, nothing left waiting.
    Janela r;
    r.preenche();
    recusaUmaVez(r);
    r.f->cmdImprimir()->click();
    r.t.transport.reply(QStringLiteral("seleciona_um_controle_cheque_emitido"), recordset({{{"NR_CHE", "850001"}}}));
    r.t.boxes.clear();
    r.f->cmdImprimir()->click();
    EXPECT_EQ(r.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(r.t.transport.countOf(QStringLiteral("adiciona_controle_cheque_emitido")), 1);
    EXPECT_TRUE(r.t.boxes.last().text.startsWith(QStringLiteral("Cheque com este número e série já foi emitido")));
    EXPECT_FALSE(r.f->aguardaGravacao());
}

// The record's reply lost once (the server restarted, the connection cut): the same record goes
// again with the same id, and the window sees its one reply: one leaf, recorded.
TEST(FinanceChequeJanela, ARecordWhoseReplyWasLostIsSentAgainWithItsId) {
    Janela j;
    j.preenche();
    j.t.transport.enqueueFailure(QStringLiteral("adiciona_controle_cheque_emitido"));
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(j.t.boxes.texts(), QStringList{"Cheque emitido com sucesso!     "});
    QList<HttpRequest> registros;
    for (const HttpRequest& r : j.t.transport.requests())
        if (ScriptedTransport::commandOf(r.url) == QLatin1String("adiciona_controle_cheque_emitido"))
            registros << r;
    ASSERT_EQ(registros.size(), 2);
    EXPECT_EQ(registros[1].url, registros[0].url);
    EXPECT_FALSE(requestId(registros[0]).isEmpty());
    EXPECT_EQ(requestId(registros[1]), requestId(registros[0]));
    EXPECT_FALSE(j.f->aguardaGravacao());
}

// No reply to the record for the whole time limit: the window says plainly that the cheque was
// printed and not recorded, keeps its values, and the record (with its id) goes before anything
// else the cheque window asks: no second leaf while it gets no reply, the same said on closing,
// and in the next window opened, once the server answers, recorded first.
TEST(FinanceChequeJanela, ALeafNotRecordedIsSaidPlainlyAndRecordedFirstWithItsId) {
    const QString naoRegistrado = QStringLiteral("O cheque nº 850001, série A, foi impresso, mas não foi "
                                                 "registrado no servidor, que não respondeu. Não "
                                                 "imprima outra folha deste cheque: o registro será enviado "
                                                 "de novo assim que o servidor responder, antes "
                                                 "de qualquer outro pedido da tela Impressão de Cheque. ");
    const QString registro = QStringLiteral("adiciona_controle_cheque_emitido");
    Janela j;
    j.preenche();
    j.t.transport.fail(registro);
    j.f->cmdImprimir()->click();
    ASSERT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(j.t.boxes.texts(), (QStringList{kFalhaUmBranco, naoRegistrado}));
    EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_TRUE(j.f->aguardaGravacao());
    EXPECT_EQ(j.f->txtNumeroCheque()->text(), QStringLiteral("850001"));
    ASSERT_EQ(j.t.transport.countOf(registro), 2); // sent again within the time limit
    const QByteArray id = requestId(j.t.transport.requests().last());
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(requestId(j.t.transport.requests()[j.t.transport.count() - 2]), id);
    const auto soORegistroPendente = [&](const ContextoTeste& t) {
        for (const HttpRequest& r : t.transport.requests()) {
            EXPECT_EQ(ScriptedTransport::commandOf(r.url), registro);
            EXPECT_EQ(requestId(r), id);
        }
    };

    // "Imprimir" again, or leaving the number box, while the server is still away: the owed
    // record goes first, alone; nothing is printed.
    j.t.boxes.clear();
    j.t.transport.clearRecord();
    j.f->cmdImprimir()->click();
    j.f->txtNumeroCheque_LostFocus();
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u);
    soORegistroPendente(j.t);
    EXPECT_EQ(j.t.boxes.texts(), (QStringList{kFalhaUmBranco, naoRegistrado, kFalhaUmBranco, naoRegistrado}));

    // Closing the window says it once more.
    j.t.boxes.clear();
    j.f->cmdCancelar()->click();
    EXPECT_EQ(j.f->result(), QDialog::Rejected);
    EXPECT_EQ(j.t.boxes.texts(), QStringList{naoRegistrado});

    // The server answers again: the next cheque window sends the record first, with its id; the
    // cheque is then in the register, so typing it again finds it issued.
    j.t.transport.reply(registro, statusOk());
    j.t.transport.reply(QStringLiteral("seleciona_um_controle_cheque_emitido"),
                        recordset({{{"NR_CHE", "850001"}}}));
    j.t.transport.clearRecord();
    j.t.boxes.clear();
    j.f = std::make_unique<frmCheque>(j.t.ctx);
    EXPECT_EQ(j.t.transport.commands(), (QStringList{registro, "sel_banco_agencia_conta"}));
    EXPECT_EQ(requestId(j.t.transport.requests().first()), id);
    EXPECT_EQ(j.t.boxes.texts(),
              QStringList{"O cheque nº 850001, série A, impresso antes, foi registrado no servidor. "});
    EXPECT_FALSE(j.f->aguardaGravacao());
    j.t.boxes.clear();
    j.preenche();
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_TRUE(
        j.t.boxes.last().text.startsWith(QStringLiteral("Cheque com este número e série já foi emitido")));
    EXPECT_EQ(j.t.transport.countOf(registro), 1);
}

// The record refused for the session, the login again declined: the record did not run, so it
// waits, with its id, as one that got no reply.
TEST(FinanceChequeJanela, ARecordRefusedForTheSessionWaitsWithItsId) {
    Janela j;
    j.t.ctx.empresaLogin = QStringLiteral("100");
    j.t.ctx.usuarioLogin = QStringLiteral("cheques");
    j.preenche();
    j.t.transport.enqueueReply(
        QStringLiteral("adiciona_controle_cheque_emitido"),
        statusOk(QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.")));
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.spooler.jobs().size(), 1u);
    EXPECT_EQ(j.t.senha.count(), 1); // asked, cancelled
    ASSERT_EQ(j.t.boxes.count(), 2);
    EXPECT_EQ(j.t.boxes.texts()[0], QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente."));
    EXPECT_TRUE(j.t.boxes.texts()[1].startsWith(
        QStringLiteral("O cheque nº 850001, série A, foi impresso, mas não")));
    ASSERT_TRUE(j.t.ctx.chequeNaoRegistrado);
    EXPECT_EQ(requestId(j.t.ctx.chequeNaoRegistrado->registro), requestId(j.t.transport.requests().last()));
}

// Nothing on paper, nothing recorded: a spooler refusal, a failed or empty company-data reply.
TEST(FinanceChequeJanela, NoRecordWithoutAPrintedLeaf) {
    struct Caso {
        const char* nome;
        std::function<void(Janela&)> arma;
        QString mensagem;
    };
    const Caso casos[] = {
        {"spooler", [](Janela& j) { j.t.spooler.failAll(true); }, QString()},
        {"city unreachable", [](Janela& j) { j.t.transport.fail(QStringLiteral("sel_dados_empresa")); },
         kFalhaUmBranco},
        {"no company row",
         [](Janela& j) { j.t.transport.reply(QStringLiteral("sel_dados_empresa"), recordset({})); },
         QStringLiteral("Os dados do estabelecimento não foram encontrados no servidor; o cheque não foi impresso. ")},
    };
    for (const Caso& c : casos) {
        Janela j;
        j.preenche();
        c.arma(j);
        j.f->cmdImprimir()->click();
        EXPECT_EQ(j.t.transport.countOf(QStringLiteral("adiciona_controle_cheque_emitido")), 0) << c.nome;
        ASSERT_EQ(j.t.boxes.count(), 1) << c.nome;
        if (!c.mensagem.isEmpty()) EXPECT_EQ(j.t.boxes.last().text, c.mensagem) << c.nome;
        else EXPECT_TRUE(j.t.boxes.last().text.startsWith(QStringLiteral("Não foi possível imprimir o cheque; ele não foi gravado. ")));
        EXPECT_FALSE(j.f->aguardaGravacao()) << c.nome;
        EXPECT_EQ(j.f->txtNumeroCheque()->text(), QStringLiteral("850001")) << c.nome;
    }
}

// Leaving the amount: formatted when it is a number up to the maximum; otherwise a message, the
// text as typed and the focus back.
TEST(FinanceChequeJanela, AmountLeaveRule) {
    const struct {
        const char* digitado;
        const char* fica;
        const char* mensagem;
    } casos[] = {
        {"1234,5", "1.234,50", nullptr},
        {"0", "0,00", nullptr},
        {",5", "0,50", nullptr},
        {"9999999999999,99", "9.999.999.999.999,99", nullptr},
        {"", "", nullptr},
        {"10000000000000", "10000000000000", "O valor máximo permitido é de R$ 9.999.999.999.999,99"},
        {"9999999999999,991", "9999999999999,991", "O valor máximo permitido é de R$ 9.999.999.999.999,99"},
        {"1,2,3", "1,2,3", "Valor inválido. Digite o valor no formato 1.234,56. "},
        {"abc", "abc", "Valor inválido. Digite o valor no formato 1.234,56. "},
        // Fractions of a cent are refused, not rounded; zeros after the cents change nothing.
        {"1234,567", "1234,567", kAlemDosCentavos},
        {"1.234,5671", "1.234,5671", kAlemDosCentavos},
        {"0,001", "0,001", kAlemDosCentavos},
        {"1234,500", "1.234,50", nullptr},
        {"1234,", "1.234,00", nullptr},
    };
    for (const auto& c : casos) {
        Janela j;
        j.mostra();
        j.f->txtFavorecido()->setFocus();
        j.f->txtValor()->setText(QString::fromUtf8(c.digitado));
        j.f->txtValor_LostFocus();
        EXPECT_EQ(s(j.f->txtValor()->text()), c.fica) << c.digitado;
        EXPECT_EQ(j.t.boxes.texts(), c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList())
            << c.digitado;
        if (c.mensagem) {
            EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
            EXPECT_TRUE(j.t.boxes.last().title.isEmpty());
            EXPECT_EQ(j.foco(), j.f->txtValor()) << c.digitado;
        }
    }
}

// Leaving the number or the series sends the duplicate check when both are filled; a cheque
// found says so in the words of the box left; a failed check shows only the gateway's text.
TEST(FinanceChequeJanela, DuplicateCheckOnLeaving) {
    Janela j;
    j.f->cboBancoAgConta()->setCurrentIndex(1);
    j.f->txtNumeroCheque()->setText(QStringLiteral("12"));
    j.f->txtNumeroCheque_LostFocus();
    j.f->txtSerie_LostFocus();
    EXPECT_EQ(j.t.transport.count(), 0); // series empty

    j.f->txtSerie()->setText(QStringLiteral("b "));
    j.f->txtNumeroCheque_LostFocus();
    j.f->txtSerie_LostFocus();
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("seleciona_um_controle_cheque_emitido")), 2);
    EXPECT_EQ(s(ScriptedTransport::valueOf(j.t.transport.lastUrl(), QStringLiteral("Nr_Ser"))), "B");
    EXPECT_TRUE(j.t.boxes.empty());

    j.t.transport.reply(QStringLiteral("seleciona_um_controle_cheque_emitido"), recordset({{{"NR_CHE", "12"}}}));
    j.f->txtNumeroCheque_LostFocus();
    j.f->txtSerie_LostFocus();
    EXPECT_EQ(j.t.boxes.texts(),
              (QStringList{
                  QStringLiteral("Cheque com este número e série já foi emitido já emitido. \r\nNúmero: 12\r\nSérie: b "),
                  QStringLiteral(
                      "Cheque com este número e série já foi emitido pelo sistema. \r\nNúmero: 12\r\nSérie: b ")}));
    EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_TRUE(j.t.boxes.last().title.isEmpty());

    j.t.boxes.clear();
    j.t.transport.fail(QStringLiteral("seleciona_um_controle_cheque_emitido"));
    j.f->txtNumeroCheque_LostFocus();
    EXPECT_EQ(j.t.boxes.texts(), QStringList{kFalhaQuatroBrancos});
    EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("ZaltEMISSAO - ERRO INESPERADO"));

    // The placeholder, and a list that never loaded: bank 0 with no agency or account.
    for (bool falhaLista : {false, true}) {
        Janela p(std::vector<Fields>{}, falhaLista);
        p.f->txtNumeroCheque()->setText(QStringLiteral("12"));
        p.f->txtSerie()->setText(QStringLiteral("B"));
        p.f->txtSerie_LostFocus();
        EXPECT_EQ(s(p.t.transport.lastUrl()),
                  s(kBaseUrlTeste + QStringLiteral("comando=seleciona_um_controle_cheque_emitido&ID_EMP_ZALT=100"
                                                   "&ID_ETB_ZALT=100&Id_Pes_Ban=0&Cd_Age_Ban=&Nr_Ccor=&Nr_Che=12"
                                                   "&Nr_Ser=B&ServerName=SRV01")));
        p.f->cmdImprimir()->click();
        EXPECT_EQ(p.t.boxes.last().text, QStringLiteral("Banco/Ag./Conta é um campo obrigatório. "));
    }
}

// A duplicate check the server refused is a failed check, not a passed one: its text, and the
// issue sequence ends before printing.
TEST(FinanceChequeJanela, ARefusedDuplicateCheckStopsTheIssue) {
    Janela j;
    j.mostra();
    j.preenche();
    j.f->txtDtDeposito()->setText(QStringLiteral("05/03/2009"));
    const QString recusa = QStringLiteral("Valor inválido no parâmetro Nr_Che.");
    j.t.transport.reply(QStringLiteral("seleciona_um_controle_cheque_emitido"), statusOk(recusa));
    j.f->cmdImprimir()->click();
    EXPECT_EQ(j.t.transport.commands(), QStringList{QStringLiteral("seleciona_um_controle_cheque_emitido")});
    EXPECT_TRUE(j.t.spooler.jobs().empty());
    EXPECT_EQ(s(j.t.boxes.texts().join(" | ")), s(recusa));
    EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
}

// The date check after the completion: a date that does not exist is said, emptied and takes
// the focus; an empty box stays empty without a test.
TEST(FinanceChequeJanela, DepositDateCheckAfterCompletion) {
    const struct {
        const char* completada;
        bool valida;
    } casos[] = {
        {"", true},          {"05/03/2009", true}, {"29/02/2008", true}, {"29/02/2009", false},
        {"31/04/2009", false}, {"00/01/2009", false}, {"12/13/2009", false}, {"1,/01/2009", false},
    };
    for (const auto& c : casos) {
        Janela j;
        j.mostra();
        j.f->txtObservacao()->setFocus();
        j.f->txtDtDeposito()->setText(QString::fromLatin1(c.completada));
        j.f->txtDtDeposito_Completada();
        if (c.valida) {
            EXPECT_TRUE(j.t.boxes.empty()) << c.completada;
            EXPECT_EQ(s(j.f->txtDtDeposito()->text()), c.completada);
            continue;
        }
        EXPECT_EQ(j.t.boxes.texts(), QStringList{QStringLiteral("Data Inválida.      ")}) << c.completada;
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Critical);
        EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("Aviso"));
        EXPECT_TRUE(j.f->txtDtDeposito()->text().isEmpty()) << c.completada;
        EXPECT_EQ(j.foco(), j.f->txtDtDeposito()) << c.completada;
    }
}

// By keyboard alone: Enter moves on (beeping in the digit and amount boxes, whose filters drop
// it), the filters drop what they refuse, the date is completed and judged on leaving, Enter
// in the note moves on without a line break.
TEST(FinanceChequeJanela, KeyboardAndDateBox) {
    Janela j;
    j.mostra();
    EXPECT_EQ(j.foco(), j.f->cboBancoAgConta());
    enter(j.f->cboBancoAgConta());
    EXPECT_EQ(j.foco(), j.f->txtNumeroCheque());
    digita(j.f->txtNumeroCheque(), QStringLiteral("12a,3"));
    EXPECT_EQ(j.f->txtNumeroCheque()->text(), QStringLiteral("123"));
    EXPECT_EQ(j.t.beeper.count(), 2);
    enter(j.f->txtNumeroCheque());
    EXPECT_EQ(j.foco(), j.f->txtSerie());
    EXPECT_EQ(j.t.beeper.count(), 3);
    digita(j.f->txtSerie(), QStringLiteral("x-1"));
    enter(j.f->txtSerie());
    EXPECT_EQ(j.foco(), j.f->txtValor());
    EXPECT_EQ(j.t.beeper.count(), 3);
    digita(j.f->txtValor(), QStringLiteral("1500,5x"));
    enter(j.f->txtValor());
    EXPECT_EQ(j.t.beeper.count(), 5);
    EXPECT_TRUE(esperaAte([&] { return j.f->txtValor()->text() == QLatin1String("1.500,50"); }));
    EXPECT_EQ(j.foco(), j.f->txtFavorecido());
    enter(j.f->txtFavorecido());
    EXPECT_EQ(j.foco(), j.f->txtDtDeposito());
    EXPECT_EQ(j.f->txtDtDeposito()->text(), QStringLiteral("07012009")); // slashes gone on entry
    j.f->txtDtDeposito()->selectAll();
    digita(j.f->txtDtDeposito(), QStringLiteral("3102"));
    enter(j.f->txtDtDeposito());
    EXPECT_TRUE(esperaAte([&] { return j.t.boxes.count() == 1 && j.foco() == j.f->txtDtDeposito(); }));
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Data Inválida.      "));
    EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("Aviso"));
    EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(j.f->txtDtDeposito()->text().isEmpty());

    digita(j.f->txtDtDeposito(), QStringLiteral("0503"));
    QTest::keyClick(j.f->txtDtDeposito(), Qt::Key_Tab);
    EXPECT_EQ(j.f->txtDtDeposito()->text(), QStringLiteral("05/03/2009"));
    EXPECT_EQ(j.foco(), j.f->txtObservacao());
    QTest::qWait(5);
    EXPECT_EQ(j.t.boxes.count(), 1);
    digita(j.f->txtObservacao(), QStringLiteral("nota"));
    enter(j.f->txtObservacao());
    EXPECT_EQ(j.f->txtObservacao()->toPlainText(), QStringLiteral("nota"));
    EXPECT_EQ(j.foco(), j.f->cmdImprimir());
    QTest::keyClick(j.f->cmdImprimir(), Qt::Key_Tab);
    EXPECT_EQ(j.foco(), j.f->cmdCancelar());
    QTest::keyClick(j.f->cmdCancelar(), Qt::Key_Space);
    EXPECT_FALSE(j.f->isVisible());
}

TEST(FinanceChequeJanela, ShortBoxesStayNextToTheirCaptionsAndThePayeeTakesTheLine) {
    Janela j;
    j.mostra();
    const int valor = j.f->fontMetrics().horizontalAdvance(QStringLiteral("9.999.999.999.999,99"));
    const int esquerda = j.f->txtFavorecido()->x();
    for (QLineEdit* caixa : {j.f->txtNumeroCheque(), j.f->txtSerie(), j.f->txtValor(),
                             static_cast<QLineEdit*>(j.f->txtDtDeposito())}) {
        EXPECT_EQ(caixa->x(), esquerda) << caixa->objectName().toStdString();
        EXPECT_GE(caixa->width(), valor) << caixa->objectName().toStdString();
        EXPECT_LT(caixa->width(), j.f->txtFavorecido()->width() * 3 / 4) << caixa->objectName().toStdString();
    }
    EXPECT_EQ(j.f->txtFavorecido()->geometry().right(), j.f->cboBancoAgConta()->geometry().right());
}

} // namespace
// Esc from the note closes the window as "Cancelar" does: nothing is checked, printed or recorded.
TEST(FinanceChequeJanela, EscClosesAsCancelarDoes) {
    Janela j;
    j.mostra();
    j.preenche();
    j.f->txtObservacao()->setFocus();
    QTest::keyClick(j.f->txtObservacao(), Qt::Key_Escape);
    EXPECT_FALSE(j.f->isVisible());
    EXPECT_EQ(j.f->result(), QDialog::Rejected);
    EXPECT_EQ(j.t.transport.count(), 0);
    EXPECT_TRUE(j.t.spooler.jobs().empty());
}

} // namespace zalt::test
