#include "Gateway.h"

#include <exception>

namespace zalt {

namespace {

const QString kFailureTitle = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");
const QString kErrorTitle = QStringLiteral("Aviso");

} // namespace

bool Gateway::CarregaXML(const QString& url, ReplyDocument& doc, const QString& failureMessage) {
    doc.clear();
    QString runTimeError;
    try {
        const HttpReply reply = transport_.get(url);
        if (reply.ok && reply.status == 200 && !reply.body.isEmpty() && doc.load(reply.body) &&
            doc.isServerReply())
            return true;
        doc.clear();
        if (!failureMessage.isEmpty())
            boxes_.show(failureMessage, kFailureTitle, MsgIcon::Critical, MsgButtons::Ok);
        return false;
    } catch (const std::exception& e) {
        runTimeError = QString::fromUtf8(e.what());
    } catch (...) {
        runTimeError = QStringLiteral("Erro inesperado ao carregar a resposta do servidor.");
    }
    doc.clear();
    boxes_.show(runTimeError, kErrorTitle, MsgIcon::Critical, MsgButtons::Ok);
    return false;
}

namespace {
QString falhaInternetApos(const QString& erro, const QString& code) {
    return erro + QStringLiteral("Zalt") + code +
           QStringLiteral(
               " - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet.");
}
} // namespace

QString falhaInternet(const QString& code) {
    return falhaInternetApos(QStringLiteral("ERRO "), code);
}

QString falhaInternetQuatroBrancos(const QString& code) {
    return falhaInternetApos(QStringLiteral("ERRO    "), code);
}

} // namespace zalt
