// The order checks and the alert dialog: which replies let an order go on, the messages,
// and the dialog's two looks.
#include "OFTTeste.h"
#include "emission/frmMensagemAlerta.h"
#include "shell/JanelaModal.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zalt::test {
namespace {

const QString kProblema =
    QStringLiteral("Houve um problema para selecionar as mensagens de observação da(s) venda(s). ");
const QString kErroBusca = QStringLiteral(
    "Aconteceu um erro na busca da observação da(s) venda(s). Cancele esta tela e tente novamente.");

struct CasoVerificacao {
    const char* nome;
    bool estoque; // the stock check; else the sales-observation check
    std::function<void(ScriptedTransport&, const QString& comando)> servidor;
    QString alertas;
    bool resultado;
    QStringList mensagens;
};

void PrintTo(const CasoVerificacao& c, std::ostream* os) {
    *os << c.nome;
}

const std::vector<CasoVerificacao>& casosVerificacao() {
    using T = ScriptedTransport;
    static const std::vector<CasoVerificacao> casos = {
        {"ObsVaziaPassaSemDialogo",
         false,
         [](T& t, const QString& c) { t.reply(c, observacao({})); },
         {},
         true,
         {}},
        {"ObsConfirmada",
         false,
         [](T& t, const QString& c) { t.reply(c, observacao(QStringLiteral("X"))); },
         QStringLiteral("S"),
         true,
         {}},
        {"ObsCancelada",
         false,
         [](T& t, const QString& c) { t.reply(c, observacao(QStringLiteral("X"))); },
         QStringLiteral("N"),
         false,
         {}},
        {"ObsSemResposta",
         false,
         [](T& t, const QString& c) { t.fail(c); },
         {},
         false,
         {falhaInternet(QStringLiteral("0004")), kErroBusca}},
        {"ObsRecusada",
         false,
         [](T& t, const QString& c) { t.reply(c, status(QStringLiteral("Sem acesso"))); },
         {},
         false,
         {QStringLiteral("Sem acesso")}},
        {"ObsOkSemFilho",
         false,
         [](T& t, const QString& c) { t.reply(c, status(QStringLiteral("OK"))); },
         {},
         false,
         {kProblema}},
        {"ObsOkSemAtributo",
         false,
         [](T& t, const QString& c) {
             t.reply(c, statusDocument(
                            QStringLiteral("PRINCIPAL"), QStringLiteral("OK"),
                            {{QStringLiteral("OBS"), {{QStringLiteral("TEXTO"), QStringLiteral("x")}}}}));
         },
         {},
         false,
         {kProblema}},
        {"EstoqueVazioPassa", true, [](T& t, const QString& c) { t.reply(c, observacao({})); }, {}, true, {}},
        {"EstoqueEmFaltaRecusa",
         true,
         [](T& t, const QString& c) { t.reply(c, observacao(QStringLiteral("P1"))); },
         QStringLiteral("V"),
         false,
         {}},
        {"EstoqueSemResposta",
         true,
         [](T& t, const QString& c) { t.fail(c); },
         {},
         false,
         {falhaInternet(QStringLiteral("0004")), kErroBusca}},
        {"EstoqueRecusado",
         true,
         [](T& t, const QString& c) { t.reply(c, status(QStringLiteral("Erro X"))); },
         {},
         false,
         {QStringLiteral("Erro X")}},
    };
    return casos;
}

class EmissionVerificacao : public ::testing::TestWithParam<CasoVerificacao> {};

TEST_P(EmissionVerificacao, Resultado) {
    const CasoVerificacao& caso = GetParam();
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    const QString comando =
        caso.estoque ? QStringLiteral("Seleciona_Obs_Ord_X_Est") : QStringLiteral("Seleciona_Obs_Vnd_X_Ord");
    // A text fetched before for another order must not stand in for this one's.
    j.t.transport.enqueueReply(comando, observacao(QStringLiteral("Texto de outra ordem")));
    {
        RespondeAlertas anterior(QStringLiteral("S"));
        caso.estoque ? frm->Seleciona_Obs_Ord_X_Est(QStringLiteral("4000"))
                     : frm->Seleciona_Obs_Vnd_X_Ord(QStringLiteral("4000"));
    }
    j.t.transport.clearRecord();
    caso.servidor(j.t.transport, comando);

    bool resultado = false;
    {
        RespondeAlertas alertas(caso.alertas);
        resultado = caso.estoque ? frm->Seleciona_Obs_Ord_X_Est(QStringLiteral("5001"))
                                 : frm->Seleciona_Obs_Vnd_X_Ord(QStringLiteral("5001"));
    }
    EXPECT_EQ(resultado, caso.resultado);
    EXPECT_EQ(j.urls(),
              QStringList{j.url(QStringLiteral("comando=") + comando +
                                QStringLiteral("&Id_Etb_Zalt=100&Id_Ord_Fat=5001&ServerName=SRV01"))});
    EXPECT_EQ(j.t.boxes.texts(), caso.mensagens);
    for (const ShownMessage& m : j.t.boxes.messages()) {
        if (m.icon == MsgIcon::Critical) continue; // the gateway's own box
        EXPECT_EQ(m.icon, MsgIcon::Exclamation);
        EXPECT_EQ(m.title, m.text == kErroBusca ? QStringLiteral("Aviso") : QString()) << m.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EmissionRespostas, EmissionVerificacao, ::testing::ValuesIn(casosVerificacao()),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(EmissionFrmMensagemAlerta, DuasAparenciasERespostas) {
    TrocaAlerta troca{QStringLiteral("Primeira\nSegunda\r\nTerceira"), QStringLiteral("N")};
    frmMensagemAlerta dialogo(troca);
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Mensagem de Alerta"));
    EXPECT_EQ(dialogo.Label1()->text(), QStringLiteral("Observação do(s) Pedido(s)"));
    EXPECT_EQ(dialogo.txtMensagem()->toPlainText().split(u'\n'),
              (QStringList{"Primeira", "Segunda", "Terceira"}));
    EXPECT_TRUE(dialogo.txtMensagem()->isReadOnly());
    EXPECT_TRUE(dialogo.cmdOk()->isVisibleTo(&dialogo));
    EXPECT_TRUE(dialogo.cmdCancelar()->isVisibleTo(&dialogo));
    EXPECT_FALSE(dialogo.cmdVoltar()->isVisibleTo(&dialogo));

    dialogo.aparenciaAviso();
    EXPECT_EQ(dialogo.Label1()->text(),
              QStringLiteral("Produto(s) sem saldo no estoque. Favor alimentar o estoque."));
    EXPECT_FALSE(dialogo.cmdOk()->isVisibleTo(&dialogo));
    EXPECT_FALSE(dialogo.cmdCancelar()->isVisibleTo(&dialogo));
    EXPECT_TRUE(dialogo.cmdVoltar()->isVisibleTo(&dialogo));
    dialogo.cmdVoltar()->click();
    EXPECT_EQ(troca.gRespostaAlerta, QStringLiteral("N"));
    EXPECT_EQ(dialogo.Label1()->text(), QStringLiteral("Observação do(s) Pedido(s)"));

    frmMensagemAlerta confirmacao(troca);
    confirmacao.cmdOk()->click();
    EXPECT_EQ(troca.gRespostaAlerta, QStringLiteral("S"));
    EXPECT_EQ(confirmacao.result(), QDialog::Accepted);

    frmMensagemAlerta fechado(troca); // closed by Escape or the close box: the answer is "N"
    AoAbrirModal escape([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    fechado.exec();
    EXPECT_EQ(troca.gRespostaAlerta, QStringLiteral("N"));

    // Esc on the stock notice does what its "Voltar" does: the answer "N" and the dialog back
    // to its confirmation look for the next alert.
    troca.gRespostaAlerta = QStringLiteral("S");
    frmMensagemAlerta aviso(troca);
    aviso.aparenciaAviso();
    AoAbrirModal escAviso([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(aviso.exec(), QDialog::Rejected);
    ASSERT_TRUE(escAviso.executou());
    EXPECT_EQ(troca.gRespostaAlerta, QStringLiteral("N"));
    EXPECT_EQ(aviso.Label1()->text(), QStringLiteral("Observação do(s) Pedido(s)"));
    EXPECT_TRUE(aviso.cmdOk()->isVisibleTo(&aviso));
}

// The server's text is shown as plain text.
TEST(EmissionFrmMensagemAlerta, TextoDoServidorNaoEhInterpretado) {
    TrocaAlerta troca{QStringLiteral("<b>Atenção</b> & <i>cliente</i>"), QStringLiteral("N")};
    frmMensagemAlerta dialogo(troca);
    EXPECT_EQ(dialogo.txtMensagem()->toPlainText(), QStringLiteral("<b>Atenção</b> & <i>cliente</i>"));
}

} // namespace
} // namespace zalt::test
