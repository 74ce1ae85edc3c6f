/*
 * Jobs are written whole into memory by TrabalhoImpressao, blanks then Windows-1252 text then line
 * breaks, and moved out with take(). imprimeDocumento renders every job first and, unless the
 * watch saw a value out of range, enviaTrabalhos spools them in order, stopping at the first
 * refusal.
 */
#include "printing/RawPrint.h"

#include "printing/Cp1252.h"
#include "printing/Decimal.h"

#include <algorithm>

namespace zalt {

void TrabalhoImpressao::EnviaLinhaImpressora(int column, QString& text, int count) {
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\r\n");
    if (job_.bytes.capacity() == 0) job_.bytes.reserve(16384); // a page, without regrowing
    // A negative column writes no blanks.
    job_.bytes.append(std::max(column, 0), ' ');
    appendCp1252(job_.bytes, text);
}

void TrabalhoImpressao::escreveLinha(int column, QStringView text, int count) {
    if (job_.bytes.capacity() == 0) job_.bytes.reserve(16384);
    job_.bytes.append(std::max(column, 0), ' ');
    appendCp1252(job_.bytes, text);
    for (int i = 0; i < count; ++i)
        job_.bytes.append("\r\n", 2);
}

PrintOutcome enviaTrabalhos(Spooler& spooler, const std::vector<PrintJob>& jobs) {
    PrintOutcome outcome;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const SpoolResult result = spooler.print(jobs[i]);
        if (!result.ok) {
            outcome.ok = false;
            // Jobs before the failed one stay counted: a failure at job 1 gives printed 1,
            // failedJob 1.
            outcome.failedJob = static_cast<int>(i);
            outcome.error = result.error.isEmpty()
                                ? QStringLiteral("Não foi possível enviar o documento para a impressora.")
                                : result.error;
            return outcome;
        }
        ++outcome.printed;
    }
    return outcome;
}

PrintOutcome imprimeDocumento(Spooler& spooler, const std::function<std::vector<PrintJob>()>& renderiza) {
    const OutOfRangeWatch faixa;
    const std::vector<PrintJob> jobs = renderiza();
    // Checked only after rendering ends, so nothing reaches the spooler: printed 0, failedJob -1.
    if (faixa.seen()) return {false, 0, -1, kMotivoForaDaFaixa};
    return enviaTrabalhos(spooler, jobs);
}

} // namespace zalt
