#include "Spooler.h"

#include <cups/cups.h>

namespace zalt {

namespace {

// The title a job carries when the document has no name of its own.
const char* const kUntitledJob = "ZaltEmissao";

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

SpoolResult failure(const QString& why) {
    return {false, QStringLiteral("Não foi possível imprimir: %1").arg(why)};
}

struct DestHolder {
    cups_dest_t* dest = nullptr;
    ~DestHolder() {
        if (dest) cupsFreeDests(1, dest);
    }
};

} // namespace

CupsSpooler::CupsSpooler(QString queue) : queue_(std::move(queue)) {}

SpoolResult CupsSpooler::print(const PrintJob& job) {
    DestHolder holder;
    const QByteArray queue8 = queue_.toUtf8();
    holder.dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.isEmpty() ? nullptr : queue8.constData(), nullptr);
    if (!holder.dest) {
        if (queue_.isEmpty()) return failure(QStringLiteral("nenhuma impressora padrão está configurada."));
        return failure(QStringLiteral("a impressora \"%1\" não foi encontrada.").arg(queue_));
    }
    // CUPS refuses a document without data; an empty job has nothing to print.
    if (job.bytes.isEmpty()) return {true, {}};
    const char* printer = holder.dest->name;
    const QByteArray title =
        job.documentName.isEmpty() ? QByteArray(kUntitledJob) : job.documentName.toUtf8();

    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, printer, title.constData(), 0, nullptr);
    if (jobId <= 0) return failure(lastCupsError());

    http_status_t status =
        cupsStartDocument(CUPS_HTTP_DEFAULT, printer, jobId, title.constData(), CUPS_FORMAT_RAW, 1);
    if (status == HTTP_STATUS_CONTINUE)
        status = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.bytes.constData(),
                                      static_cast<size_t>(job.bytes.size()));
    if (status != HTTP_STATUS_CONTINUE) {
        const QString why = QString::fromUtf8(httpStatus(status));
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer, jobId, 0);
        return failure(why);
    }
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer);
    if (finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const QString why = lastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer, jobId, 0);
        return failure(why);
    }
    return {true, {}};
}

} // namespace zalt
