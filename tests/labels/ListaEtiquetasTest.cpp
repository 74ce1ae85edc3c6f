// The label list with the fake context: what it asks the server when it opens, the reason and
// stock rules with their messages, the sender-branch combo, the grid, and the reload after the
// dialogs close.
#include "EtiquetasTeste.h"

#include "labels/frmPesqEtiquetas.h"
#include "shell/ContextoTeste.h"
#include "shell/Grade.h"
#include "shell/JanelaModal.h"
#include "support/ReplyBuilders.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;

namespace {

const QString kPlaceholder = QStringLiteral("--------");
const QString kTituloGateway = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");

struct Lista {
    explicit Lista(const QString& tipo = QStringLiteral("C")) {
        t.logado(100, 100, QStringLiteral("7"), QStringLiteral("SRV01"));
        t.ctx.gTipoCadastro = tipo;
        t.transport.reply(QStringLiteral("sel_filiais_remetente"),
                          recordset({{{"FILIAL", "Matriz São Paulo"}, {"ID_ETB", "100"}},
                                     {{"FILIAL", "Filial Campinas"}, {"ID_ETB", "5281"}}}));
        t.transport.reply(QStringLiteral("sel_motivos"), recordset({{{"DC_MOT_IMP", "MALA DIRETA"}},
                                                                    {{"DC_MOT_IMP", "CATÁLOGO & BRINDES"}},
                                                                    {{"DC_MOT_IMP", "SEM ETIQUETAS"}}}));
        t.transport.reply(QStringLiteral("sel_etiquetas"), respostaEtiquetas({}));
    }
    frmPesqEtiquetas& abre() {
        janela = std::make_unique<frmPesqEtiquetas>(t.ctx);
        janela->abreImpressao = [this](frmPesqEtiquetas&) { impressoes << t.ctx.etiquetas.gTipoFormulario; };
        janela->abreExclusao = [this](frmPesqEtiquetas&) { ++exclusoes; };
        return *janela;
    }
    // Chooses the reason whose labels the server lists as these rows.
    void motivo(int indice, int etiquetasListadas) {
        t.transport.enqueueReply(QStringLiteral("sel_etiquetas"),
                                 respostaEtiquetas(etiquetas(etiquetasListadas)));
        escolhe(janela->cboMotivo(), indice);
    }

