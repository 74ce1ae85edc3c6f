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

// Why the CUPS server cannot be reached, or empty when it answers.
QString unreachableServer() {
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (http) {
        httpClose(http);
        return {};
    }
    return QStringLiteral("o servidor de impressão \"%1\" não respondeu (%2).")
        .arg(QString::fromUtf8(cupsServer()), lastCupsError());
}

struct JobOptions {
    int count = 0;
    cups_option_t* list = nullptr;
    void add(const char* name, const char* value) { count = cupsAddOption(name, value, count, &list); }
    ~JobOptions() { cupsFreeOptions(count, list); }
};

} // namespace

CupsSpooler::CupsSpooler(QString queue) : queue_(std::move(queue)) {}

SpoolResult CupsSpooler::print(const PrintJob& job) {
    DestHolder holder;
    const QByteArray queue8 = queue_.toUtf8();
    holder.dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.isEmpty() ? nullptr : queue8.constData(), nullptr);
    if (!holder.dest) {
        // CUPS says "not found" also when it could not ask the server.
        if (const QString why = unreachableServer(); !why.isEmpty()) return failure(why);
        if (queue_.isEmpty()) return failure(QStringLiteral("nenhuma impressora padrão está configurada."));
        return failure(QStringLiteral("a impressora \"%1\" não foi encontrada.").arg(queue_));
    }
    // CUPS refuses a document without data; an empty job has nothing to print.
    if (job.bytes.isEmpty()) return {true, {}};
    const char* printer = holder.dest->name;
    const QByteArray title =
        job.documentName.isEmpty() ? QByteArray(kUntitledJob) : job.documentName.toUtf8();

    const bool pdf = job.format == JobFormat::Pdf;
    JobOptions options;
    if (pdf) options.add("media", job.paper == Paper::A5Landscape ? "A5" : "A4"); // drawn full page on it
    const int jobId =
        cupsCreateJob(CUPS_HTTP_DEFAULT, printer, title.constData(), options.count, options.list);
    if (jobId <= 0) return failure(lastCupsError());

    http_status_t status = cupsStartDocument(CUPS_HTTP_DEFAULT, printer, jobId, title.constData(),
                                             pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW, 1);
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
