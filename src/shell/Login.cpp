#include "Login.h"
#include "Contexto.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include <stdexcept>

namespace zalt {

namespace {

[[noreturn]] void invalida(const QString& descricao) {
    throw std::runtime_error(descricao.toStdString());
}

QString nomeLocal(const pugi::xml_attribute& a) {
    const QString nome = QString::fromUtf8(a.name());
    const qsizetype doisPontos = nome.indexOf(QLatin1Char(':'));
    return doisPontos < 0 ? nome : nome.mid(doisPontos + 1);
}

// A field present in the login row under another case than its upper-case form cannot be
// fetched: the reply is invalid.
void exigeMaiusculas(const pugi::xml_node& principal, const QString& campo) {
    const QString maiusculo = campo.toUpper();
    const pugi::xml_node linha = principal.first_child();
    bool presente = false;
    for (const pugi::xml_attribute& a : linha.attributes())
        if (nomeLocal(a).toUpper() == maiusculo) presente = true;
    if (presente && !linha.attribute(maiusculo.toUtf8().constData()))
        invalida(QStringLiteral("O campo %1 da resposta do login não está em maiúsculas.").arg(campo));
}

// A field of the login row read as numeric (LeAtributo with the number 0): fetched under its
// upper-case name, "." turned into ","; a missing field gives "0".
QString campoNumerico(const pugi::xml_node& principal, const QString& campo) {
    exigeMaiusculas(principal, campo);
    return LeAtributo(principal, 0, campo, QVariant(0)).toString();
}

// A field of the login row read as text, exactly as the server sent it ("srv.zalt.local" stays
// as it is: it goes back to the server on every request); a missing field gives "".
QString campoTexto(const pugi::xml_node& principal, const QString& campo) {
    exigeMaiusculas(principal, campo);
    return LeTexto(principal, 0, campo.toUpper());
}

qint32 inteiro(const QString& texto, const QString& campo) {
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok);
    if (!ok)
        invalida(
            QStringLiteral("O campo %1 da resposta do login não é um número inteiro: %2").arg(campo, texto));
    return valor;
}

} // namespace

RequestUrl pedidoLogin(const Contexto& ctx, const QString& empresa, const QString& usuario,
                       const QString& senha) {
    return ctx.pedido(QStringLiteral("comando"), QStringLiteral("LOGIN"))
        .add(QStringLiteral("EMPRESA"), empresa)
        .add(QStringLiteral("USUARIO"), usuario)
        .add(QStringLiteral("SENHA"), senha);
}

QString recusaDoLogin(const ReplyDocument& doc) {
    // A reply without a status text says no more than an empty one.
    if (doc.isEmpty() || doc.status().isEmpty())
        return QStringLiteral("Houve um problema para efetuar o Login.");
    if (doc.status() != QLatin1String("OK")) return doc.status();
    return {};
}

DadosSessao sessaoDoLogin(const ReplyDocument& doc) {
    const pugi::xml_node principal = doc.selectSingleNode("PRINCIPAL");
    if (!principal || !principal.first_child())
        invalida(QStringLiteral("A resposta do login não traz a linha de PRINCIPAL."));
    DadosSessao sessao;
    sessao.gCodEmpresa =
        inteiro(campoNumerico(principal, QStringLiteral("NCOMPANYCODE")), QStringLiteral("NCOMPANYCODE"));
    sessao.gServerName = campoTexto(principal, QStringLiteral("SERVERNAME"));
    sessao.gIdEstabelecimento =
        inteiro(campoNumerico(principal, QStringLiteral("ID_ETB_ZALT")), QStringLiteral("ID_ETB_ZALT"));
    sessao.gCodUsuario = campoNumerico(principal, QStringLiteral("UserCode"));
    sessao.gDataServidor = dataServidorDDMMAAAA(campoNumerico(principal, QStringLiteral("DATA")));
    return sessao;
}

QString dataServidorDDMMAAAA(const QString& mesDiaAno) {
    const QStringList partes = mesDiaAno.split(QLatin1Char('/'));
    if (partes.size() < 3)
        invalida(QStringLiteral("A data do servidor não está no formato mês/dia/ano: %1").arg(mesDiaAno));
    const auto doisDigitos = [](const QString& p) { return p.size() == 1 ? QLatin1Char('0') + p : p; };
    return doisDigitos(partes[1]) + QLatin1Char('/') + doisDigitos(partes[0]) + QLatin1Char('/') + partes[2];
}

} // namespace zalt
