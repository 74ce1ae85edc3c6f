#include "frmManutDetOFT.h"
#include "printing/KeyFilters.h"
#include "server/ReplyDocument.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zalt {

namespace {

const Decimal& maximoQuantidade() {
    static const Decimal maximo = *Decimal::parsePoint(QStringLiteral("9999999.999"));
    return maximo;
}

bool teclaEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

QLineEdit* caixaSomenteLeitura(QWidget* parent, const QString& nome, bool centrada) {
    auto* caixa = new QLineEdit(parent);
    caixa->setObjectName(nome);
    caixa->setReadOnly(true);
    caixa->setFocusPolicy(Qt::ClickFocus); // the tab order runs through the editable boxes only
    caixa->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgb(224, 224, 224); }"));
    if (centrada) caixa->setAlignment(Qt::AlignCenter);
    return caixa;
}

QLineEdit* criaCaixaNumero(QWidget* parent, const QString& nome) {
    auto* caixa = new QLineEdit(QStringLiteral("0,000"), parent);
    caixa->setObjectName(nome);
    caixa->setMaxLength(13);
    caixa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return caixa;
}

} // namespace

NumeroDetalhe avaliaNumeroDetalhe(const QString& texto) {
    using Estado = NumeroDetalhe::Estado;
    if (texto.trimmed().isEmpty()) return {Estado::Vazio, {}};
    const std::optional<Decimal> lido = Decimal::parseBrazilian(texto.trimmed());
    if (!lido) return {Estado::Invalido, {}};
    const Decimal valor = lido->rounded(3);
    if (valor.isNegative()) return {Estado::Invalido, {}};
    if (valor > maximoQuantidade()) return {Estado::AcimaDoMaximo, {}};
    return {Estado::Valido, formatMask(valor, kMascaraQuantidade)};
}

