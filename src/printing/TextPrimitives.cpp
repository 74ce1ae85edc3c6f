#include "printing/TextPrimitives.h"

#include <QStringList>
#include <algorithm>

namespace zalt {

QString FormataCampo(QString& text, int width, bool rightAligned) {
    width = std::max(width, 0);
    if (text.size() > width) return text.left(width);
    text = rightAligned ? text.rightJustified(width, u' ') : text.leftJustified(width, u' ');
    return text;
}

void cedeBrancosAoNumero(QString& linha, qsizetype excesso) {
    qsizetype inicio = linha.size();
    while (inicio > 0 && linha[inicio - 1] == u' ')
        --inicio;
    qsizetype livres = linha.size() - inicio;
    if (inicio > 0 && livres > 0) --livres;
    linha.chop(std::min(excesso, livres));
}

namespace {

// Appends a finished line: after a CR, or as the whole result while the result is empty.
void closeLine(QString& result, const QString& line) {
    if (result.isEmpty())
        result = line;
    else
        result += u'\r' + line;
}

} // namespace

QString QuebraTexto(const QString& text, int width) {
    const QStringList words = text.split(u' ');
    QString result;
    QString line;
    for (const QString& word : words) {
        // The joining blank is not counted: a line may end one character wider than width.
        if (line.size() + word.size() > width) {
            closeLine(result, line);
            line = word;
        } else if (!line.isEmpty()) {
            line += u' ' + word;
        } else {
            line = word;
        }
    }
    closeLine(result, line);
    return result;
}

QString semControle(const QString& text) {
    const auto controle = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 32 || (u >= 127 && u <= 159);
    };
    if (std::none_of(text.begin(), text.end(), controle)) return text; // shared, no copy
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159)) c = u' ';
    }
    return out;
}

} // namespace zalt
