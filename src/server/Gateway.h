#pragma once
// CarregaXML, the gateway: one GET loaded into a reply document, synchronous for its caller.
// True when the reply arrived (HTTP 200) and is a well-formed XML document of our server's
// shape, a recordset or a status document (ReplyDocument::isServerReply); it never looks at
// the server's status, but for one: the server's refusal of the session. Any other document,
// such as a proxy's sign-in or error page sent with HTTP 200, fails as a reply that never
// arrived does. On failure the document is left empty and, when the failure text is not empty,
// it is shown with the critical icon and the title "ZaltEMISSAO - ERRO INESPERADO". A run-time
// error inside shows its description (critical icon, title "Aviso") and gives false. No copy of
// a reply is ever saved.
//
// The wait. A transport that waits on the network is run on a thread of its own while a local
// event loop keeps the windows painted; the caller still gets its document in order. The wait
// notice (when one is plugged in) holds the windows' input off and, after kNoticeDelayMs without
// an answer, offers to cancel: the transfer ends at once and the load fails. One request at a
// time: a request made while another one is under way (from a timer, say) is not sent; it gives
// false, shows nothing and leaves the document empty.
//
// The login again. When the reply is the server's refusal of the session, the session renewal
// (when one is plugged in) logs in again; once it has, the same request is sent once more and
// the caller sees only that second reply. When it has not (cancelled, other codes), the refusal
// goes to the caller as it came.
#include "ReplyDocument.h"
#include "platform/MessageBoxes.h"
#include "platform/Transport.h"
#include "platform/WaitNotice.h"
#include <functional>

namespace zalt {

class Gateway {
public:
    Gateway(Transport& transport, MessageBoxes& boxes) : transport_(transport), boxes_(boxes) {}
    bool CarregaXML(const QString& url, ReplyDocument& doc, const QString& failureMessage);

    // One request loaded as CarregaXML loads it, made while the refused request waits (the
    // renewal's LOGIN).
    using Load = std::function<bool(const QString& url, ReplyDocument& doc, const QString& failureMessage)>;
    // Logs in again after the server refused the session; true when a new session of the same
    // company, establishment and user is open.
    using SessionRenewal = std::function<bool(const Load& load)>;

    void setWaitNotice(WaitNotice* notice) { notice_ = notice; }
    void setSessionRenewal(SessionRenewal renewal) { renewal_ = std::move(renewal); }

    // True while a request is under way: waiting for its reply, or for the login again.
    bool busy() const { return busy_; }

    static constexpr int kNoticeDelayMs = 1000;

private:
    bool load(const QString& url, ReplyDocument& doc, const QString& failureMessage);
    HttpReply fetch(const QString& url);
    HttpReply fetchOffThread(const QString& url);

    Transport& transport_;
    MessageBoxes& boxes_;
    WaitNotice* notice_ = nullptr;
    SessionRenewal renewal_;
    bool busy_ = false;
};

// The server's refusal of a request whose session it does not know (expired, or lost with a
// restart): "Sessão inválida ou expirada. Efetue o login novamente."
extern const QString kSessaoRecusada;

// "ERRO Zalt" + code + " - Não foi possível obter os dados da Internet. Verifique a conexão com a Internet."
QString falhaInternet(const QString& code);
// The same text with four blanks after "ERRO", as the list loaders write it.
QString falhaInternetQuatroBrancos(const QString& code);

} // namespace zalt