frmManutDetOFT::frmManutDetOFT(Contexto& ctx, const QStringList& linha, std::function<void()> aoGravar,
                               QWidget* parent)
    : QDialog(parent), ctx_(ctx), aoGravar_(std::move(aoGravar)) {
    setObjectName(QStringLiteral("frmManutDetOFT"));
    setWindowTitle(QStringLiteral("Alteração dos dados da Ordem de Faturamento"));
    setModal(true);

    auto* titulo = new QLabel(QStringLiteral("Alteração dos dados da Ordem Faturamento"), this);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont fonte(QStringLiteral("Verdana"));
    fonte.setPointSize(12);
    fonte.setBold(true);
    titulo->setFont(fonte);

    const struct {
        const char* nome;
        const char* rotulo;
        bool centrada;
    } fixas[8] = {
        {"txtOrdFat", "Ordem de Fat.", true},      {"txtCliente", "Cliente", false},
        {"txtEstab", "Estabelecimento", false},    {"txtTpNF", "Tipo de NF", false},
        {"txtDtEmissao", "Data de Emissão", true}, {"txtOrdCarga", "Ordem de Carga", true},
        {"txtTransp", "Transportadora", false},    {"txtMotorista", "Motorista", false},
    };
    auto* campos = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        caixas_[i] = caixaSomenteLeitura(this, QString::fromLatin1(fixas[i].nome), fixas[i].centrada);
        campos->addWidget(criaRotulo(this, QString::fromUtf8(fixas[i].rotulo), caixas_[i]), i, 0);
        campos->addWidget(caixas_[i], i, 1);
    }

    txtObs_ = new QPlainTextEdit(this);
    txtObs_->setObjectName(QStringLiteral("txtObs"));
    txtObs_->setTabChangesFocus(true);
    auto* rotuloObs = new QLabel(QStringLiteral("Observação"), this);
    rotuloObs->setBuddy(txtObs_);
    campos->addWidget(rotuloObs, 8, 0, Qt::AlignTop);
    campos->addWidget(txtObs_, 8, 1);

    txtQtde_ = criaCaixaNumero(this, QStringLiteral("txtQtde"));
    txtPesoBruto_ = criaCaixaNumero(this, QStringLiteral("txtPesoBruto"));
    txtPesoLiquido_ = criaCaixaNumero(this, QStringLiteral("txtPesoLiquido"));
    auto* numeros = new QHBoxLayout;
    for (const auto& [caixa, rotulo] :
         {std::pair{txtQtde_, "Qtde. Espécie"}, std::pair{txtPesoBruto_, "Peso Bruto"},
          std::pair{txtPesoLiquido_, "Peso Líquido"}}) {
        numeros->addWidget(criaRotulo(this, QString::fromUtf8(rotulo), caixa));
        numeros->addWidget(caixa);
    }
    campos->addLayout(numeros, 9, 0, 1, 2);

    cmdOk_ =
        criaBotaoFigura(this, QStringLiteral("cmdOk"), QStyle::SP_DialogSaveButton, QStringLiteral("Gravar"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));
    // Reached by Tab, not by a click: clicking a button leaves the focus in the box, so the
    // save (which validates every box itself) or the cancel runs without a box's message.
    cmdOk_->setFocusPolicy(Qt::TabFocus);
    cmdCancelar_->setFocusPolicy(Qt::TabFocus);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdOk_);
    botoes->addWidget(cmdCancelar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    resize(640, 460);

    numeros_ = {
        {txtQtde_, "Quantidade inválido.     ", "Quantidade máxima permitida é 9.999.999,999 ",
         "Quantidade Espécie é obrigatório!     ", "Quantidade Espécie inválido!     "},
        {txtPesoBruto_, "Peso Bruto inválido.     ", "Peso Bruto máximo permitido é 9.999.999,999 ",
         "Peso Bruto é obrigatório!     ", "Peso Bruto inválido!     "},
        {txtPesoLiquido_, "Peso Líquido inválido.     ", "Peso Líquido máximo permitido é 9.999.999,999 ",
         "Peso Líquido é obrigatório!     ", "Peso Líquido inválido!     "},
    };
    for (const CaixaNumero& n : numeros_) {
        n.caixa->installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, ctx_.beeper, n.caixa));
        n.caixa->installEventFilter(this); // runs before the key filter: Enter never reaches it
    }
    txtObs_->installEventFilter(this);

    setTabOrder(txtObs_, txtQtde_);
    setTabOrder(txtQtde_, txtPesoBruto_);
    setTabOrder(txtPesoBruto_, txtPesoLiquido_);
    setTabOrder(txtPesoLiquido_, cmdOk_);
    setTabOrder(cmdOk_, cmdCancelar_);

    for (int i = 0; i < 8; ++i)
        caixas_[i]->setText(linha.value(i));
    txtObs_->setPlainText(linha.value(8).left(kMaximoObservacao));
    txtQtde_->setText(linha.value(9));
    txtPesoBruto_->setText(linha.value(10));
    txtPesoLiquido_->setText(linha.value(11));

    connect(txtObs_, &QPlainTextEdit::textChanged, this, [this] {
        const QString texto = txtObs_->toPlainText();
        if (texto.size() <= kMaximoObservacao) return;
        txtObs_->setPlainText(texto.left(kMaximoObservacao));
        txtObs_->moveCursor(QTextCursor::End);
    });
    connect(cmdOk_, &QPushButton::clicked, this, &frmManutDetOFT::cmdOk_Click);
    connect(cmdCancelar_, &QPushButton::clicked, this, &frmManutDetOFT::reject);
    escPressiona(this, {cmdCancelar_});
    txtObs_->setFocus();
}

void frmManutDetOFT::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the main window's width; the height stays where the dialog opened.
    if (QWidget* principal = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = principal->frameGeometry();
        move(area.x() + (area.width() - frameGeometry().width()) / 2, y());
    }
}

const frmManutDetOFT::CaixaNumero* frmManutDetOFT::caixaNumero(const QObject* objeto) const {
    for (const CaixaNumero& n : numeros_)
        if (n.caixa == objeto) return &n;
    return nullptr;
}

