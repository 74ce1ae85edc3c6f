#include "labels/ControlesEtiquetas.h"

#include "labels/RegistroEtiqueta.h"
#include "printing/KeyFilters.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zalt {

namespace {

// Enter moves on and is then refused like any key the box does not take.
class EnterPassaAdiante : public QObject {
public:
    EnterPassaAdiante(Contexto& ctx, QObject* parent) : QObject(parent), ctx_(ctx) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
        enviaTab(static_cast<QWidget*>(watched));
        ctx_.beeper.beep();
        return true;
    }

private:
    Contexto& ctx_;
};

} // namespace

void instalaFiltroFaixa(QLineEdit* caixa, Contexto& ctx) {
    caixa->installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, ctx.beeper, caixa));
    caixa->installEventFilter(new EnterPassaAdiante(ctx, caixa)); // the last installed sees keys first
}

void avisoZAlt(Contexto& ctx, const QString& texto) {
    ctx.boxes.show(texto, QStringLiteral("ZAlt"), MsgIcon::Information);
}

void preencheCombo(QComboBox* combo, const ReplyDocument& doc, const QString& primeira, int dadoPrimeira,
                   const char* nome, const char* id) {
    combo->clear();
    combo->addItem(primeira, dadoPrimeira);
    for (const pugi::xml_node& n : doc.recordsetRows()) {
        if (id)
            combo->addItem(attr(n, nome), attr(n, id).trimmed().toInt());
        else
            combo->addItem(attr(n, nome));
    }
}

QString recusaDoServidor(const ReplyDocument& doc) {
    if (QLatin1String(doc.root().name()) != QLatin1String("PRINCIPAL")) return {};
    const QString status = doc.status();
    return status == QLatin1String("OK") ? QString() : status;
}

bool numeroDaCaixa(Contexto& ctx, QLineEdit* caixa, const QString& rotulo, QString& valor) {
    if (leNumeroBr(caixa->text(), &valor)) return true;
    avisoZAlt(ctx, rotulo + QStringLiteral(" não é um número válido!  "));
    caixa->setFocus();
    return false;
}

QLabel* criaTitulo(QWidget* parent, const QString& texto, const QString& nome) {
    auto* titulo = new QLabel(texto, parent);
    titulo->setObjectName(nome);
    QFont fonte = titulo->font();
    fonte.setBold(true);
    fonte.setPointSizeF(fonte.pointSizeF() * 1.3);
    titulo->setFont(fonte);
    return titulo;
}

FaixaSequencial montaDialogoFaixa(QWidget* dialogo, Contexto& ctx, QLabel* titulo, QWidget* combo,
                                  const QString& rotuloCombo, QWidget* ok, QWidget* cancelar) {
    FaixaSequencial faixa{new QLineEdit(dialogo), new QLineEdit(dialogo)};
    faixa.de->setObjectName(QStringLiteral("txtDe"));
    faixa.ate->setObjectName(QStringLiteral("txtAte"));
    instalaFiltroFaixa(faixa.de, ctx);
    instalaFiltroFaixa(faixa.ate, ctx);
    auto* lblSequencial = new QLabel(QStringLiteral("Seqüencial"), dialogo);
    lblSequencial->setObjectName(QStringLiteral("lblSequencial"));

    auto* caixas = new QHBoxLayout;
    caixas->addWidget(comRotulo(dialogo, QStringLiteral("De"), faixa.de, QStringLiteral("lblDe")));
    caixas->addWidget(comRotulo(dialogo, QStringLiteral("Até"), faixa.ate, QStringLiteral("lblAte")));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    botoes->addStretch();
    auto* layout = new QVBoxLayout(dialogo);
    layout->addWidget(titulo);
    layout->addWidget(comRotulo(dialogo, rotuloCombo, combo, QStringLiteral("lblTpForm")));
    layout->addWidget(lblSequencial);
    layout->addLayout(caixas);
    layout->addLayout(botoes);
    QWidget::setTabOrder(combo, faixa.de);
    QWidget::setTabOrder(faixa.de, faixa.ate);
    QWidget::setTabOrder(faixa.ate, ok);
    QWidget::setTabOrder(ok, cancelar);
    return faixa;
}

bool leFaixa(Contexto& ctx, const FaixaSequencial& faixa, QString& de, QString& ate) {
    if (faixa.de->text().isEmpty()) {
        avisoZAlt(ctx, QStringLiteral("De é um campo obrigatório!  "));
        faixa.de->setFocus();
        return false;
    }
    if (faixa.ate->text().isEmpty()) {
        avisoZAlt(ctx, QStringLiteral("Até é um campo obrigatório!  "));
        faixa.ate->setFocus();
        return false;
    }
    return numeroDaCaixa(ctx, faixa.de, QStringLiteral("De"), de) &&
           numeroDaCaixa(ctx, faixa.ate, QStringLiteral("Até"), ate);
}

QWidget* comRotulo(QWidget* parent, const QString& texto, QWidget* controle, const QString& nomeRotulo) {
    auto* bloco = new QWidget(parent);
    auto* rotulo = new QLabel(texto, bloco);
    rotulo->setObjectName(nomeRotulo);
    rotulo->setBuddy(controle);
    controle->setAccessibleName(QString(texto).remove(u'&'));
    auto* layout = new QVBoxLayout(bloco);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rotulo);
    layout->addWidget(controle);
    return bloco;
}

} // namespace zalt
