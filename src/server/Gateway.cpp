#include "Gateway.h"
#include "Writes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace zalt {

const QString kSessaoRecusada = QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.");

namespace {

const QString kFailureTitle = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");
const QString kErrorTitle = QStringLiteral("Aviso");

// The thread of the application's event loop: only there can a local loop keep windows alive.
bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Marks the gateway busy for one request.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

} // namespace

bool Gateway::CarregaXML(const QString& url, ReplyDocument& doc, const QString& failureMessage) {
    return CarregaXML(requestFor(url), doc, failureMessage);
}

bool Gateway::CarregaXML(const HttpRequest& request, ReplyDocument& doc, const QString& failureMessage) {
    if (busy_) { // another request is under way further down this thread's stack
        doc.clear();
        return false;
    }
    const Busy busy(busy_);
    if (!load(request, doc, failureMessage)) return false;
    if (!renewal_ || doc.status() != kSessaoRecusada) return true;
    const Load loadAgain = [this](const QString& u, ReplyDocument& d, const QString& f) {
        return load(requestFor(u), d, f);
    };
    switch (renewal_(loadAgain)) {
    case Renewal::Renewed:
        return load(request, doc, failureMessage); // the same request: a write keeps its id
    case Renewal::Refused:
        return true; // the refusal goes on to the caller
    case Renewal::NotAsked:
        doc.clear();
        return false;
    }
    return true;
}

bool Gateway::load(const HttpRequest& request, ReplyDocument& doc, const QString& failureMessage) {
    doc.clear();
    QString runTimeError;
    try {
        const HttpReply reply = send(request);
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

HttpReply Gateway::send(const HttpRequest& request) {
    const bool write = !requestId(request).isEmpty();
    if (notice_ && onUiThread()) return sendOffThread(request, write);
    const std::atomic<bool> never{false};
    return sendUntilAnswered(request, write, never);
}

// The transfer on a worker thread; this thread runs a local event loop until the worker is
// through, so the windows keep painting. The time limit, or the notice's Cancel of a read, sets
// `stop`, which ends the transfer at once; the worker then ends the loop as after any reply.
HttpReply Gateway::sendOffThread(const HttpRequest& request, bool write) {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    HttpReply reply;
    std::exception_ptr error;
    QEventLoop loop;
    QTimer noticeDelay;
    noticeDelay.setSingleShot(true);
    QObject::connect(&noticeDelay, &QTimer::timeout, &loop, [this, write, &stop] {
        // A write once sent is confirmed, not cancelled: its notice has no Cancel.
        notice_->show(write ? std::function<void()>() : [&stop] { stop = true; });
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer); // the whole limit: a coarse timer may end it 5% early
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&stop] { stop = true; });
    notice_->started();
    noticeDelay.start(kNoticeDelayMs);
    deadline.start(timeLimitMs_);

    std::thread worker([&] {
        try {
            reply = sendUntilAnswered(request, write, stop);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    // The worker ends the loop, unless the application quits first: the transfer stops then.
    if (!done) stop = true;
    worker.join();
    noticeDelay.stop();
    deadline.stop();
    notice_->finished();
    if (error) std::rethrow_exception(error);
    return reply;
}

namespace {

// Something answered for the server: a reply of any status but a proxy's word that it could not
// reach the server (bad gateway, unavailable, time-out).
bool serverAnswered(const HttpReply& reply) {
    return reply.status != 0 && reply.status != 502 && reply.status != 503 && reply.status != 504;
}

// Waits `ms`, or less when `stop` turns true meanwhile.
void pause(int ms, const std::atomic<bool>& stop) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    for (auto now = steady_clock::now(); now < end && !stop; now = steady_clock::now())
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(20)));
}

} // namespace

// A read is sent once. A write is sent again, the same request, while no reply arrives and the
// time limit leaves room for the pause and another try.
HttpReply Gateway::sendUntilAnswered(const HttpRequest& request, bool write, const std::atomic<bool>& stop) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (int wait = kFirstPauseMs;; wait = std::min(2 * wait, kLongestPauseMs)) {
        HttpReply reply = transport_.get(request, stop);
        if (!write || serverAnswered(reply) || stop || elapsed.elapsed() + wait >= timeLimitMs_) return reply;
        pause(wait, stop);
    }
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
