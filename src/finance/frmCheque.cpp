/*
 * Runs the cheque issue dialog. It loads the active bank accounts into a combo and checks the
 * boxes as the user leaves them. On Imprimir it validates, prints one cheque through the spooler
 * and records it on the server. impresso_ remembers a cheque printed but not yet recorded, so a
 * retry only records it. A record whose reply never came is kept in the context as
 * chequeNaoRegistrado and resent by registraPendente before any other request of this dialog,
 * while emitindo_ blocks nested runs and the deferred leave rules.
 */
#include "frmCheque.h"

#include "ControlesFinanceiro.h"
#include "ImprimeCheque.h"
#include "printing/Dinheiro.h"
#include "printing/KeyFilters.h"
#include "printing/RawPrint.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "server/Writes.h"
#include "shell/CaixaData.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"
#include "shell/Icones.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zalt {

namespace {

// Entry 0 of the combo, with datum 0, so a current index of 0 or below means no account chosen.
const QString kPlaceholder = QStringLiteral("------------");
const QString kSeparador = QStringLiteral(" - ");

const QString kDuplicadoNumero = QStringLiteral("Cheque com este número e série já foi emitido já emitido. ");
const QString kDuplicadoSerie = QStringLiteral("Cheque com este número e série já foi emitido pelo sistema. ");
const QString kValorMaximo = QStringLiteral("O valor máximo permitido é de R$ 9.999.999.999.999,99");
const QString kValorInvalido = QStringLiteral("Valor inválido. Digite o valor no formato 1.234,56. ");
const QString kValorCentavos = QStringLiteral(
    "O valor do cheque tem no máximo duas casas decimais (centavos). Digite o valor no formato "
    "1.234,56. ");
const QString kDataInvalida = QStringLiteral("Data Inválida.      ");

// Parsed once on first use; avaliaValor compares every typed amount against it.
const Decimal& valorMaximo() {
    static const Decimal maximo = *Decimal::parsePoint(QStringLiteral("9999999999999.99"));
    return maximo;
}

// The failure text of the account list and of the duplicate check: four blanks after ERRO.
QString falhaListas() {
    return falhaInternetQuatroBrancos(QStringLiteral("0009"));
}

bool teclaEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int tecla = static_cast<const QKeyEvent*>(event)->key();
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// A focus change caused by another window (a message box, a menu) is not the user leaving.
bool saidaDoUsuario(const QEvent* event) {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason motivo = static_cast<const QFocusEvent*>(event)->reason();
    // A Tab or a click on another widget of this window still counts as leaving.
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}

QLineEdit* criaCaixa(QWidget* parent, const QString& nome, int limite) {
    auto* caixa = new QLineEdit(parent);
    caixa->setObjectName(nome);
    // Caps typing only; text set by code is cut to the same length by QLineEdit.
    caixa->setMaxLength(limite);
    return caixa;
}

// A typed amount judged once: empty, not a Brazilian number, above the maximum, with fractions
// of a cent, or valid.
struct ValorDigitado {
    // Defaults to Vazio, so a plain `return {}` in avaliaValor means an empty box.
    enum class Estado { Vazio, Invalido, AcimaDoMaximo, AlemDosCentavos, Valido } estado = Estado::Vazio;
    Decimal valor;
};

// Decimals typed after the comma beyond the cents, trailing zeros aside ("1234,567": yes;
// "1234,50", "1234,500", "1234": no). The amount on a cheque is never rounded.
bool alemDosCentavos(const QString& texto) {
    // Dots are thousands separators, so the last comma starts the decimals: in "1.234,567" they
    // are "567".
    const qsizetype virgula = texto.lastIndexOf(u',');
    if (virgula < 0) return false;
    QString decimais = texto.mid(virgula + 1).trimmed();
    // Trailing zeros go first: "500" becomes "5", one decimal, not beyond the cents.
    while (decimais.endsWith(u'0'))
        decimais.chop(1);
    return decimais.size() > 2;
}

ValorDigitado avaliaValor(const QString& texto) {
    using Estado = ValorDigitado::Estado;
    // Blanks alone count as empty, which the leave rule ignores and the issue sequence refuses as
    // a missing field.
    if (texto.trimmed().isEmpty()) return {};
    const std::optional<Decimal> lido = leDinheiro(texto);
    if (!lido) return {Estado::Invalido, {}};
    // The maximum is checked before the cents, so an amount both too large and too precise reports
    // the maximum.
    if (*lido > valorMaximo()) return {Estado::AcimaDoMaximo, {}};
    if (alemDosCentavos(texto)) return {Estado::AlemDosCentavos, {}};
    return {Estado::Valido, *lido};
}

bool dataValida(const QString& texto) {
    // The pattern needs two-digit day and month and a four-digit year, and a day the month does
    // not have fails.
    return QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")).isValid();
}

std::optional<qint64> inteiro(const QString& texto) {
    bool ok = false;
    // Blanks around the number are ignored; "" or "12a" gives no value.
    const qint64 n = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

frmCheque::frmCheque(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmCheque"));
    setWindowTitle(QStringLiteral("Impressão de Cheque"));
    setModal(true);

    lblImprimir_ = new QLabel(QStringLiteral("Imprimir Cheque"), this);
    lblImprimir_->setObjectName(QStringLiteral("lblImprimir"));
    QFont fonte = lblImprimir_->font();
    fonte.setPointSize(12);
    fonte.setBold(true);
    lblImprimir_->setFont(fonte);

    cboBancoAgConta_ = new QComboBox(this);
    cboBancoAgConta_->setObjectName(QStringLiteral("cboBancoAgConta"));
    cboBancoAgConta_->setEditable(false);
    // Typing limits: 15 characters for number and series, 20 for the amount, 50 for the payee.
    txtNumeroCheque_ = criaCaixa(this, QStringLiteral("txtNumeroCheque"), 15);
    txtSerie_ = criaCaixa(this, QStringLiteral("txtSerie"), 15);
    txtValor_ = criaCaixa(this, QStringLiteral("txtValor"), 20);
    txtValor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtFavorecido_ = criaCaixa(this, QStringLiteral("txtFavorecido"), 50);
    txtDtDeposito_ = new CaixaData(ctx_, this, CaixaData::Teclas::Numero);
    txtDtDeposito_->setObjectName(QStringLiteral("txtDtDeposito"));
    txtObservacao_ = new QPlainTextEdit(this);
    txtObservacao_->setObjectName(QStringLiteral("txtObservacao"));
    // Tab leaves the notes instead of being typed into them.
    txtObservacao_->setTabChangesFocus(true);

    auto* campos = new QGridLayout;
    auto* rotuloBanco = new QLabel(QStringLiteral("Banco/Ag./Conta"), this);
    rotuloBanco->setObjectName(QStringLiteral("lblBancoAgConta"));
    rotuloBanco->setBuddy(cboBancoAgConta_);
    cboBancoAgConta_->setAccessibleName(rotuloBanco->text());
    campos->addWidget(rotuloBanco, 0, 0);
    campos->addWidget(cboBancoAgConta_, 0, 1);
    const std::pair<QLineEdit*, const char*> caixas[] = {
        {txtNumeroCheque_, "Nº Cheque"}, {txtSerie_, "Série"},
        {txtValor_, "Valor"},            {txtFavorecido_, "Favorecido"},
        {txtDtDeposito_, "Data p/ Depósito"},
    };
    // The short boxes (number, series, amount, date) as wide as the largest amount, next to
    // their captions; the payee takes the whole line.
    const int larguraCurta =
        fontMetrics().horizontalAdvance(QStringLiteral("9.999.999.999.999,99")) + 24;
    // Row 0 holds the bank; the loop fills rows 1 to 5, and the notes take row 6.
    int linhaGrade = 1;
    for (const auto& [caixa, rotulo] : caixas) {
        const QString texto = QString::fromUtf8(rotulo);
        caixa->setAccessibleName(texto);
        campos->addWidget(criaRotulo(this, texto, caixa), linhaGrade, 0);
        if (caixa == txtFavorecido_) {
            campos->addWidget(caixa, linhaGrade++, 1);
        } else {
            caixa->setFixedWidth(larguraCurta);
            campos->addWidget(caixa, linhaGrade++, 1, Qt::AlignLeft);
        }
    }
    auto* rotuloObs = new QLabel(QStringLiteral("Utilizado Para"), this);
    rotuloObs->setBuddy(txtObservacao_);
    txtObservacao_->setAccessibleName(rotuloObs->text());
    campos->addWidget(rotuloObs, linhaGrade, 0, Qt::AlignTop);
    campos->addWidget(txtObservacao_, linhaGrade, 1);

    cmdImprimir_ = criaBotaoFigura(this, QStringLiteral("cmdImprimir"), iconeImprimir(),
                                   QStringLiteral("Imprimir"));
    cmdCancelar_ = criaBotaoFigura(this, QStringLiteral("cmdCancelar"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Cancelar"));
    // Reached by Tab, not by a click: a click leaves the focus in the box, and the issue
    // sequence checks every box itself.
    cmdImprimir_->setFocusPolicy(Qt::TabFocus);
    cmdCancelar_->setFocusPolicy(Qt::TabFocus);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir_);
    botoes->addWidget(cmdCancelar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblImprimir_);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    resize(560, 420);

    // The order the fields are checked in when issuing, ending on the two buttons.
    setTabOrder(cboBancoAgConta_, txtNumeroCheque_);
    setTabOrder(txtNumeroCheque_, txtSerie_);
    setTabOrder(txtSerie_, txtValor_);
    setTabOrder(txtValor_, txtFavorecido_);
    setTabOrder(txtFavorecido_, txtDtDeposito_);
    setTabOrder(txtDtDeposito_, txtObservacao_);
    setTabOrder(txtObservacao_, cmdImprimir_);
    setTabOrder(cmdImprimir_, cmdCancelar_);

    // The key filters first: this window's filter, installed last, sees Enter before them.
    txtNumeroCheque_->installEventFilter(new KeyFilter(KeyFilter::Kind::Numero, ctx_.beeper, txtNumeroCheque_));
    txtValor_->installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, ctx_.beeper, txtValor_));
    // The date box is not watched here; its rule runs through the completada signal instead.
    for (QWidget* w : std::initializer_list<QWidget*>{cboBancoAgConta_, txtNumeroCheque_, txtSerie_, txtValor_,
                                                      txtFavorecido_, txtObservacao_})
        w->installEventFilter(this);

    // Longer text, typed or pasted, is cut to its first kMaximoObservacao characters. The
    // setPlainText call fires this slot again, and that second call returns at the size test.
    connect(txtObservacao_, &QPlainTextEdit::textChanged, this, [this] {
        const QString texto = txtObservacao_->toPlainText();
        if (texto.size() <= kMaximoObservacao) return;
        txtObservacao_->setPlainText(texto.left(kMaximoObservacao));
        txtObservacao_->moveCursor(QTextCursor::End);
    });
    connect(txtDtDeposito_, &CaixaData::completada, this, [this] {
        // After the focus has settled: the rule may show a box and take the focus back.
        QTimer::singleShot(0, this, [this] {
            // While issuing, validaParaEmitir checks the date itself, so skipping here avoids a
            // second message for the same date.
            if (!emitindo_) txtDtDeposito_Completada();
        });
    });
    connect(cmdImprimir_, &QPushButton::clicked, this, &frmCheque::cmdImprimir_Click);
    // reject is overridden so that closing with a pending record shows the warning first.
    connect(cmdCancelar_, &QPushButton::clicked, this, &frmCheque::reject);
    escPressiona(this, {cmdCancelar_});

    // Loaded once, when the dialog is built; the deposit date starts as the server's date.
    Carrega_CboBancoAgConta();
    txtDtDeposito_->setText(ctx_.sessao.gDataServidor);
}

void frmCheque::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the available area of the dialog's own screen after it is shown, once the frame
    // size is known.
    if (const QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    cboBancoAgConta_->setFocus();
}

bool frmCheque::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves to the next field in every watched box and is consumed there.
    if (teclaEnter(event)) {
        auto* w = static_cast<QWidget*>(watched);
        enviaTab(w);
        // In the digit and amount boxes the Enter key then fails the key filter.
        if (w == txtNumeroCheque_ || w == txtValor_) ctx_.beeper.beep();
        return true; // the notes get no line break
    }
    if (watched == txtValor_ && event->type() == QEvent::FocusIn) {
        // Deferred so the whole amount is selected after the line edit has handled the focus and
        // any click that caused it.
        QTimer::singleShot(0, txtValor_, [this] { txtValor_->selectAll(); });
    } else if (saidaDoUsuario(event)) {
        // The leave rule of the box is picked by member pointer and run after the focus has
        // settled. It is skipped during an issue, whose own checks cover it, and once the dialog
        // is hidden.
        void (frmCheque::*regra)() = nullptr;
        if (watched == txtNumeroCheque_) regra = &frmCheque::txtNumeroCheque_LostFocus;
        if (watched == txtSerie_) regra = &frmCheque::txtSerie_LostFocus;
        if (watched == txtValor_) regra = &frmCheque::txtValor_LostFocus;
        if (regra)
            QTimer::singleShot(0, this, [this, regra] {
                if (!emitindo_ && isVisible()) (this->*regra)();
            });
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The bank accounts ---------------------------------------------------------------------------

void frmCheque::Carrega_CboBancoAgConta() {
    // A pending record that still gets no reply stops the load, and the combo keeps what it had.
    if (!registraPendente()) return;
    const DadosSessao& s = ctx_.sessao;
    const RequestUrl url = ctx_.pedido(QStringLiteral("comando"), QStringLiteral("sel_banco_agencia_conta"))
                               .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
                               .add(QStringLiteral("ID_ETB_ZALT"), QString())
                               .add(QStringLiteral("UserCode"), s.gCodUsuario)
                               .add(QStringLiteral("IC_ATV_INA"), QStringLiteral("A"))
                               .serverName(s.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaListas())) return;
    if (!respostaComLinhas(ctx_, doc)) return; // a refusal: its text, and the list as it was

    cboBancoAgConta_->clear();
    // aBancoAgConta_ runs parallel to the combo: an empty row at 0 for the placeholder, so the
    // combo index selects the matching row.
    aBancoAgConta_.assign(1, LinhaBanco{});
    cboBancoAgConta_->addItem(kPlaceholder, qint64(0));
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    const std::vector<pugi::xml_node> linhas = doc.recordsetRows();
    for (int i = 0; i < int(linhas.size()); ++i) {
        const QString id = LeTexto(dados, i, QStringLiteral("ID_PES_BAN"));
        const QString banco = LeTexto(dados, i, QStringLiteral("BANCO"));
        const QString agencia = LeTexto(dados, i, QStringLiteral("CD_AGE_BAN"));
        const QString conta = LeTexto(dados, i, QStringLiteral("NR_CCOR"));
        const QString oficial = LeTexto(dados, i, QStringLiteral("NR_OFI_BAN"));
        // Stored trimmed for the requests; the combo text below keeps the values as read.
        aBancoAgConta_.push_back({id.trimmed(), banco.trimmed(), agencia.trimmed(), conta.trimmed(), oficial.trimmed()});
        QString texto = banco + kSeparador + agencia + kSeparador + conta;
        // Only an attribute named exactly DC_CCOR adds the account's digit.
        if (const pugi::xml_attribute dc = linhas[i].attribute("DC_CCOR"))
            texto += kSeparador + QString::fromUtf8(dc.value());
        // The entry's datum is the bank id; one that is not a whole number keeps no datum and
        // the issue sequence refuses the entry.
        const std::optional<qint64> datum = inteiro(id);
        cboBancoAgConta_->addItem(texto, datum ? QVariant(*datum) : QVariant());
    }
    cboBancoAgConta_->setCurrentIndex(0);
}

const frmCheque::LinhaBanco& frmCheque::linhaEscolhida() const {
    static const LinhaBanco vazia;
    const int k = cboBancoAgConta_->currentIndex();
    // Index -1 (empty combo) or an index past the rows gives an empty row, never an out-of-range
    // read.
    return k >= 0 && k < int(aBancoAgConta_.size()) ? aBancoAgConta_[k] : vazia;
}

qint64 frmCheque::bancoEscolhido() const {
    return cboBancoAgConta_->currentData().toLongLong(); // the placeholder and no entry: 0
}

// ---- The duplicate check ---------------------------------------------------------------------

frmCheque::Validacao frmCheque::ValidaCheque() {
    // The pending record goes first; if it still has no reply, no check is made and the caller
    // sees Falhou.
    if (!registraPendente()) return Validacao::Falhou;
    const DadosSessao& s = ctx_.sessao;
    const LinhaBanco& linha = linhaEscolhida();
    const RequestUrl url =
        ctx_.pedido(QStringLiteral("comando"), QStringLiteral("seleciona_um_controle_cheque_emitido"))
            .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
            .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
            .add(QStringLiteral("Id_Pes_Ban"), bancoEscolhido())
            .add(QStringLiteral("Cd_Age_Ban"), linha.agencia)
            .add(QStringLiteral("Nr_Ccor"), linha.conta)
            .add(QStringLiteral("Nr_Che"), txtNumeroCheque_->text().trimmed())
            .add(QStringLiteral("Nr_Ser"), txtSerie_->text().trimmed().toUpper())
            .serverName(s.gServerName);
    ReplyDocument doc;
    if (!ctx_.gateway.CarregaXML(url, doc, falhaListas())) return Validacao::Falhou;
    if (!respostaComLinhas(ctx_, doc)) return Validacao::Falhou; // a refusal: its text
    // Any row in the reply means this number and series were already issued on that account.
    return doc.recordsetRows().empty() ? Validacao::Livre : Validacao::JaEmitido;
}

void frmCheque::mostraDuplicado(const QString& primeiraLinha) {
    // Number and series are shown as typed, not trimmed or upper-cased.
    ctx_.boxes.show(primeiraLinha + QStringLiteral("\r\nNúmero: ") + txtNumeroCheque_->text() +
                        QStringLiteral("\r\nSérie: ") + txtSerie_->text(),
                    {}, MsgIcon::Exclamation);
}

// ---- Leaving the boxes -----------------------------------------------------------------------

void frmCheque::txtNumeroCheque_LostFocus() {
    // Both fields must be filled; either leave rule alone does nothing until the other has text.
    if (txtNumeroCheque_->text().trimmed().isEmpty() || txtSerie_->text().trimmed().isEmpty()) return;
    if (ValidaCheque() == Validacao::JaEmitido) mostraDuplicado(kDuplicadoNumero);
}

void frmCheque::txtSerie_LostFocus() {
    if (txtNumeroCheque_->text().trimmed().isEmpty() || txtSerie_->text().trimmed().isEmpty()) return;
    if (ValidaCheque() == Validacao::JaEmitido) mostraDuplicado(kDuplicadoSerie);
}

void frmCheque::txtValor_LostFocus() {
    const ValorDigitado v = avaliaValor(txtValor_->text());
    switch (v.estado) {
    case ValorDigitado::Estado::Vazio:
        return;
    case ValorDigitado::Estado::Valido:
        // A valid amount is rewritten in the form formataDinheiro gives, and the focus moves on.
        txtValor_->setText(formataDinheiro(v.valor));
        return;
    case ValorDigitado::Estado::Invalido:
        ctx_.boxes.show(kValorInvalido, {}, MsgIcon::Exclamation);
        break;
    case ValorDigitado::Estado::AlemDosCentavos:
        ctx_.boxes.show(kValorCentavos, {}, MsgIcon::Exclamation);
        break;
    case ValorDigitado::Estado::AcimaDoMaximo:
        ctx_.boxes.show(kValorMaximo, {}, MsgIcon::Exclamation);
        break;
    }
    // Only the three error cases reach here, each after its message, and the focus returns to the
    // amount.
    txtValor_->setFocus();
}

void frmCheque::txtDtDeposito_Completada() {
    const QString texto = txtDtDeposito_->text();
    if (texto.isEmpty() || dataValida(texto)) return;
    // The box is emptied so that a wrong date cannot stay in it, and the user types it again.
    ctx_.boxes.show(kDataInvalida, QStringLiteral("Aviso"), MsgIcon::Critical);
    txtDtDeposito_->clear();
    txtDtDeposito_->setFocus();
}

// ---- Issuing ---------------------------------------------------------------------------------

bool frmCheque::recusa(const QString& texto, QWidget* foco) {
    ctx_.boxes.show(texto, {}, MsgIcon::Exclamation);
    // Returns false so a check can refuse and return in one statement.
    foco->setFocus();
    return false;
}

// The checks in their order; on success the cheque as it will be printed and recorded.
bool frmCheque::validaParaEmitir(Cheque& cheque, qint64& nrOfiBan) {
    // The placeholder (index 0) and an empty combo (index -1) are both refused.
    if (cboBancoAgConta_->currentIndex() <= 0)
        return recusa(QStringLiteral("Banco/Ag./Conta é um campo obrigatório. "), cboBancoAgConta_);
    if (txtNumeroCheque_->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Nº Cheque é um campo obrigatório. "), txtNumeroCheque_);
    if (txtSerie_->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Série é um campo obrigatório. "), txtSerie_);
    const ValorDigitado valor = avaliaValor(txtValor_->text());
    switch (valor.estado) {
    case ValorDigitado::Estado::Vazio:
        return recusa(QStringLiteral("Valor é um campo obrigatório. "), txtValor_);
    case ValorDigitado::Estado::Invalido:
        return recusa(kValorInvalido, txtValor_);
    case ValorDigitado::Estado::AlemDosCentavos:
        return recusa(kValorCentavos, txtValor_);
    case ValorDigitado::Estado::AcimaDoMaximo:
        return recusa(kValorMaximo, txtValor_);
    case ValorDigitado::Estado::Valido:
        break;
    }
    // What is printed and recorded is what the box shows after the mask.
    txtValor_->setText(formataDinheiro(valor.valor));
    // The 100-reais rule is in cents: R$ 100,00 is 10000 and needs no payee, R$ 100,01 is 10001
    // and does.
    const qint64 centavosDoValor = centavos(valor.valor);
    if (centavosDoValor == 0) return recusa(QStringLiteral("Valor deve ser maior que R$ 0,00. "), txtValor_);
    if (centavosDoValor > 10000 && txtFavorecido_->text().trimmed().isEmpty())
        return recusa(
            QStringLiteral("Favorecido é um campo obrigatório para cheques com valores maiores que R$ 100,00. "),
            txtFavorecido_);
    // A date still being typed (the print button takes no focus) is completed as leaving would.
    txtDtDeposito_->completa();
    if (txtDtDeposito_->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Data para Depósito é um campo obrigatório. "), txtDtDeposito_);
    if (!dataValida(txtDtDeposito_->text().trimmed())) {
        ctx_.boxes.show(kDataInvalida, QStringLiteral("Aviso"), MsgIcon::Critical);
        txtDtDeposito_->setFocus();
        return false;
    }
    const LinhaBanco& linha = linhaEscolhida();
    const std::optional<qint64> oficial = inteiro(linha.nrOfiBan);
    // Both the official number and the combo's datum must be whole numbers; either missing shows
    // the raw values read.
    if (!oficial || !cboBancoAgConta_->currentData().isValid())
        return recusa(QStringLiteral("Os dados do banco escolhido não são válidos: banco ") + linha.banco +
                          QStringLiteral(", número oficial \"") + linha.nrOfiBan + QStringLiteral("\". "),
                      cboBancoAgConta_);
    // Measured on the formatted text: the standard layout's 14 characters take up to
    // 999.999.999,99. The maximum 9.999.999.999.999,99 is 20 characters and fits only the 23 of
    // bank 33.
    const int largura = larguraValorCheque(*oficial);
    if (txtValor_->text().size() > largura)
        return recusa(QStringLiteral("O valor R$ ") + txtValor_->text() +
                          QStringLiteral(" não cabe no cheque deste banco (até %1 caracteres). ").arg(largura),
                      txtValor_);
    // The outputs are filled only after every local check has passed.
    nrOfiBan = *oficial;
    cheque.banco = bancoEscolhido();
    cheque.agencia = linha.agencia;
    cheque.conta = linha.conta;
    cheque.numero = txtNumeroCheque_->text().trimmed();
    // Series, payee and notes are stored upper-case; the number only trimmed. The duplicate check
    // sends the same values.
    cheque.serie = txtSerie_->text().trimmed().toUpper();
    cheque.valor = txtValor_->text().trimmed();
    cheque.favorecido = txtFavorecido_->text().trimmed().toUpper();
    cheque.data = txtDtDeposito_->text().trimmed();
    cheque.observacao = txtObservacao_->toPlainText().trimmed().toUpper();

    // The server's duplicate check comes last, after every local check has passed.
    switch (ValidaCheque()) {
    case Validacao::Falhou:
        return false; // the gateway has said why
    case Validacao::JaEmitido:
        mostraDuplicado(kDuplicadoNumero);
        txtNumeroCheque_->setFocus();
        if (impresso_ && impresso_->mesmoCheque(cheque)) impresso_.reset(); // its record did arrive
        return false;
    case Validacao::Livre:
        break;
    }
    return true;
}

void frmCheque::cmdImprimir_Click() {
    // Every box of this run is modal and the requests wait for their replies: a second
    // click can only come through a nested event loop, and it is ignored.
    if (emitindo_) return;
    // The scope guard clears the flag on every return below, including early refusals.
    emitindo_ = true;
    const auto fim = qScopeGuard([this] { emitindo_ = false; });

    Cheque cheque;
    qint64 nrOfiBan = 0;
    if (!validaParaEmitir(cheque, nrOfiBan)) return;

    // A matching impresso_ means this cheque is already on paper from an earlier run whose record
    // failed.
    if (impresso_ && impresso_->mesmoCheque(cheque)) {
        // Already on paper: only its record is left to do, with the values printed.
        ctx_.boxes.show(QStringLiteral("O cheque nº ") + impresso_->numero + QStringLiteral(", série ") +
                            impresso_->serie +
                            QStringLiteral(", já foi impresso. Ele será apenas gravado, com os valores impressos, "
                                           "sem imprimir outra folha. "),
                        QStringLiteral("ZAlt"), MsgIcon::Information);
        // The record carries the printed values, not whatever the boxes now hold.
        cheque = *impresso_;
    } else {
        ReplyDocument doc;
        // If the establishment data cannot be loaded, nothing is printed.
        if (!carregaDadosEmpresa(ctx_, doc)) return;
        if (doc.recordsetRows().empty()) {
            ctx_.boxes.show(QStringLiteral("Os dados do estabelecimento não foram encontrados no servidor; o cheque "
                                           "não foi impresso. "),
                            {}, MsgIcon::Exclamation);
            return;
        }
        // The city printed on the cheque comes from the first row of the establishment reply.
        const QString cidade = LeTexto(doc.selectSingleNode("xml/rs:data"), 0, QStringLiteral("NM_MUN"));
        const PrintOutcome impressao = imprimeDocumento(ctx_.spooler, [&] {
            return std::vector{ImprimeCheque(nrOfiBan, cheque.valor, cheque.favorecido, cheque.data, cidade)};
        });
        if (!impressao.ok) {
            // Nothing on paper: the cheque is not recorded, so it can be printed again.
            ctx_.boxes.show(QStringLiteral("Não foi possível imprimir o cheque; ele não foi gravado. ") +
                                impressao.error,
                            QStringLiteral("Aviso"), MsgIcon::Exclamation);
            return;
        }
        // Remembered before recording, so a refused record leaves the paper known and the next
        // Imprimir only records.
        impresso_ = cheque;
    }

    // Built once so that exactly the same request can be resent as the pending record.
    const HttpRequest registro = pedidoDeRegistro(cheque);
    switch (registra(registro)) {
    case Registro::Recusado:
        return; // the boxes keep the cheque for the next try
    case Registro::SemResposta:
        // Perhaps recorded, perhaps not: the same request, with its id, goes again later.
        impresso_.reset();
        ctx_.chequeNaoRegistrado =
            std::make_shared<ChequeNaoRegistrado>(ChequeNaoRegistrado{cheque, registro});
        avisaNaoRegistrado(cheque);
        return;
    case Registro::Feito:
        break;
    }
    // Recorded: there is no printed cheque waiting any more.
    impresso_.reset();
    ctx_.boxes.show(QStringLiteral("Cheque emitido com sucesso!     "), QStringLiteral("ZAlt"), MsgIcon::Information);
    // The bank, series and date stay for the next cheque; number, amount, payee and notes are
    // cleared.
    LimpaCampos();
    txtNumeroCheque_->setFocus();
}

HttpRequest frmCheque::pedidoDeRegistro(const Cheque& c) const {
    const DadosSessao& s = ctx_.sessao;
    return requestFor(
        ctx_.pedido(QStringLiteral("comando"), QStringLiteral("adiciona_controle_cheque_emitido"))
            .add(QStringLiteral("ID_EMP_ZALT"), qint64(s.gCodEmpresa))
            .add(QStringLiteral("ID_ETB_ZALT"), qint64(s.gIdEstabelecimento))
            .add(QStringLiteral("UserCode"), s.gCodUsuario)
            .add(QStringLiteral("ID_PES_BAN"), c.banco)
            .add(QStringLiteral("CD_AGE_BAN"), c.agencia)
            .add(QStringLiteral("NR_CCOR"), c.conta)
            .add(QStringLiteral("NR_CHE"), c.numero)
            .add(QStringLiteral("NR_SER"), c.serie)
            .add(QStringLiteral("VL_CH"), c.valor)
            .add(QStringLiteral("DC_FAV"), c.favorecido)
            .add(QStringLiteral("DT_DEP"), c.data)
            .add(QStringLiteral("DC_OBS"), c.observacao)
            .serverName(s.gServerName));
}

frmCheque::Registro frmCheque::registra(const HttpRequest& registro) {
    ReplyDocument doc;
    // No reply at all gives SemResposta: the record may or may not have been made on the server.
    if (!ctx_.gateway.CarregaXML(registro, doc, falhaInternet(QStringLiteral("0009"))))
        return Registro::SemResposta;
    // A reply with no content is taken as a refusal, with a generic message.
    if (doc.isEmpty()) {
        ctx_.boxes.show(QStringLiteral("Houve um problema para gravar cheque no banco de dados. "), {},
                        MsgIcon::Exclamation);
        return Registro::Recusado;
    }
    if (doc.status() != QLatin1String("OK")) {
        ctx_.boxes.show(doc.status(), {}, MsgIcon::Exclamation);
        // Refused for the session (the login again declined), the record was not run: the same
        // request can go again once there is a session.
        return doc.status() == kSessaoRecusada ? Registro::SemResposta : Registro::Recusado;
    }
    return Registro::Feito;
}

bool frmCheque::registraPendente() {
    // A local copy keeps the pending record alive while the context's pointer is reset below.
    const std::shared_ptr<ChequeNaoRegistrado> pendente = ctx_.chequeNaoRegistrado;
    if (!pendente) return true;
    switch (registra(pendente->registro)) {
    case Registro::SemResposta:
        avisaNaoRegistrado(pendente->cheque);
        // false stops the caller, so no other request of this dialog goes out while the record is
        // still unanswered.
        return false;
    case Registro::Recusado:
        // Refused for good (its text shown): the cheque stays on paper only, and an "Imprimir" of
        // it records it anew without printing.
        ctx_.chequeNaoRegistrado.reset();
        impresso_ = pendente->cheque;
        return true;
    case Registro::Feito:
        ctx_.chequeNaoRegistrado.reset();
        ctx_.boxes.show(
            QStringLiteral("O cheque nº %1, série %2, impresso antes, foi registrado no servidor. ")
                .arg(pendente->cheque.numero, pendente->cheque.serie),
            QStringLiteral("ZAlt"), MsgIcon::Information);
        return true;
    }
    // Reached only with a value outside the three Registro cases.
    return false;
}

void frmCheque::avisaNaoRegistrado(const Cheque& c) {
    ctx_.boxes.show(
        QStringLiteral("O cheque nº %1, série %2, foi impresso, mas não foi registrado no servidor, que "
                       "não respondeu. Não imprima outra folha deste cheque: o registro será enviado "
                       "de novo assim que o servidor responder, antes de qualquer outro pedido da tela "
                       "Impressão de Cheque. ")
            .arg(c.numero, c.serie),
        {}, MsgIcon::Exclamation);
}

bool frmCheque::aguardaGravacao() const {
    // True while a cheque is on paper without a confirmed record, either in this dialog or pending
    // in the context.
    return impresso_.has_value() || ctx_.chequeNaoRegistrado;
}

void frmCheque::reject() {
    // Closing does not drop the pending record; the user is reminded that it will be resent.
    if (ctx_.chequeNaoRegistrado) avisaNaoRegistrado(ctx_.chequeNaoRegistrado->cheque);
    QDialog::reject();
}

// The bank, series and deposit date are kept for the next cheque.
void frmCheque::LimpaCampos() {
    txtNumeroCheque_->clear();
    txtValor_->clear();
    txtFavorecido_->clear();
    txtObservacao_->clear();
}

} // namespace zalt