    ContextoTeste t;
    std::unique_ptr<frmPesqEtiquetas> janela;
    QStringList impressoes;
    int exclusoes = 0;
};

TEST(LabelList, OpeningAsksForBranchesReasonsAndThePlaceholdersLabels) {
    const struct {
        const char* tipo;
        const char* mostra;
    } casos[] = {{"C", " CLIENTES"}, {"F", " FORNECEDORES"}};
    for (const auto& caso : casos) {
        Lista l(QString::fromLatin1(caso.tipo));
        frmPesqEtiquetas& j = l.abre();
        EXPECT_EQ(j.txtTipo()->text(), QString::fromLatin1(caso.mostra));
        ASSERT_EQ(l.t.transport.commands(),
                  QStringList({"sel_filiais_remetente", "sel_motivos", "sel_etiquetas"}));
        const QString filiais = l.t.transport.url(0), motivos = l.t.transport.url(1),
                      rotulos = l.t.transport.url(2);
        EXPECT_EQ(ScriptedTransport::keysOf(filiais),
                  QStringList({"comando", "ID_EMP_ZALT", "nId_Pes_Usu", "ServerName"}));
        EXPECT_EQ(ScriptedTransport::valueOf(filiais, "ID_EMP_ZALT"), "100");
        EXPECT_EQ(ScriptedTransport::valueOf(filiais, "nId_Pes_Usu"), "7");
        // The server name stands before the last key of the reason request.
        EXPECT_EQ(ScriptedTransport::keysOf(motivos),
                  QStringList({"comando", "ID_EMP_ZALT", "ServerName", "sIc_Ver_Eti"}));
        EXPECT_EQ(ScriptedTransport::valueOf(motivos, "sIc_Ver_Eti"), QString::fromLatin1(caso.tipo));
        EXPECT_TRUE(
            motivos.startsWith(kBaseUrlTeste + "comando=sel_motivos&ID_EMP_ZALT=100&ServerName=SRV01"));
        EXPECT_EQ(ScriptedTransport::keysOf(rotulos), QStringList({"comando", "ID_EMP_ZALT", "sDc_Mot_Imp",
                                                                   "nSeq_De", "nSeq_Ate", "ServerName"}));
        EXPECT_EQ(ScriptedTransport::valueOf(rotulos, "sDc_Mot_Imp"), kPlaceholder);
        EXPECT_EQ(ScriptedTransport::valueOf(rotulos, "nSeq_De"), "");
        EXPECT_EQ(ScriptedTransport::valueOf(rotulos, "nSeq_Ate"), "");

        EXPECT_EQ(j.cboMotivo()->currentIndex(), 0);
        EXPECT_EQ(j.cboMotivo()->count(), 4);
        EXPECT_EQ(j.cboMotivo()->itemText(2), QStringLiteral("CATÁLOGO & BRINDES"));
        EXPECT_EQ(l.t.ctx.etiquetas.gMotivoImpressao, kPlaceholder);
        EXPECT_FALSE(j.CboFilialRemet()->isVisibleTo(&j));
        EXPECT_FALSE(j.LblFilialRemet()->isVisibleTo(&j));
        ASSERT_TRUE(l.t.ctx.etiquetas.gFilialRemetente.has_value());
        EXPECT_EQ(*l.t.ctx.etiquetas.gFilialRemetente, 0);
        EXPECT_EQ(j.CboFilialRemet()->itemData(2).toInt(), 5281);
        ASSERT_EQ(j.cboTp_Form()->count(), 5);
        EXPECT_EQ(j.cboTp_Form()->itemText(3), QStringLiteral("PDF - A5 - DESTINATÁRIO"));
        EXPECT_EQ(j.cboTp_Form()->itemData(4).toInt(), 4);
        EXPECT_TRUE(l.t.boxes.empty());
    }
}

TEST(LabelList, AReasonFillsTheGridAndThePlaceholderEmptiesIt) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    l.t.transport.clearRecord();
    l.motivo(2, 3);
    EXPECT_EQ(l.t.ctx.etiquetas.gMotivoImpressao, QStringLiteral("CATÁLOGO & BRINDES"));
    ASSERT_EQ(l.t.transport.count(), 1);
    // The reason goes whole under its own key: the ampersand cannot start a key.
    EXPECT_EQ(ScriptedTransport::valueOf(l.t.transport.url(0), "sDc_Mot_Imp"),
              QStringLiteral("CATÁLOGO & BRINDES"));
    EXPECT_EQ(ScriptedTransport::keysOf(l.t.transport.url(0)).size(), 6);

    QTableWidget* g = j.sprDados();
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(l.t.ctx.etiquetas.gQtdeEtiquetas, 3);
    QStringList cabecalhos;
    for (int c = 0; c < g->columnCount(); ++c)
        cabecalhos << g->horizontalHeaderItem(c)->text();
    EXPECT_EQ(cabecalhos, QStringList({"Sequencial", "Cep", "Nome", "Código", "Endereço Nº", "Complemento",
                                       "Bairro", "Município", "UF", "País"}));
    const RegistroEtiqueta r = etiqueta(2);
    QStringList linha;
    for (int c = 0; c < 10; ++c)
        linha << g->item(1, c)->text();
    EXPECT_EQ(linha, QStringList({r.sequencial, r.cep, r.nome, r.codigo, r.endereco, r.complemento, r.bairro,
                                  r.municipio, r.uf, r.pais}));
    // One row at a time, the current row follows it, Tab leaves the grid.
    EXPECT_EQ(g->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(g->tabKeyNavigation());
    g->selectRow(2);
    EXPECT_EQ(g->currentRow(), 2);

    l.t.transport.clearRecord();
    escolhe(j.cboMotivo(), 0);
    ASSERT_EQ(l.t.transport.count(), 1);
    EXPECT_EQ(ScriptedTransport::valueOf(l.t.transport.url(0), "sDc_Mot_Imp"), kPlaceholder);
    EXPECT_EQ(l.t.ctx.etiquetas.gMotivoImpressao, kPlaceholder);
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_EQ(l.t.ctx.etiquetas.gQtdeEtiquetas, 0);
}

TEST(LabelList, AFailedLoadEmptiesTheGrid) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    l.motivo(1, 4);
    ASSERT_EQ(j.sprDados()->rowCount(), 4);
    l.t.transport.enqueueFailure(QStringLiteral("sel_etiquetas"));
    escolhe(j.cboMotivo(), 2);
    ASSERT_EQ(l.t.boxes.count(), 1);
    EXPECT_EQ(l.t.boxes.last().title, kTituloGateway);
    EXPECT_EQ(l.t.boxes.last().text, falhaInternet(QStringLiteral("0009")));
    EXPECT_EQ(j.sprDados()->rowCount(), 0);
    EXPECT_EQ(l.t.ctx.etiquetas.gQtdeEtiquetas, 0);
    EXPECT_EQ(l.t.ctx.etiquetas.gMotivoImpressao, QStringLiteral("CATÁLOGO & BRINDES"));
}

