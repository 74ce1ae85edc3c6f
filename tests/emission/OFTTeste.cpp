#include "OFTTeste.h"
#include "emission/frmMensagemAlerta.h"
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace zalt::test {

Fields ordemFaturamento(const QString& id, const QString& qtEsp, const QString& pesoBru,
                        const QString& pesoLiq) {
    return {{QStringLiteral("ID_ORD_FAT"), id},
            {QStringLiteral("NM_PES_CPL"), QStringLiteral("Cliente da ordem ") + id},
            {QStringLiteral("NM_RDU"), QStringLiteral("Matriz")},
            {QStringLiteral("DC_TIP_NF"), QStringLiteral("Venda de mercadoria")},
            {QStringLiteral("DT_GER_OFT"), QStringLiteral("05/01/2009")},
            {QStringLiteral("ID_ORD_CRG"), QStringLiteral("7") + id},
            {QStringLiteral("TRANSPORTADORA"), QStringLiteral("Transportes Rápidos")},
            {QStringLiteral("NM_PES_MOT"), QStringLiteral("João")},
            {QStringLiteral("DC_OBS"), QStringLiteral("Entregar pela manhã")},
            {QStringLiteral("QT_ESP"), qtEsp},
            {QStringLiteral("PESO_BRU"), pesoBru},
            {QStringLiteral("PESO_LIQ"), pesoLiq}};
}

QByteArray observacao(const QString& texto) {
    return statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK"),
                          {{QStringLiteral("OBS"), {{QStringLiteral("OBSERVACAO"), texto}}}});
}

QByteArray status(const QString& texto) {
    return statusDocument(QStringLiteral("PRINCIPAL"), texto);
}

QByteArray geracaoNF(const QString& nf, const QString& serie) {
    return statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK"),
                          {{QStringLiteral("NF"), {{QStringLiteral("ID_NF_TORVO"), nf}}},
                           {QStringLiteral("SERIE"), {{QStringLiteral("CD_SER_NF"), serie}}}});
}

JanelaOFT::JanelaOFT(qint32 empresa, qint32 estabelecimento, Rede rede)
    : t(ContextoTeste::settingsTeste(), rede) {
    t.logado(empresa, estabelecimento, QStringLiteral("42"), QStringLiteral("SRV01"));
    menu = std::make_unique<MDIMenu>(t.ctx);
}

JanelaOFT::~JanelaOFT() {
    menu.reset();
}

void JanelaOFT::lista(const std::vector<Fields>& ordens) {
    t.transport.reply(QStringLiteral("sel_ordem_fatu"), recordset(ordens));
}

FrmOFT* JanelaOFT::abre(const std::vector<Fields>& ordens) {
    lista(ordens);
    frm = FrmOFT::abre(*menu);
    t.transport.clearRecord();
    return frm;
}

QStringList JanelaOFT::coluna(int c) const {
    QStringList textos;
    for (int linha = 0; linha < frm->sprDados()->rowCount(); ++linha)
        textos << frm->sprDados()->item(linha, c)->text();
    return textos;
}

RespondeAlertas::RespondeAlertas(QString respostas) : respostas_(std::move(respostas)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { verifica(); });
    timer_.start();
}

RespondeAlertas::~RespondeAlertas() {
    timer_.stop();
    EXPECT_TRUE(respostas_.isEmpty()) << "Alertas esperados que não abriram: " << respostas_.toStdString();
}

void RespondeAlertas::verifica() {
    auto* alerta = qobject_cast<frmMensagemAlerta*>(QApplication::activeModalWidget());
    if (!alerta || !alerta->isVisible() || alerta->property("respondido").toBool()) return;
    alerta->setProperty("respondido", true);
    QString botoes;
    if (alerta->cmdOk()->isVisibleTo(alerta)) botoes += u'O';
    if (alerta->cmdCancelar()->isVisibleTo(alerta)) botoes += u'C';
    if (alerta->cmdVoltar()->isVisibleTo(alerta)) botoes += u'V';
    vistos_.push_back({alerta->Label1()->text(), alerta->txtMensagem()->toPlainText(), botoes});
    if (respostas_.isEmpty()) {
        ADD_FAILURE() << "Alerta inesperado: " << alerta->txtMensagem()->toPlainText().toStdString();
        alerta->reject();
        return;
    }
    const QChar resposta = respostas_.front();
    respostas_.remove(0, 1);
    if (resposta == u'S')
        alerta->cmdOk()->click();
    else if (resposta == u'N')
        alerta->cmdCancelar()->click();
    else
        alerta->cmdVoltar()->click();
}

} // namespace zalt::test
