#include "VerificaDireitoAcesso.h"
#include "Contexto.h"
#include "server/ReplyDocument.h"

namespace zalt {

bool VerificaDireitoAcesso(Contexto& ctx, const QString& transacao) {
    // The server name stands before the transaction key in this request.
    const RequestUrl url = ctx.pedido(QStringLiteral("Comando"), QStringLiteral("verifica_direito_acesso"))
                               .add(QStringLiteral("nId_Pes_Usu"), ctx.sessao.gCodUsuario)
                               .serverName(ctx.sessao.gServerName)
                               .add(QStringLiteral("sTransacao"), transacao);
    ReplyDocument doc;
    ctx.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0002")));
    // A reply without a status text says no more than an empty one.
    if (doc.isEmpty() || doc.status().isEmpty()) {
        ctx.boxes.show(
            QStringLiteral("Houve um problema na verificação do Direito de Acesso do usuário na Transação ") +
                transacao + QStringLiteral(". "),
            {}, MsgIcon::Exclamation);
        return false;
    }
    const QString status = doc.status();
    if (status != QLatin1String("OK")) {
        ctx.boxes.show(status, {}, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace zalt
