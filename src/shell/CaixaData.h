#pragma once
// The date box of the search windows and the cheque window: the user types only the digits;
// on entry the slashes go away, on leaving the digits are completed to dd/mm/yyyy with the
// month and year of today. Nothing is validated here (the cheque window validates its box on
// completada()).
#include <QDate>
#include <QLineEdit>
#include <QString>

namespace zalt {

class Contexto;
class KeyFilter;

// The typed digits completed to a date: "5" -> "05/MM/YYYY", "1503" -> "15/03/YYYY",
// "150309" -> "15/03/2009", "1503209" -> "15/03/2209" (MM and YYYY from hoje). Empty stays
// empty. A piece that is not all digits (the comma gets through the key filter) is kept as
// typed; nothing downstream needs more, the server refuses what does not parse.
QString CompletaData(const QString& texto, const QDate& hoje);

class CaixaData : public QLineEdit {
    Q_OBJECT
public:
    // Valor: digits, Backspace and the comma (the search windows); Numero: digits and
    // Backspace (the cheque's deposit date).
    enum class Teclas { Valor, Numero };

    explicit CaixaData(Contexto& ctx, QWidget* parent = nullptr, Teclas teclas = Teclas::Valor);

    // Completes the digits being typed now, as leaving the box would, for a window that acts
    // while the box keeps the focus (a button that takes no focus); leaving the box afterwards
    // changes nothing more. Nothing happens when the box has not the focus. No completada().
    void completa();

signals:
    // The box was left and its text replaced by the completed date.
    void completada();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Contexto& ctx_;
    bool jaCompletada_ = false; // completa() ran since the user entered the box
};

} // namespace zalt
