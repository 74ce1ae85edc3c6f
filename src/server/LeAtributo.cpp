#include "LeAtributo.h"

#include <cstring>

namespace zalt {

namespace {

// A default of zero, the number or the text "0", marks a field read as a number.
bool marksNumericField(const QVariant& defaultValue) {
    switch (defaultValue.userType()) {
    case QMetaType::QString:
        return defaultValue.toString() == QLatin1String("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return defaultValue.toDouble() == 0.0;
    default:
        return false;
    }
}

// The attribute's name without its prefix ("z:ID" -> "ID").
const char* localName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Presence ignores case. Field names are ASCII, so the comparison works on the bytes.
bool hasField(const pugi::xml_node& row, const QByteArray& field) {
    for (const pugi::xml_attribute& a : row.attributes())
        if (qstricmp(localName(a.name()), field.constData()) == 0) return true;
    return false;
}

} // namespace

QVariant LeAtributo(const pugi::xml_node& node, int row, const QString& field, const QVariant& defaultValue) {
    pugi::xml_node child = row >= 0 ? node.first_child() : pugi::xml_node();
    for (int i = 0; child && i < row; ++i)
        child = child.next_sibling();

    const QByteArray name = field.toUtf8();
    if (!child || !hasField(child, name)) return defaultValue;

    if (marksNumericField(defaultValue))
        return QString::fromUtf8(child.attribute(name.toUpper().constData()).value())
            .replace(QLatin1Char('.'), QLatin1Char(','));
    return QString::fromUtf8(child.attribute(name.constData()).value());
}

QString LeTexto(const pugi::xml_node& node, int row, const QString& field) {
    return LeAtributo(node, row, field, QString()).toString();
}

QString LeNumero(const pugi::xml_node& node, int row, const QString& field) {
    return LeAtributo(node, row, field, 0).toString();
}

} // namespace zalt
