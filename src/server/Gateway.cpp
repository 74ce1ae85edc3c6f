#include "Gateway.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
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
    if (busy_) { // another request is under way further down this thread's stack
        doc.clear();
        return false;
    }
    const Busy busy(busy_);
    if (!load(url, doc, failureMessage)) return false;
    if (!renewal_ || doc.status() != kSessaoRecusada) return true;
    const Load loadAgain = [this](const QString& u, ReplyDocument& d, const QString& f) {
        return load(u, d, f);
    };
    if (!renewal_(loadAgain)) return true; // the refusal goes on to the caller
    return load(url, doc, failureMessage);
}

bool Gateway::load(const QString& url, ReplyDocument& doc, const QString& failureMessage) {
    doc.clear();
    QString runTimeError;
    try {
        const HttpReply reply = fetch(url);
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

HttpReply Gateway::fetch(const QString& url) {
    if (!transport_.waitsOnNetwork() || !onUiThread()) return transport_.get(url);
    return fetchOffThread(url);
}

// The transfer on a worker thread; this thread runs a local event loop until the worker is
// through, so the windows keep painting. The notice's Cancel sets `stop`, which ends the
// transfer at once; the worker then ends the loop as after any reply.
HttpReply Gateway::fetchOffThread(const QString& url) {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    HttpReply reply;
    std::exception_ptr error;
    QEventLoop loop;
    QTimer noticeDelay;
    noticeDelay.setSingleShot(true);
    noticeDelay.setInterval(kNoticeDelayMs);
    if (notice_) {
        notice_->started();
        QObject::connect(&noticeDelay, &QTimer::timeout, &loop,
                         [this, &stop] { notice_->show([&stop] { stop = true; }); });
        noticeDelay.start();
    }

    std::thread worker([&] {
        try {
            reply = transport_.getStoppable(url, stop);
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
    if (notice_) notice_->finished();
    if (error) std::rethrow_exception(error);
    return reply;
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