TEST(LabelList, ARefusedOrUnreadableLabelReplyShowsWhyAndEmptiesTheGrid) {
    for (const RespostaSemLista& c : respostasSemLista()) {
        SCOPED_TRACE(c.porque);
        Lista l;
        frmPesqEtiquetas& j = l.abre();
        l.motivo(1, 4);
        ASSERT_EQ(j.sprDados()->rowCount(), 4);
        l.t.boxes.clear();
        l.t.transport.enqueueReply(QStringLiteral("sel_etiquetas"), c.resposta);
        escolhe(j.cboMotivo(), 2);
        // Not "no labels" in silence: the server's words, and nothing left of the former reason.
        ASSERT_EQ(l.t.boxes.count(), 1);
        EXPECT_EQ(l.t.boxes.last().text, c.mensagem);
        EXPECT_EQ(l.t.boxes.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(j.sprDados()->rowCount(), 0);
        EXPECT_EQ(l.t.ctx.etiquetas.gQtdeEtiquetas, 0);
    }
}

TEST(LabelList, PrintAsksForAReasonWithLabelsAndAStock) {
    struct Caso {
        int motivo;  // -1: none chosen
        int rotulos; // labels listed for it
        int estoque; // position in the stock combo
        QString mensagem;
        QString foco;
        QString tipo; // handed to the print dialog; empty: not opened
    } casos[] = {
        {-1, 0, 1, QStringLiteral("É necessário escolher o Motivo de Impressão.     "), "cboMotivo", ""},
        {3, 0, 1, QStringLiteral("É necessário escolher o Motivo de Impressão.     "), "cboMotivo", ""},
        {1, 2, 0, QStringLiteral("Tipo de formulário é um campo obrigatório.     "), "cboTp_Form", ""},
        {1, 2, 2, QString(), QString(), "2"},
        {1, 1, 4, QString(), QString(), "4"},
    };
    for (const Caso& c : casos) {
        Lista l;
        frmPesqEtiquetas& j = l.abre();
        if (c.motivo >= 0) l.motivo(c.motivo, c.rotulos);
        escolhe(j.cboTp_Form(), c.estoque);
        l.t.boxes.clear();
        j.cmdImprimir()->click();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(l.t.boxes.empty());
            EXPECT_EQ(l.impressoes, QStringList({c.tipo}));
            EXPECT_EQ(l.t.ctx.etiquetas.gTipoFormulario, c.tipo);
        } else {
            ASSERT_EQ(l.t.boxes.count(), 1);
            EXPECT_EQ(l.t.boxes.last().text, c.mensagem);
            EXPECT_EQ(l.t.boxes.last().title, QStringLiteral("ZAlt"));
            EXPECT_EQ(l.t.boxes.last().icon, MsgIcon::Information);
            EXPECT_EQ(j.focusWidget()->objectName(), c.foco);
            EXPECT_TRUE(l.impressoes.isEmpty());
        }
    }
}

TEST(LabelList, TheBranchComboShowsOnlyForTheA4Stock) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    for (int estoque : {1, 2, 3}) {
        escolhe(j.cboTp_Form(), estoque);
        EXPECT_FALSE(j.CboFilialRemet()->isVisibleTo(&j)) << estoque;
    }
    escolhe(j.cboTp_Form(), 4);
    EXPECT_TRUE(j.CboFilialRemet()->isVisibleTo(&j));
    EXPECT_TRUE(j.LblFilialRemet()->isVisibleTo(&j));
    escolhe(j.CboFilialRemet(), 2);
    EXPECT_EQ(l.t.ctx.etiquetas.gFilialRemetente, 5281);
    escolhe(j.cboTp_Form(), 1);
    EXPECT_FALSE(j.CboFilialRemet()->isVisibleTo(&j));
    EXPECT_EQ(l.t.ctx.etiquetas.gFilialRemetente, 5281) << "the branch stays in force while hidden";
}

