#include "RespostaStatus.h"
#include "server/Gateway.h"
#include "shell/Contexto.h"

namespace zalt {

bool pedeStatusOk(Contexto& ctx, const RequestUrl& url, const QString& codigoFalha, const QString& falhaCarga,
                  const QString& respostaVazia, ReplyDocument& doc) {
    if (!ctx.gateway.CarregaXML(url, doc, falhaInternet(codigoFalha))) {
        ctx.boxes.show(falhaCarga, QStringLiteral("Aviso"), MsgIcon::Exclamation);
        return false;
    }
    // A document without a status says no more than an empty one.
    const QString status = doc.status();
    if (doc.isEmpty() || status.isEmpty()) {
        ctx.boxes.show(respostaVazia, {}, MsgIcon::Exclamation);
        return false;
    }
    if (status != QLatin1String("OK")) {
        ctx.boxes.show(status, {}, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace zalt
