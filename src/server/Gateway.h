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
// Writes. A request that changes data (Writes.h) carries a request id, made once for it and kept
// across every sending of it; the server runs an id once and answers it again with the reply it
// kept. Once sent, a write is confirmed, never cancelled: when its reply does not arrive (the
// connection refused, cut or reset, a proxy that could not reach the server), the same request,
// with the same id, is sent again after kFirstPauseMs, the pause doubling up to kLongestPauseMs,
// until a reply arrives or the time limit (from the first sending) is near; only then does the
// load fail. A read is sent once.
//
// The wait. With a wait notice plugged in, the transfer runs on a thread of its own while a local
// event loop on the UI thread keeps the windows painted; the caller still gets its document in
// order. The notice holds the windows' input off and, after kNoticeDelayMs without an answer,
// shows: for a read with a Cancel that ends the transfer at once (the load fails), for a write
// without one. The time limit stops any transfer still under way. Without a notice the transport
// is called where the request is made (the tests' transports, which answer at once). One request
// at a time: a request made while another one is under way (from a timer, say) is not sent; it
// gives false, shows nothing and leaves the document empty.
//
// The login again. When the reply is the server's refusal of the session, the session renewal
// (when one is plugged in) logs in again; once it has, the same request (a write with its id) is
// sent once more and the caller sees only that second reply. When the clerk cancels or the login
// gives other codes, the refusal goes to the caller as it came; when the renewal did not ask (the
// clerk said no before), the load fails without a box.
#include "ReplyDocument.h"
#include "platform/CurlTransport.h"
#include "platform/MessageBoxes.h"
#include "platform/Transport.h"
#include "platform/WaitNotice.h"
#include <atomic>
#include <functional>

namespace zalt {

class Gateway {
public:
    Gateway(Transport& transport, MessageBoxes& boxes, int timeLimitMs = TransportSettings{}.totalTimeoutMs)
        : transport_(transport), boxes_(boxes), timeLimitMs_(timeLimitMs) {}
    // The request for the URL (requestFor: a write gets a new id), loaded.
    bool CarregaXML(const QString& url, ReplyDocument& doc, const QString& failureMessage);
    // A request made beforehand: a write sent again later keeps the id it had.
    bool CarregaXML(const HttpRequest& request, ReplyDocument& doc, const QString& failureMessage);

    // One request loaded as CarregaXML loads it, made while the refused request waits (the
    // renewal's LOGIN).
    using Load = std::function<bool(const QString& url, ReplyDocument& doc, const QString& failureMessage)>;
    // What the session renewal did after the server refused the session.
    enum class Renewal {
        Renewed, // a new session of the same company, establishment and user: the request goes again
        Refused, // none (cancelled, other codes): the refusal goes to the caller as it came
        NotAsked // the clerk was not asked: the load fails without a box
    };
    using SessionRenewal = std::function<Renewal(const Load& load)>;

    void setWaitNotice(WaitNotice* notice) { notice_ = notice; }
    void setSessionRenewal(SessionRenewal renewal) { renewal_ = std::move(renewal); }

    // True while a request is under way: waiting for its reply, or for the login again.
    bool busy() const { return busy_; }

    static constexpr int kNoticeDelayMs = 1000;
    static constexpr int kFirstPauseMs = 250;
    static constexpr int kLongestPauseMs = 2000;

private:
    bool load(const HttpRequest& request, ReplyDocument& doc, const QString& failureMessage);
    HttpReply send(const HttpRequest& request);
    HttpReply sendOffThread(const HttpRequest& request, bool write);
    HttpReply sendUntilAnswered(const HttpRequest& request, bool write, const std::atomic<bool>& stop);

    Transport& transport_;
    MessageBoxes& boxes_;
    int timeLimitMs_;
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
