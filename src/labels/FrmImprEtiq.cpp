#include "labels/FrmImprEtiq.h"

#include "labels/ControlesEtiquetas.h"
#include "labels/EtiquetasPagina.h"
#include "labels/RegistroEtiqueta.h"
#include "shell/CaixaData.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Grade.h"
#include "shell/Icones.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zalt {

namespace {

const QString kTodas = QStringLiteral("<-TODAS->");
constexpr int kIdTodas = -1;
const QString kFalha = QStringLiteral(
    "ERRO    Zalt0009 - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.");

QComboBox* criaCombo(QWidget* parent, const QString& nome) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(nome);
    combo->setEditable(false); // only the listed entries can be chosen
    return combo;
}

QLineEdit* criaCaixa(QWidget* parent, const QString& nome, Contexto& ctx) {
    auto* caixa = new QLineEdit(parent);
    caixa->setObjectName(nome);
    caixa->setMaxLength(8);
    instalaFiltroFaixa(caixa, ctx);
    return caixa;
}

} // namespace

FrmImprEtiq::FrmImprEtiq(Contexto& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("FrmImprEtiq"));
    setWindowTitle(QStringLiteral(" "));
    setAccessibleName(QStringLiteral("Impressão de Etiqueta")); // the caption is blank

    auto* lblTitulo = criaTitulo(this, QStringLiteral("Impressão de Etiqueta"), QStringLiteral("lblTitulo"));

    cboFilial_ = criaCombo(this, QStringLiteral("cboFilial"));
    cboPais_ = criaCombo(this, QStringLiteral("cboPais"));
    cboEstado_ = criaCombo(this, QStringLiteral("cboEstado"));
    cboCidade_ = criaCombo(this, QStringLiteral("cboCidade"));
    txtProd_ = new QLineEdit(this);
    txtProd_->setObjectName(QStringLiteral("txtProd"));
    txtProd_->setMaxLength(40);
    txtCepDe_ = criaCaixa(this, QStringLiteral("txtCepDe"), ctx_);
    txtCepAte_ = criaCaixa(this, QStringLiteral("txtCepAte"), ctx_);
    txtDtVndDe_ = new CaixaData(ctx_, this);
    txtDtVndDe_->setObjectName(QStringLiteral("txtDtVndDe"));
    txtDtVndAte_ = new CaixaData(ctx_, this);
    txtDtVndAte_->setObjectName(QStringLiteral("txtDtVndAte"));
    txtVlrDe_ = criaCaixa(this, QStringLiteral("txtVlrDe"), ctx_);
    txtVlrAte_ = criaCaixa(this, QStringLiteral("txtVlrAte"), ctx_);
    txtQtde_ = criaCaixa(this, QStringLiteral("txtQtde"), ctx_);
    txtQtAte_ = criaCaixa(this, QStringLiteral("txtQtAte"), ctx_);
    optCep_ = new QRadioButton(QStringLiteral("CEP"), this);
    optCep_->setObjectName(QStringLiteral("optCep"));
    optNome_ = new QRadioButton(QStringLiteral("Nome"), this);
    optNome_->setObjectName(QStringLiteral("optNome"));
    auto* ordem = new QButtonGroup(this);
    ordem->addButton(optCep_);
    ordem->addButton(optNome_);
    optCep_->setChecked(true);

    cmdPesquisar_ = criaBotaoFigura(this, QStringLiteral("cmdPesquisar"), QStyle::SP_FileDialogContentsView,
                                    QStringLiteral("Pesquisar"));
    cmdVoltar_ =
        criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));
    cmdImprimir_ = criaBotaoFigura(this, QStringLiteral("cmdImprimir"), iconeImprimir(),
                                   QStringLiteral("Imprimir etiquetas"));

    sprDados_ = new Grade(this);
    sprDados_->setObjectName(QStringLiteral("sprDados"));
    sprDados_->setAccessibleName(QStringLiteral("Destinatários"));
    configuraGrade(sprDados_, {{QStringLiteral(" "), 2},
                               {QStringLiteral("Cep"), 9.12},
                               {QStringLiteral("Cliente"), 34.35},
                               {QStringLiteral("Endereço"), 42.6},
                               {QStringLiteral("Bairro"), 11.75},
                               {QStringLiteral("Estado"), 10.5},
                               {QStringLiteral("Cidade"), 15}});
    sprDados_->installEventFilter(this); // Space ticks the current row

    // Five filter rows: caption and control on the left, the "De"/"Até" pair on the right.
    auto* grade = new QGridLayout;
    auto rotulo = [this](const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(buddy);
        return l;
    };
    auto par = [&](int linha, const QString& legenda, QLineEdit* de, QLineEdit* ate) {
        grade->addWidget(new QLabel(legenda, this), linha, 2);
        grade->addWidget(rotulo(QStringLiteral("De"), de), linha, 3);
        grade->addWidget(de, linha, 4);
        grade->addWidget(rotulo(QStringLiteral("Até"), ate), linha, 5);
        grade->addWidget(ate, linha, 6);
        de->setAccessibleName(legenda + QStringLiteral(" De"));
        ate->setAccessibleName(legenda + QStringLiteral(" Até"));
    };
    const std::pair<QString, QWidget*> esquerda[] = {{QStringLiteral("Filial"), cboFilial_},
                                                     {QStringLiteral("País"), cboPais_},
                                                     {QStringLiteral("Estado"), cboEstado_},
                                                     {QStringLiteral("Cidade"), cboCidade_},
                                                     {QStringLiteral("Cod. Produto"), txtProd_}};
    for (int i = 0; i < 5; ++i) {
        grade->addWidget(rotulo(esquerda[i].first, esquerda[i].second), i, 0);
        grade->addWidget(esquerda[i].second, i, 1);
        esquerda[i].second->setAccessibleName(esquerda[i].first);
    }
    par(0, QStringLiteral("Cep:"), txtCepDe_, txtCepAte_);
    par(1, QStringLiteral("Data Venda:"), txtDtVndDe_, txtDtVndAte_);
    par(2, QStringLiteral("Valor:"), txtVlrDe_, txtVlrAte_);
    par(3, QStringLiteral("Quantidade:"), txtQtde_, txtQtAte_);
    grade->addWidget(new QLabel(QStringLiteral("Ordenar por:"), this), 4, 2);
    grade->addWidget(optCep_, 4, 4);
    grade->addWidget(optNome_, 4, 6);
    grade->addWidget(cmdPesquisar_, 0, 7);
    grade->addWidget(cmdVoltar_, 1, 7);

    auto* rodape = new QLabel(QStringLiteral("Pesquisa de Orçamento"), this);
    rodape->setObjectName(QStringLiteral("lblRodape"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    layout->addLayout(grade);
    layout->addWidget(sprDados_, 1);
    layout->addWidget(cmdImprimir_, 0, Qt::AlignHCenter);
    layout->addWidget(rodape);
    resize(std::max(1000, larguraNecessaria(sprDados_) + 24), 600);

    QWidget* ordemTab[] = {cboFilial_,    cboPais_,   cboEstado_,  cboCidade_,   txtProd_,
                           txtCepDe_,     txtCepAte_, txtDtVndDe_, txtDtVndAte_, txtVlrDe_,
                           txtVlrAte_,    txtQtde_,   txtQtAte_,   optCep_,      optNome_,
                           cmdPesquisar_, cmdVoltar_, sprDados_,   cmdImprimir_};
    for (std::size_t i = 1; i < std::size(ordemTab); ++i)
        setTabOrder(ordemTab[i - 1], ordemTab[i]);

    connect(cboPais_, &QComboBox::activated, this, &FrmImprEtiq::cboPais_Click);
    connect(cboEstado_, &QComboBox::activated, this, &FrmImprEtiq::cboEstado_Click);
    connect(cmdPesquisar_, &QPushButton::clicked, this, &FrmImprEtiq::cmdPesquisar_Click);
    connect(cmdImprimir_, &QPushButton::clicked, this, &FrmImprEtiq::cmdImprimir_Click);
    connect(cmdVoltar_, &QPushButton::clicked, this, &QWidget::close);
    escPressiona(this, {cmdVoltar_});

    Form_Load();
}

void FrmImprEtiq::Form_Load() {
    CarregaCboPais();
    CarregaCboFilial();
}

void FrmImprEtiq::seleciona(QComboBox* combo, int indice) {
    combo->setCurrentIndex(indice);
    if (combo == cboPais_) cboPais_Click();
    if (combo == cboEstado_) cboEstado_Click();
}

bool FrmImprEtiq::recusado(const ReplyDocument& doc) {
    const QString recusa = recusaDoServidor(doc);
    if (recusa.isEmpty()) return false;
    ctx_.boxes.show(recusa, QStringLiteral("Alerta"), MsgIcon::Exclamation);
    return true;
}

bool FrmImprEtiq::carregaCombo(QComboBox* combo, const QString& url, const char* nome, const char* id) {
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, kFalha) || recusado(doc)) return false;
    preencheCombo(combo, doc, kTodas, kIdTodas, nome, id);
    seleciona(combo, 0);
    return true;
}

