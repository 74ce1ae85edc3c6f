#include "support/ReplyBuilders.h"

#include <QStringList>

namespace zalt::test {

namespace {

QString attributes(const Fields& fields) {
    QString out;
    for (const auto& [name, value] : fields)
        out += QStringLiteral(" %1=\"%2\"").arg(name, xmlEscape(value));
    return out;
}

QStringList columnsOf(const std::vector<Fields>& rows) {
    QStringList columns;
    for (const Fields& row : rows)
        for (const auto& field : row)
            if (!columns.contains(field.first)) columns.append(field.first);
    return columns;
}

} // namespace

QString xmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\t':
            out += QStringLiteral("&#9;");
            break;
        case '\n':
            out += QStringLiteral("&#10;");
            break;
        case '\r':
            out += QStringLiteral("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray statusDocument(const QString& element, const QString& status, const std::vector<XmlRow>& rows) {
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1 COMANDO=\"\" STATUS=\"%2\">")
            .arg(element, xmlEscape(status));
    for (const XmlRow& row : rows)
        xml += QStringLiteral("<%1%2/>").arg(row.element, attributes(row.fields));
    xml += QStringLiteral("</%1>\n").arg(element);
    return xml.toUtf8();
}

QByteArray recordset(const std::vector<Fields>& rows) {
    QString xml = QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
                                 "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
                                 "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
                                 "\txmlns:z='#RowsetSchema'>\n"
                                 "<s:Schema id='RowsetSchema'>\n"
                                 "\t<s:ElementType name='row' content='eltOnly'>\n");
    int number = 0;
    for (const QString& column : columnsOf(rows))
        xml += QStringLiteral("\t\t<s:AttributeType name='%1' rs:number='%2' rs:nullable='true'>\n"
                              "\t\t\t<s:datatype dt:type='string' dt:maxLength='255'/>\n"
                              "\t\t</s:AttributeType>\n")
                   .arg(xmlEscape(column))
                   .arg(++number);
    xml += QStringLiteral("\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n");
    for (const Fields& row : rows)
        xml += QStringLiteral("\t<z:row%1/>\n").arg(attributes(row));
    xml += QStringLiteral("</rs:data>\n</xml>\n");
    return xml.toUtf8();
}

QByteArray proxySignInPage() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
        "<head><title>Autenticação necessária</title></head>\n"
        "<body><h1>Acesso à Internet</h1><p>Entre com o seu usuário e senha para continuar.</p>\n"
        "<form method=\"post\" action=\"/login\"><input type=\"text\" name=\"usuario\"/>"
        "<input type=\"password\" name=\"senha\"/><input type=\"submit\" value=\"Entrar\"/></form>\n"
        "</body>\n</html>\n");
}

Fields comCampos(Fields base, const Fields& novos) {
    for (const auto& [nome, valor] : novos) {
        bool achou = false;
        for (auto& campo : base)
            if (campo.first == nome) {
                campo.second = valor;
                achou = true;
            }
        if (!achou) base.emplace_back(nome, valor);
    }
    return base;
}

} // namespace zalt::test
