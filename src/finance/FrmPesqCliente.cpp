/*
 * A modal dialog that finds customers by part of the name. The typed filter goes to the
 * Sel_Cliente request through the gateway. Every reply row is checked and collected before the
 * grid is replaced, and rows land in a grid whose id columns are hidden. Selecionar hands the name
 * and id of the current row to PesquisaClientes and accepts. Each showing refocuses the name box
 * and recentres the dialog while the previous result stays in the grid.
 */
#include "FrmPesqCliente.h"

#include "ControlesFinanceiro.h"
#include "PesquisaClientes.h"
#include "platform/QtPlatform.h"
#include "server/ReplyDocument.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Grade.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

namespace zalt {

namespace {

// Read in this order into grid columns 0 to 2: name, company type, and the hidden customer id. The
// fourth grid column is never filled here.
const char* const kCampos[] = {"NM_PES_CPL", "DC_TIP_EMP", "ID_PES_CLI"};

const QString kAviso = QStringLiteral("Aviso");

} // namespace

FrmPesqCliente::FrmPesqCliente(Contexto& ctx, PesquisaClientes& destino, QWidget* parent)
    : QDialog(parent), ctx_(ctx), destino_(destino) {
    setObjectName(QStringLiteral("FrmPesqCliente"));
    setWindowTitle(QStringLiteral(" "));
    setAccessibleName(QStringLiteral("Pesquisa de Clientes")); // the caption is blank
    setModal(true);

    auto* titulo = criaTitulo(this, QStringLiteral("Pesquisa de Clientes"));

    txtNmCli_ = new QLineEdit(this);
    txtNmCli_->setObjectName(QStringLiteral("txtNmCli"));
    txtNmCli_->setMaxLength(60);
    // Enter moves on to the next control, as in the other text boxes of the program.
    connect(txtNmCli_, &QLineEdit::returnPressed, this, [this] { enviaTab(txtNmCli_); });
    cmdPesquisar_ = criaBotaoFigura(this, QStringLiteral("cmdPesquisar"), QStyle::SP_FileDialogContentsView,
                                    QStringLiteral("Pesquisar clientes"));

    sprDados_ = new Grade(this);
    sprDados_->setObjectName(QStringLiteral("sprDados"));
    // Width 0 hides the two id columns; they still carry their data.
    configuraGrade(sprDados_, {{QStringLiteral("Cliente"), 45},
                               {QStringLiteral("Tipo de Empresa"), 20},
                               {QStringLiteral("ID_PES_CLI"), 0},
                               {QStringLiteral("ID_ETB_CLI"), 0}});
    sprDados_->setAccessibleName(QStringLiteral("Clientes encontrados"));
    sprDados_->setMinimumWidth(560);

    cmdSelecionar_ = criaBotaoFigura(this, QStringLiteral("cmdSelecionar"), QStyle::SP_DialogApplyButton,
                                     QStringLiteral("Selecionar o cliente"));
    cmdVoltar_ =
        criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));

    auto* linhaNome = new QHBoxLayout;
    linhaNome->addWidget(criaRotulo(this, QStringLiteral("Cliente"), txtNmCli_));
    linhaNome->addWidget(txtNmCli_, 1);
    linhaNome->addWidget(cmdPesquisar_);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdSelecionar_);
    botoes->addWidget(cmdVoltar_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(linhaNome);
    layout->addWidget(sprDados_, 1);
    layout->addLayout(botoes);

    setTabOrder(txtNmCli_, cmdPesquisar_);
    setTabOrder(cmdPesquisar_, sprDados_);
    setTabOrder(sprDados_, cmdSelecionar_);
    setTabOrder(cmdSelecionar_, cmdVoltar_);

    connect(cmdPesquisar_, &QPushButton::clicked, this, &FrmPesqCliente::cmdPesquisar_Click);
    connect(cmdSelecionar_, &QPushButton::clicked, this, &FrmPesqCliente::cmdSelecionar_Click);
    connect(cmdVoltar_, &QPushButton::clicked, this, &FrmPesqCliente::cmdVoltar_Click);
    enterNaGradePressiona(sprDados_, cmdSelecionar_);
    escPressiona(this, {cmdVoltar_});
}