void FrmImprEtiq::CarregaCboFilial() {
    const DadosSessao& s = ctx_.sessao;
    carregaCombo(cboFilial_,
                 ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_filias"))
                     .add(QStringLiteral("nId_Emp_Zalt"), qint64(s.gCodEmpresa))
                     .add(QStringLiteral("nId_Pes_Usu"), s.gCodUsuario)
                     .serverName(s.gServerName),
                 "FILIAL", "ID_ETB");
}

void FrmImprEtiq::CarregaCboPais() {
    carregaCombo(cboPais_,
                 ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_pais"))
                     .serverName(ctx_.sessao.gServerName),
                 "NM_PAIS", "ID_PAIS");
}

void FrmImprEtiq::cboPais_Click() {
    desce(cboPais_, {cboEstado_, cboCidade_}, QStringLiteral("sel_estado"), QStringLiteral("Pais"), "NM_UF",
          "ID_UF");
}

void FrmImprEtiq::cboEstado_Click() {
    desce(cboEstado_, {cboCidade_}, QStringLiteral("sel_cidade"), QStringLiteral("Estado"), "NM_MUN",
          "ID_MUN");
}

void FrmImprEtiq::desce(QComboBox* escolhido, std::initializer_list<QComboBox*> abaixo,
                        const QString& comando, const QString& chave, const char* nome, const char* id) {
    for (QComboBox* combo : abaixo)
        combo->clear();
    if (escolhido->currentData().toInt() == kIdTodas) {
        for (QComboBox* combo : abaixo)
            combo->setEnabled(false);
        return;
    }
    QComboBox* proximo = *abaixo.begin();
    proximo->setEnabled(true);
    carregaCombo(proximo,
                 ctx_.pedido(QStringLiteral("comando"), comando)
                     .add(chave, qint64(escolhido->currentData().toInt()))
                     .serverName(ctx_.sessao.gServerName),
                 nome, id);
}

