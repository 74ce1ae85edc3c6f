/*
 * Tests TrabalhoImpressao, which builds the bytes of one raw print job line by line. It also tests
 * enviaTrabalhos, which offers jobs in order to a Spooler and reports how far it got. FakeSpooler
 * records each job and refuses the one at a chosen position. The tests check the order, the stop
 * at the first failure, and the outcome's count and index.
 */
#include "printing/RawPrint.h"

#include <gtest/gtest.h>

using zalt::PrintJob;
using zalt::TrabalhoImpressao;

namespace {

// Records the jobs offered and refuses the one with the given 1-based number.
class FakeSpooler : public zalt::Spooler {
public:
    // A failNumber of 0 never matches, because the count is at least 1 after each push, so the
    // default spooler accepts every job.
    explicit FakeSpooler(int failNumber = 0, QString error = {}) : failNumber_(failNumber), error_(error) {}
    zalt::SpoolResult print(const PrintJob& job) override {
        // The job is recorded before the check, so a refused job still appears in offered.
        offered.push_back(job);
        if (int(offered.size()) == failNumber_) return {false, error_};
        return {true, {}};
    }
    std::vector<PrintJob> offered;

private:
    int failNumber_;
    QString error_;
};

std::vector<PrintJob> threeJobs() {
    // The first and last jobs have no document name; the first begins with an ESC byte.
    return {{QString(), "\x1B"
                        "x"},
            {QStringLiteral("Nota Fiscal"), "NF"},
            {QString(), "fim"}};
}

} // namespace

TEST(PrintingEnviaLinha, WritesColumnBlanksTextAndLineEnds) {
    TrabalhoImpressao job;
    QString text = QStringLiteral("ABC");
    // Three blanks for the column, then the text and one CRLF per count. The variable itself gets
    // the line ends appended.
    job.EnviaLinhaImpressora(3, text, 1);
    EXPECT_EQ(job.job().bytes, QByteArray("   ABC\r\n"));
    EXPECT_EQ(text, QStringLiteral("ABC\r\n"));
}

TEST(PrintingEnviaLinha, ReusedVariableCarriesItsLineEnds) {
    TrabalhoImpressao job;
    QString text = QStringLiteral("ABC");
    // The first call leaves text as ABC plus CRLF, so the second sends a blank, that text and
    // another CRLF.
    job.EnviaLinhaImpressora(1, text, 1);
    job.EnviaLinhaImpressora(1, text, 1);
    EXPECT_EQ(job.job().bytes, QByteArray(" ABC\r\n ABC\r\n\r\n"));
}

TEST(PrintingEnviaLinha, ZeroOrNegativeCountContinuesTheLine) {
    TrabalhoImpressao job;
    QString first = QStringLiteral("AB");
    QString second = QStringLiteral("CD");
    QString third = QStringLiteral("EF");
    // A count of zero or less adds no line end and leaves the variable alone; column 0 adds no
    // blank. The result is two blanks and AB, a blank and CD, then EF with two CRLFs.
    job.EnviaLinhaImpressora(2, first, 0);
    job.EnviaLinhaImpressora(1, second, -1);
    job.EnviaLinhaImpressora(0, third, 2);
    EXPECT_EQ(job.job().bytes, QByteArray("  AB CDEF\r\n\r\n"));
    EXPECT_EQ(first, QStringLiteral("AB"));
    EXPECT_EQ(second, QStringLiteral("CD"));
}

TEST(PrintingEnviaLinha, EncodesWindows1252AndKeepsTheLayoutsCodes) {
    TrabalhoImpressao job(QStringLiteral("Nota Fiscal"));
    QString text = QStringLiteral("\x0F"
                                  "AÇÃO 5€");
    // Encoded as Windows-1252: Ç becomes C7, Ã becomes C3 and € becomes 80, while the 0x0F control
    // byte passes through. escreveCodigos appends its bytes as given.
    job.EnviaLinhaImpressora(1, text, 1);
    job.escreveCodigos(QByteArray("\x1B"
                                  "@"));
    const PrintJob taken = job.take();
    EXPECT_EQ(taken.documentName, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(taken.bytes, QByteArray(" \x0F"
                                      "A\xC7\xC3O 5\x80\r\n\x1B@"));
}

TEST(PrintingEnviaTrabalhos, SendsEveryJobInOrder) {
    FakeSpooler spooler;
    const auto outcome = zalt::enviaTrabalhos(spooler, threeJobs());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.printed, 3);
    EXPECT_EQ(outcome.failedJob, -1);
    ASSERT_EQ(spooler.offered.size(), 3u);
    EXPECT_EQ(spooler.offered[1].documentName, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(spooler.offered[2].bytes, QByteArray("fim"));
}

TEST(PrintingEnviaTrabalhos, StopsAtTheFirstFailedJobAndSaysWhich) {
    // failNumber counts from 1 but failedJob from 0: refusing the second job gives failedJob 1 and
    // printed 1.
    FakeSpooler spooler(2, QStringLiteral("Impressora indisponível"));
    const auto outcome = zalt::enviaTrabalhos(spooler, threeJobs());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.printed, 1);
    EXPECT_EQ(outcome.failedJob, 1);
    EXPECT_EQ(outcome.error, QStringLiteral("Impressora indisponível"));
    EXPECT_EQ(spooler.offered.size(), 2u); // the third job is never offered
}

TEST(PrintingEnviaTrabalhos, FailureWithoutReasonStillHasAText) {
    // The spooler gives an empty reason, yet the outcome's error text is still not empty.
    FakeSpooler spooler(1);
    const auto outcome = zalt::enviaTrabalhos(spooler, threeJobs());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failedJob, 0);
    EXPECT_FALSE(outcome.error.isEmpty());
}

TEST(PrintingEnviaTrabalhos, NoJobsIsSuccess) {
    // With no jobs the result is success; the spooler's refusal is never reached.
    FakeSpooler spooler(1);
    const auto outcome = zalt::enviaTrabalhos(spooler, {});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.printed, 0);
    EXPECT_TRUE(spooler.offered.empty());
}
