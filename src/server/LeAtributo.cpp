#include "LeAtributo.h"

#include "ReplyDocument.h"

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
    const pugi::xml_node child = childAt(node, row);
    if (!child) return defaultValue;

    const bool numeric = marksNumericField(defaultValue);
    const QByteArray name = field.toUtf8();
    const QByteArray fetchedName = numeric ? name.toUpper() : name;
    const pugi::xml_attribute fetched = child.attribute(fetchedName.constData());
    // An attribute fetched under a name without a colon is the field itself ignoring case, so
    // the row needs no search; a name with a colon takes the search, which compares local names.
    const bool present = (fetched && !name.contains(':')) || hasField(child, name);
    if (!present) return defaultValue;

    QString value = QString::fromUtf8(fetched.value());
    if (numeric) value.replace(QLatin1Char('.'), QLatin1Char(','));
    return value;
}

QString LeTexto(const pugi::xml_node& node, int row, const QString& field) {
    return LeAtributo(node, row, field, QString()).toString();
}

QString LeNumero(const pugi::xml_node& node, int row, const QString& field) {
    return LeAtributo(node, row, field, 0).toString();
}

} // namespace zalt