void FrmPesqCliente::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each opening starts in the name, the last one typed selected: a new name typed replaces it
    // (the last result stays in the grid until the next search).
    txtNmCli_->setFocus();
    txtNmCli_->selectAll();
    // Recentred on the primary screen at every showing. With no screen reported the position is
    // kept.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void FrmPesqCliente::aviso(const QString& texto, bool exclamacao) {
    // The caption is always "Aviso"; only the icon follows exclamacao.
    ctx_.boxes.show(texto, kAviso, exclamacao ? MsgIcon::Exclamation : MsgIcon::Information);
}

bool FrmPesqCliente::ProcuraCliente(ReplyDocument& xdom, const QString& Nm_Cli) {
    QString filtro = Nm_Cli;
    filtro.replace(u'&', u'|'); // an "&" would end the value in the request: the server turns "|" back
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("Sel_Cliente"))
                               .add(QStringLiteral("id_emp_zalt"), qint64(s.gCodEmpresa))
                               .add(QStringLiteral("Filtro"), filtro)
                               .serverName(s.gServerName);
    return ctx_.gateway.CarregaXML(
        url, xdom,
        QStringLiteral(
            "Zalt0024 - Erro na pesquisa de cliente - Não foi possível obter os dados da Internet. "
            "Verifique a conexão com a Internet."));
}

void FrmPesqCliente::cmdPesquisar_Click() {
    BusyCursor ocupado;
    // The length check uses trimmed text, so " ab " counts as 2 letters and no request is sent.
    if (txtNmCli_->text().trimmed().size() < 3) {
        aviso(QStringLiteral("Nome do cliente deve ter no mínimo 3 letras.    "));
        txtNmCli_->setFocus();
        return;
    }
    ReplyDocument xdom;
    // The text is sent as typed, surrounding spaces included.
    if (!ProcuraCliente(xdom, txtNmCli_->text())) return;

    // The whole reply is read before the grid changes: a reply that is not the customer list
    // leaves the grid as it was and says so.
    const QString falha = QStringLiteral("Não foi possível ler o resultado da pesquisa de clientes. "
                                         "A lista anterior foi mantida.");
    // With no data node, a status other than empty or "OK" is shown as the server sent it;
    // otherwise the generic failure text is shown.
    if (!xdom.selectSingleNode("xml/rs:data")) {
        const QString status = xdom.status();
        aviso(!status.isEmpty() && status != QLatin1String("OK") ? status : falha, true);
        return;
    }
    std::vector<std::array<QString, 3>> linhas;
    for (const pugi::xml_node& linha : xdom.recordsetRows()) {
        std::array<QString, 3> campos;
        for (std::size_t c = 0; c < campos.size(); ++c) {
            // A single row missing any of the three fields rejects the whole reply, and the grid
            // keeps its rows.
            if (!linha.attribute(kCampos[c])) {
                aviso(falha, true);
                return;
            }
            campos[c] = attr(linha, kCampos[c]);
        }
        linhas.push_back(campos);
    }

    // Cleared only now, once every row has been read.
    sprDados_->setRowCount(0);
    for (const auto& campos : linhas) {
        const int r = sprDados_->rowCount();
        sprDados_->insertRow(r);
        for (int c = 0; c < 3; ++c)
            sprDados_->setItem(r, c, new QTableWidgetItem(campos[static_cast<std::size_t>(c)]));
    }
    // For an empty result the grid has already been cleared before the message is shown.
    if (linhas.empty()) {
        aviso(QStringLiteral("Pesquisa nao encontrou nenhum registro.     "));
        return;
    }
    focaPrimeiraLinha(sprDados_);
}

void FrmPesqCliente::cmdSelecionar_Click() {
    if (sprDados_->rowCount() == 0) {
        aviso(QStringLiteral("Faça uma pesquisa para selecionar um cliente.     "));
        return;
    }
    // With no current row (-1) the first row is taken.
    const int linha = std::max(sprDados_->currentRow(), 0);
    const auto texto = [&](int coluna) {
        const QTableWidgetItem* item = sprDados_->item(linha, coluna);
        return item ? item->text() : QString();
    };
    // Column 0 gives the name and column 2 the hidden id.
    destino_.entrega(ClienteEscolhido{texto(0), texto(2)});
    accept();
}

void FrmPesqCliente::cmdVoltar_Click() {
    reject();
}

} // namespace zalt
