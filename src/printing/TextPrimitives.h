#pragma once
#include <QString>

namespace zalt {

// FormataCampo: pads a text not longer than width with blanks to width (on the left when
// rightAligned) and writes the padded text back into the caller's variable; a longer text
// gives its first width characters and leaves the variable unchanged. A negative width
// counts as 0.
QString FormataCampo(QString& text, int width, bool rightAligned);

// A number is never cut: one wider than its field by `excesso` characters first takes up to
// that many of the blanks that end the line being built, leaving one blank after any text
// before them; the caller then appends the number whole, and what is still too wide pushes
// the rest of the line to the right.
void cedeBrancosAoNumero(QString& linha, qsizetype excesso);

// QuebraTexto: breaks a text at single blanks into lines joined by CR (13), a word staying
// on the current line unless the line's length plus the word's exceeds the width. The
// joining blank is not counted, so a line can be width + 1 long; a longer word stands alone
// on its line; two blanks in a row keep an empty word, so runs of blanks survive.
QString QuebraTexto(const QString& text, int width);

// Replaces every control character (below 32, and 127-159) inside a data value with a
// blank, so that data can never send a printer code.
QString semControle(const QString& text);

} // namespace zalt