QString FrmImprEtiq::MontaURL(const QComboBox* combo) {
    if (combo->currentIndex() < 0) return {}; // the list never loaded: no branch
    if (combo->currentIndex() != 0) return QString::number(combo->currentData().toInt());
    QStringList ids;
    for (int i = 1; i < combo->count(); ++i)
        ids << QString::number(combo->itemData(i).toInt());
    return ids.join(QStringLiteral(", "));
}

bool FrmImprEtiq::filtrosNumericos() {
    const std::pair<QLineEdit*, QString> caixas[] = {
        {txtCepDe_, QStringLiteral("Cep De")},       {txtCepAte_, QStringLiteral("Cep Até")},
        {txtVlrDe_, QStringLiteral("Valor De")},     {txtVlrAte_, QStringLiteral("Valor Até")},
        {txtQtde_, QStringLiteral("Quantidade De")}, {txtQtAte_, QStringLiteral("Quantidade Até")},
    };
    for (const auto& [caixa, rotulo] : caixas) {
        if (caixa->text().isEmpty()) continue;
        QString valor;
        // A CEP is a whole number: it takes no comma.
        const bool cep = caixa == txtCepDe_ || caixa == txtCepAte_;
        if (cep && caixa->text().contains(u',')) {
            avisoZAlt(ctx_, rotulo + QStringLiteral(" não é um número válido!  "));
            caixa->setFocus();
            return false;
        }
        if (!numeroDaCaixa(ctx_, caixa, rotulo, valor)) return false;
    }
    return true;
}

