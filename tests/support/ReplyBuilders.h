#pragma once
// Builders of server replies for tests, in the two shapes the client reads.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace zalt::test {

// Attributes of one row, name and value, in the order they stand in the reply.
using Fields = std::vector<std::pair<QString, QString>>;

struct XmlRow {
    QString element; // "ITEM", "ROW", ...
    Fields fields;
};

// Status document:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <PRINCIPAL COMANDO="" STATUS="OK"><ROW A="1"/>...</PRINCIPAL>
// node 0 the declaration, node 1 the element, the status its second attribute, the rows
// its child elements. With the element PRINCIPAL it has the shape of the server's status
// documents (the command left blank: the client never reads it). The version reply is a status
// document whose first row carries the version status in its first attribute.
QByteArray statusDocument(const QString& element, const QString& status,
                          const std::vector<XmlRow>& rows = {});

// Recordset as ADO saves it: <xml xmlns:s=... xmlns:rs=... xmlns:z=...><s:Schema>...</s:Schema>
// <rs:data><z:row A="1" .../>...</rs:data></xml>; one z:row per entry, its fields as attributes.
QByteArray recordset(const std::vector<Fields>& rows);

// The fields of `base` with those of `novos` put in: a field of the same name takes the new
// value in its place, any other is added at the end.
Fields comCampos(Fields base, const Fields& novos);

// What a proxy in front of the server may send with HTTP 200 instead of the reply: its sign-in
// page, well-formed XHTML (declaration, doctype, then <html xmlns="...">).
QByteArray proxySignInPage();

// Text escaped for an attribute value in double quotes.
QString xmlEscape(const QString& text);

} // namespace zalt::test