bool frmManutDetOFT::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtObs_) {
        // Enter keeps its line break in the notes and moves on to the next box.
        if (teclaEnter(event)) QTimer::singleShot(0, txtObs_, [this] { enviaTab(txtObs_); });
        return QDialog::eventFilter(watched, event);
    }
    const CaixaNumero* numero = caixaNumero(watched);
    if (!numero) return QDialog::eventFilter(watched, event);
    QLineEdit* caixa = numero->caixa;
    if (teclaEnter(event)) {
        enviaTab(caixa);
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, caixa, [caixa] { caixa->selectAll(); });
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Another application's window taking the focus, or a menu, is no leaving of the box.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            QPointer<QLineEdit> alvo(caixa);
            QTimer::singleShot(0, this, [this, alvo] {
                if (alvo && isVisible() && !gravando_) numero_LostFocus(alvo);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmManutDetOFT::numero_LostFocus(QLineEdit* caixa) {
    const CaixaNumero* numero = caixaNumero(caixa);
    if (!numero) return;
    const NumeroDetalhe avaliado = avaliaNumeroDetalhe(caixa->text());
    const char* mensagem = nullptr;
    switch (avaliado.estado) {
    case NumeroDetalhe::Estado::Valido:
        caixa->setText(avaliado.texto);
        return;
    case NumeroDetalhe::Estado::Vazio:
    case NumeroDetalhe::Estado::Invalido:
        mensagem = numero->invalido;
        break;
    case NumeroDetalhe::Estado::AcimaDoMaximo:
        mensagem = numero->maximo;
        break;
    }
    ctx_.boxes.show(QString::fromUtf8(mensagem), QStringLiteral("Atenção"), MsgIcon::Information);
    caixa->setText(QStringLiteral("0,000"));
    caixa->setFocus();
}

bool frmManutDetOFT::validaParaGravar() {
    for (const CaixaNumero& n : numeros_) {
        const NumeroDetalhe avaliado = avaliaNumeroDetalhe(n.caixa->text());
        if (avaliado.estado == NumeroDetalhe::Estado::Valido) {
            n.caixa->setText(avaliado.texto);
            continue;
        }
        const char* mensagem =
            avaliado.estado == NumeroDetalhe::Estado::Vazio ? n.obrigatorio : n.invalidoSave;
        ctx_.boxes.show(QString::fromUtf8(mensagem), QStringLiteral("Atenção"), MsgIcon::Information);
        n.caixa->setFocus();
        return false;
    }
    return true;
}

void frmManutDetOFT::cmdOk_Click() {
    // The request waits for its reply and every box of this run is modal: a second click can
    // only come through a nested event loop, and it is ignored.
    if (gravando_ || !validaParaGravar()) return;
    gravando_ = true;
    const bool gravou = grava();
    gravando_ = false;
    if (gravou) accept();
}

bool frmManutDetOFT::grava() {
    const DadosSessao& s = ctx_.sessao;
    // The notes travel as typed: the request's encoding keeps "%", "&" and every other
    // character inside the value.
    const RequestUrl url = ctx_.pedido(QStringLiteral("COMANDO"), QStringLiteral("MANUTENCAO_OFT"))
                               .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
                               .add(QStringLiteral("ID_ORD_FAT"), txtOrdFat()->text())
                               .serverName(s.gServerName)
                               .add(QStringLiteral("DC_OBS"), txtObs_->toPlainText())
                               .add(QStringLiteral("QT_ESP"), txtQtde_->text())
                               .add(QStringLiteral("PESO_BRU"), txtPesoBruto_->text())
                               .add(QStringLiteral("PESO_LIQ"), txtPesoLiquido_->text());
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0013")))) {
        // Whether the server stored the values is unknown: the list is reloaded, and the
        // dialog stays open with the user's values so the save can be repeated.
        ctx_.boxes.show(QStringLiteral("Favor verificar se os dados da Ordem de Faturamento foi gravado. "),
                        QStringLiteral("Aviso"), MsgIcon::Exclamation);
        if (aoGravar_) aoGravar_();
        return false;
    }
    if (doc.isEmpty()) {
        ctx_.boxes.show(QStringLiteral("Houve um problema para gravar a Ordem de Faturamento. "), {},
                        MsgIcon::Exclamation);
        return false;
    }
    if (doc.status() != QLatin1String("OK")) {
        ctx_.boxes.show(doc.status(), {}, MsgIcon::Exclamation);
        return false;
    }
    if (aoGravar_) aoGravar_();
    return true;
}

} // namespace zalt
