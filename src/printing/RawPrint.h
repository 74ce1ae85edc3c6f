#pragma once
// The raw print job sequence. A raw document is rendered completely in memory first,
// as a list of jobs (a set-up job with printer codes, then the document job, ...), and
// only then handed to the spooler, one job after the other, stopping at the first failure.
#include "platform/Spooler.h"
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace zalt {

// TrabalhoImpressao: one job being written.
class TrabalhoImpressao {
public:
    explicit TrabalhoImpressao(QString documentName = {}) : job_{std::move(documentName), {}} {}

    // EnviaLinhaImpressora: appends count CR LF pairs to the caller's text (which keeps
    // them), then writes column blanks and the text to the job in Windows-1252. A count of
    // 0 or less leaves the printed line open for the next call. Control codes inside the
    // text (ESC, SI...) are written as they are: data values go through semControle first.
    void EnviaLinhaImpressora(int column, QString& text, int count);
    // The same bytes, leaving the caller's text as it is.
    void escreveLinha(int column, QStringView text, int count);
    // Raw bytes of the layout's own printer codes (ESC ...), written as they are.
    void escreveCodigos(const QByteArray& codes) { job_.bytes += codes; }

    const PrintJob& job() const { return job_; }
    PrintJob take() { return std::move(job_); }

private:
    PrintJob job_;
};

struct PrintOutcome {
    bool ok = true;
    int printed = 0;    // jobs the spooler accepted
    int failedJob = -1; // index in the list of the job that failed, -1 when none failed
    QString error;      // the spooler's reason for the first failed job
};

// Hands the jobs to the spooler in order; stops at the first one that fails.
PrintOutcome enviaTrabalhos(Spooler& spooler, const std::vector<PrintJob>& jobs);

// Renders a document's jobs under an OutOfRangeWatch and hands them to the spooler as
// enviaTrabalhos does. A document that used a value out of range while it was rendered offers
// no job at all: the outcome fails with kMotivoForaDaFaixa.
PrintOutcome imprimeDocumento(Spooler& spooler, const std::function<std::vector<PrintJob>()>& renderiza);

} // namespace zalt
