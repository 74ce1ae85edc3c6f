#pragma once
// A read-only value shown beside its caption (a customer, an NF type, a date): a bordered
// label on a light grey background, plain text. Screen readers get the caption as its name
// and the shown text as its value (and as its text), so the value is read with what it is.
#include <QString>

class QLabel;
class QWidget;

namespace zalt {

QLabel* criaMostrador(QWidget* parent, const QString& nome, const QString& rotulo);

} // namespace zalt