TEST(LabelList, ClosingADialogReloadsReasonsAndThePlaceholdersLabels) {
    for (const bool imprimir : {false, true}) {
        Lista l;
        frmPesqEtiquetas& j = l.abre();
        l.motivo(1, 3);
        escolhe(j.cboTp_Form(), 1);
        l.t.transport.clearRecord();
        (imprimir ? j.cmdImprimir() : j.cmdExcluir())->click();
        EXPECT_EQ(l.impressoes.size() + l.exclusoes, 1);
        EXPECT_EQ(l.t.transport.commands(), QStringList({"sel_motivos", "sel_etiquetas", "sel_etiquetas"}));
        for (const QString& url : l.t.transport.urlsOf(QStringLiteral("sel_etiquetas")))
            EXPECT_EQ(ScriptedTransport::valueOf(url, "sDc_Mot_Imp"), kPlaceholder);
        EXPECT_EQ(j.cboMotivo()->currentIndex(), 0);
        EXPECT_EQ(l.t.ctx.etiquetas.gMotivoImpressao, kPlaceholder);
        EXPECT_EQ(j.cboTp_Form()->currentIndex(), 1) << "the stock stays chosen";

        // With the placeholder in force, closing a dialog sends nothing.
        l.t.transport.clearRecord();
        j.cmdExcluir()->click();
        EXPECT_EQ(l.t.transport.count(), 0);
        EXPECT_EQ(l.exclusoes, imprimir ? 1 : 2) << "Excluir opens the dialog even with an empty grid";
    }
}

TEST(LabelList, AFailedReasonReloadKeepsTheFormerReason) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    l.motivo(1, 3);
    l.t.transport.clearRecord();
    l.t.transport.enqueueFailure(QStringLiteral("sel_motivos"));
    l.t.transport.enqueueReply(QStringLiteral("sel_etiquetas"), respostaEtiquetas(etiquetas(2)));
    j.cmdExcluir()->click();
    EXPECT_EQ(l.t.transport.commands(), QStringList({"sel_motivos", "sel_etiquetas"}));
    EXPECT_EQ(ScriptedTransport::valueOf(l.t.transport.url(1), "sDc_Mot_Imp"), QStringLiteral("MALA DIRETA"));
    EXPECT_EQ(j.cboMotivo()->currentIndex(), 1);
    EXPECT_EQ(j.sprDados()->rowCount(), 2);
    EXPECT_EQ(l.t.ctx.etiquetas.gQtdeEtiquetas, 2);
}

TEST(LabelList, PictureButtonsAndCombosAreNamedForScreenReaders) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    EXPECT_EQ(j.cmdImprimir()->accessibleName(), QStringLiteral("Imprimir etiquetas"));
    EXPECT_EQ(j.cmdExcluir()->toolTip(), QStringLiteral("Excluir etiquetas"));
    EXPECT_EQ(j.cmdVoltar()->accessibleName(), QStringLiteral("Voltar"));
    EXPECT_EQ(j.cboMotivo()->accessibleName(), QStringLiteral("Motivo de Impressão"));
    EXPECT_EQ(j.txtTipo()->accessibleName(), QStringLiteral("Tipo"));
    EXPECT_TRUE(j.txtTipo()->isReadOnly());
    EXPECT_EQ(j.windowTitle(), QStringLiteral("Etiquetas"));
}

// Esc from the grid closes the list as "Voltar" does.
TEST(LabelList, EscClosesTheListAsVoltar) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    l.motivo(1, 3);
    AoAbrirModal esc([&](QWidget*) {
        j.sprDados()->setFocus();
        QTest::keyClick(j.sprDados(), Qt::Key_Escape);
    });
    EXPECT_EQ(j.exec(), QDialog::Rejected);
    EXPECT_TRUE(esc.executou());
}

TEST(LabelList, TheWindowFitsA1024PixelScreenAndTheGridScrolls) {
    Lista l;
    frmPesqEtiquetas& j = l.abre();
    j.show();
    QApplication::processEvents();
    EXPECT_LE(j.frameGeometry().width(), 1024);
    EXPECT_LE(j.frameGeometry().height(), 768);
    EXPECT_GT(larguraNecessaria(j.sprDados()), j.sprDados()->width()) << "the columns need more room than 1024 pixels";
}

} // namespace
