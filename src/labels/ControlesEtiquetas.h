#pragma once
// Pieces the label windows share: the range and filter boxes (digits, Backspace and the comma;
// Enter moves on and beeps), the body of the two range dialogs, the bold title, the captions,
// the messages titled "ZAlt" and the reading of a box as a number.
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace zalt {

class Contexto;
class ReplyDocument;

// Enter (Return) in the box moves the focus on by a simulated Tab and is then dropped with a
// beep; every typed character other than a digit or the comma is dropped with a beep.
void instalaFiltroFaixa(QLineEdit* caixa, Contexto& ctx);

// Empties a combo and fills it from a reply: first the entry `primeira` with the item datum
// `dadoPrimeira`, then one entry per row with the text of the field `nome` and, when `id` is given,
// that field read as a whole number as its item datum (0 when it is no number). Selects nothing.
void preencheCombo(QComboBox* combo, const ReplyDocument& doc, const QString& primeira, int dadoPrimeira,
                   const char* nome, const char* id = nullptr);

// The information box of the label windows (title "ZAlt").
void avisoZAlt(Contexto& ctx, const QString& texto);

// The server's refusal: its text when the reply is a status document whose status is not "OK";
// empty for anything else (a recordset, "OK", a reply without a status).
QString recusaDoServidor(const ReplyDocument& doc);

// The box's text read as a number in Brazilian form, written back without leading zeros ("007"
// -> "7", "7,50" -> "7,5"). A text that does not read as a number is refused: the message
// "<rotulo> não é um número válido!  ", the focus into the box, and false.
bool numeroDaCaixa(Contexto& ctx, QLineEdit* caixa, const QString& rotulo, QString& valor);

// The bold title line of a label window.
QLabel* criaTitulo(QWidget* parent, const QString& texto, const QString& nome);

// The range boxes of the label dialogs, "Seqüencial" over "De" and "Até", and the body of such a
// dialog: its title, the one-entry combo under its caption, the range, and the two picture buttons.
struct FaixaSequencial {
    QLineEdit* de = nullptr;
    QLineEdit* ate = nullptr;
};
FaixaSequencial montaDialogoFaixa(QWidget* dialogo, Contexto& ctx, QLabel* titulo, QWidget* combo,
                                  const QString& rotuloCombo, QWidget* ok, QWidget* cancelar);
// The tests of OK on the range, in order: "De" empty, "Até" empty (each with its message and the
// focus into the box), then each box read as a number; false when one fails.
bool leFaixa(Contexto& ctx, const FaixaSequencial& faixa, QString& de, QString& ate);

// A picture button's caption row: the label above a box, with the box as its buddy.
QWidget* comRotulo(QWidget* parent, const QString& texto, QWidget* controle, const QString& nomeRotulo);

} // namespace zalt
