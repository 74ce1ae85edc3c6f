#include "Writes.h"

#include <QUuid>

namespace zalt {

const QStringList& writeCommands() {
    static const QStringList commands = {
        // emission
        QStringLiteral("SP_GERA_NF"),
        QStringLiteral("sp_can_nf"),
        QStringLiteral("sp_can_oft"),
        QStringLiteral("MANUTENCAO_OFT"),
        // cheques
        QStringLiteral("adiciona_controle_cheque_emitido"),
        // bank slips
        QStringLiteral("altera_docto_cob"),
        QStringLiteral("altera_docto_rec"),
        QStringLiteral("insere_car_cob"),
        QStringLiteral("insere_car_rec"),
        // labels
        QStringLiteral("exclui_etiquetas"),
    };
    return commands;
}

QString commandOf(const QString& url) {
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    if (query < 0) return {};
    for (const QStringView pair : QStringView(url).mid(query + 1).split(QLatin1Char('&'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals >= 0 && pair.left(equals).compare(QLatin1String("comando"), Qt::CaseInsensitive) == 0)
            return pair.mid(equals + 1).toString();
    }
    return {};
}

bool isWrite(const QString& url) {
    const QString command = commandOf(url);
    return !command.isEmpty() && writeCommands().contains(command, Qt::CaseInsensitive);
}

const QByteArray kRequestIdHeader = QByteArrayLiteral("Idempotency-Key");

HttpRequest requestFor(const QString& url) {
    HttpRequest request{url, {}};
    if (isWrite(url))
        request.headers.append(
            {kRequestIdHeader, '"' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '"'});
    return request;
}

} // namespace zalt
