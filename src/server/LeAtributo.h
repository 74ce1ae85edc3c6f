#pragma once
// LeAtributo, the row reader: field of the node's child at row index.
//  - presence: an attribute whose local name, upper-cased, equals the field upper-cased;
//  - absent: the default itself, with its own type (QVariant(0) stays the number 0,
//    QString("0") stays the text "0"); no default means the empty text;
//  - a default equal to zero (number 0 or text "0") marks a numeric field: read under the
//    upper-case name, every "." turned into ",";
//  - any other default marks a text field: read under the name as written, unchanged.
// A matched attribute that cannot be fetched under that name gives the empty text.
#include <QString>
#include <QVariant>
#include <pugixml.hpp>

namespace zalt {

QVariant LeAtributo(const pugi::xml_node& node, int row, const QString& field,
                    const QVariant& defaultValue = QVariant(QString()));

// Conveniences over LeAtributo for the common readings.
QString LeTexto(const pugi::xml_node& node, int row, const QString& field);   // default ""
QString LeNumero(const pugi::xml_node& node, int row, const QString& field);  // default number 0

} // namespace zalt