void FrmImprEtiq::cmdPesquisar_Click() {
    const bool pedeData = !txtProd_->text().isEmpty() || !txtVlrDe_->text().isEmpty() ||
                          !txtVlrAte_->text().isEmpty() || !txtQtde_->text().isEmpty() ||
                          !txtQtAte_->text().isEmpty();
    if (pedeData) {
        for (CaixaData* data : {txtDtVndDe_, txtDtVndAte_}) {
            if (!data->text().isEmpty()) continue;
            ctx_.boxes.show(QStringLiteral("Data de Venda obrigatoria nesta ocasião!"),
                            QStringLiteral("Alert"));
            data->setFocus();
            return;
        }
    }
    if (!filtrosNumericos()) return;

    RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_etq"));
    url.add(QStringLiteral("nIdEtbZalt"), MontaURL(cboFilial_));
    url.add(QStringLiteral("nIdPais"),
            cboPais_->currentIndex() > 0 ? QString::number(cboPais_->currentData().toInt()) : QString());
    if (cboEstado_->currentIndex() > 0)
        url.add(QStringLiteral("nIdUf"), qint64(cboEstado_->currentData().toInt()));
    if (cboCidade_->currentIndex() > 0)
        url.add(QStringLiteral("nIdMun"), qint64(cboCidade_->currentData().toInt()));
    url.add(QStringLiteral("nIdMatPro"), txtProd_->text())
        .add(QStringLiteral("nCepDe"), txtCepDe_->text())
        .add(QStringLiteral("nCepAte"), txtCepAte_->text())
        .add(QStringLiteral("dDtDe"), txtDtVndDe_->text())
        .add(QStringLiteral("dDtAte"), txtDtVndAte_->text())
        .add(QStringLiteral("nVlrDe"), txtVlrDe_->text())
        .add(QStringLiteral("nVlrAte"), txtVlrAte_->text())
        .add(QStringLiteral("nQtDe"), txtQtde_->text())
        .add(QStringLiteral("nQtAte"), txtQtAte_->text())
        .add(QStringLiteral("nIdOrd"), optCep_->isChecked() ? QStringLiteral("CEP") : QStringLiteral("NOME"))
        .serverName(ctx_.sessao.gServerName);
    ctx_.boxes.show(url.str()); // the request is shown before every search

    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, kFalha) || recusado(doc)) return;
    sprDados_->setRowCount(0);
    for (const pugi::xml_node& n : doc.recordsetRows()) {
        const int linha = sprDados_->rowCount();
        sprDados_->insertRow(linha);
        auto* marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        marca->setCheckState(Qt::Unchecked);
        sprDados_->setItem(linha, 0, marca);
        const char* campos[] = {"CD_CEP", "NM_PES_CPL", "DC_LG_CPL", "NM_BRR", "SG_UF", "NM_MUN"};
        for (int c = 0; c < 6; ++c)
            sprDados_->setItem(linha, c + 1, new QTableWidgetItem(attr(n, campos[c])));
    }
    focaPrimeiraLinha(sprDados_);
}

void FrmImprEtiq::cmdImprimir_Click() {
    std::vector<EtiquetaVenda> etiquetas;
    for (int linha = 0; linha < sprDados_->rowCount(); ++linha) {
        const QTableWidgetItem* marca = sprDados_->item(linha, 0);
        if (!marca || marca->checkState() != Qt::Checked) continue;
        auto texto = [&](int coluna) {
            const QTableWidgetItem* item = sprDados_->item(linha, coluna);
            return item ? item->text() : QString();
        };
        etiquetas.push_back({texto(1), texto(2), texto(3), texto(5), texto(6)});
    }
    const QString titulo = QStringLiteral("Alerta");
    if (etiquetas.empty()) {
        ctx_.boxes.show(QStringLiteral("Nenhuma etiqueta foi marcada para impressão."), titulo);
        return;
    }
    DocumentosPagina docs(ctx_.abreImpressoraPagina);
    const bool desenhou = imprimeEtiquetasDuasColunas(docs, etiquetas);
    const bool ok = docs.encerra() && desenhou;
    if (docs.semImpressora()) {
        ctx_.boxes.show(QStringLiteral("Não há impressora disponível para imprimir as etiquetas."), titulo);
        return;
    }
    if (!ok) {
        ctx_.boxes.show(QStringLiteral("A impressão não foi gerada: ") + docs.erro(), titulo);
        return;
    }
    ctx_.boxes.show(QStringLiteral("Impressão Gerada com Sucesso !"), titulo);
}

bool FrmImprEtiq::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sprDados_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (QTableWidgetItem* marca = sprDados_->item(sprDados_->currentRow(), 0)) {
            marca->setCheckState(marca->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zalt
