#pragma once
// CarregaXML, the gateway: one synchronous GET loaded into a reply document.
// True when the reply arrived (HTTP 200) and is a well-formed XML document of our server's
// shape, a recordset or a status document (ReplyDocument::isServerReply); it never looks at
// the server's status. Any other document, such as a proxy's sign-in or error page sent with
// HTTP 200, fails as a reply that never arrived does. On failure the document is left empty
// and, when the failure text is not empty, it is shown with the critical icon and the title
// "ZaltEMISSAO - ERRO INESPERADO". A run-time error inside shows its description
// (critical icon, title "Aviso") and gives false. No copy of a reply is ever saved.
#include "ReplyDocument.h"
#include "platform/MessageBoxes.h"
#include "platform/Transport.h"

namespace zalt {

class Gateway {
public:
    Gateway(Transport& transport, MessageBoxes& boxes) : transport_(transport), boxes_(boxes) {}
    bool CarregaXML(const QString& url, ReplyDocument& doc, const QString& failureMessage);

private:
    Transport& transport_;
    MessageBoxes& boxes_;
};

// "ERRO Zalt" + code + " - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet."
QString falhaInternet(const QString& code);
// The same text with four blanks after "ERRO", as the list loaders write it.
QString falhaInternetQuatroBrancos(const QString& code);

} // namespace zalt
