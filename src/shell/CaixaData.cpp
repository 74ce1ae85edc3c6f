#include "shell/CaixaData.h"

#include "printing/KeyFilters.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace zalt {

namespace {

constexpr int kDigitando = 8; // dd mm yyyy without the slashes
constexpr int kCompleta = 10; // dd/mm/yyyy

bool soDigitos(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return !s.isEmpty();
}

// A piece of the typed text as a whole number of at least `digitos` digits ("00", "0000").
QString formata(const QString& parte, int digitos) {
    if (!soDigitos(parte)) return parte;
    return QString::number(parte.toLongLong()).rightJustified(digitos, QLatin1Char('0'));
}

// Focus moves caused by another window (a message box, a menu) are not the user leaving
// or entering the box.
bool trocaDeJanela(const QFocusEvent* e) {
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

} // namespace

QString CompletaData(const QString& texto, const QDate& hoje) {
    const qsizetype n = texto.size();
    if (n == 0) return {};
    const QString dia = formata(texto.left(2), 2);
    const QString mes = n <= 2 ? QString::number(hoje.month()).rightJustified(2, QLatin1Char('0'))
                               : formata(texto.mid(2, 2), 2);
    QString ano;
    if (n <= 4) {
        ano = QString::number(hoje.year()).rightJustified(4, QLatin1Char('0'));
    } else {
        const QString y = texto.mid(4, 4);
        ano = y.size() < 4 ? QStringLiteral("2") + QString(3 - y.size(), QLatin1Char('0')) + y : formata(y, 4);
    }
    return dia + QLatin1Char('/') + mes + QLatin1Char('/') + ano;
}

CaixaData::CaixaData(Contexto& ctx, QWidget* parent, Teclas teclas) : QLineEdit(parent), ctx_(ctx) {
    // Eight digits are typed while the box has the focus; at rest it holds a whole date,
    // which the window may also set (QLineEdit cuts any text to its maximum length).
    setMaxLength(kCompleta);
    installEventFilter(new KeyFilter(teclas == Teclas::Valor ? KeyFilter::Kind::Valor : KeyFilter::Kind::Numero,
                                     ctx.beeper, this));
}

void CaixaData::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (trocaDeJanela(e)) return;
    jaCompletada_ = false;
    setText(text().remove(QLatin1Char('/')));
    setMaxLength(kDigitando);
    selectAll();
}

void CaixaData::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (trocaDeJanela(e) || jaCompletada_) return;
    setMaxLength(kCompleta);
    setText(CompletaData(text(), ctx_.clock.today()));
    emit completada();
}

void CaixaData::completa() {
    if (!hasFocus() || jaCompletada_) return;
    jaCompletada_ = true;
    setMaxLength(kCompleta); // the ten characters of the date do not fit the eight of typing
    setText(CompletaData(text(), ctx_.clock.today()));
}

void CaixaData::keyPressEvent(QKeyEvent* e) {
    // Enter moves on to the next control, and like every key outside the filter it is
    // dropped with a beep.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        enviaTab(this);
        ctx_.beeper.beep();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace zalt
