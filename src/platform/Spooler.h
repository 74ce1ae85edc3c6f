#pragma once
// The print spooler: takes complete print jobs, raw jobs of the dot-matrix printers and the
// PDF documents of the page printer alike, and hands them to a destination untouched. Every job
// reports whether it was printed: printed means that all its bytes reached the destination.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace zalt {

enum class JobFormat {
    Raw, // the printer's own codes: ESC/P text already encoded in Windows-1252
    Pdf, // a document of the page printer
};

// The paper a page document is drawn on, and the paper the printer is asked for.
enum class Paper {
    A4,          // portrait, 210 x 297 mm
    A5Landscape, // A5 (148 x 210 mm) turned: 210 mm wide, 148 mm high, the top half of an A4 sheet
};

struct PrintJob {
    PrintJob() = default;
    PrintJob(QString name, QByteArray data, JobFormat jobFormat = JobFormat::Raw, QDateTime drawnAt = {},
             Paper pagePaper = Paper::A4)
        : documentName(std::move(name)), bytes(std::move(data)), format(jobFormat),
          created(std::move(drawnAt)), paper(pagePaper) {}

    QString documentName; // empty: the job carries no document name
    QByteArray bytes;
    JobFormat format = JobFormat::Raw;
    QDateTime created; // Pdf: when the document was drawn; a print folder names its file after it
    Paper paper = Paper::A4; // Pdf: the paper its pages are drawn on
};

struct SpoolResult {
    bool ok = false;
    QString error; // why the job could not be printed (Portuguese, shown to the user)
};

class Spooler {
public:
    virtual ~Spooler() = default;
    virtual SpoolResult print(const PrintJob& job) = 0;
};

// Where print jobs go: a setting of the installation.
struct PrintDestination {
    enum class Kind { CupsDefault, CupsQueue, Folder };
    Kind kind = Kind::Folder;
    QString queue;  // CupsQueue: the CUPS queue name
    QString folder; // Folder: where one file per job is written
};

// CUPS: the default destination, or a named queue, never another one. Raw jobs are sent as they are
// (CUPS_FORMAT_RAW); PDF jobs as application/pdf, asking for the job's paper (A4, A5). A job is
// printed once the CUPS server has accepted it on that queue (a job held by a paused queue
// included).
class CupsSpooler : public Spooler {
public:
    explicit CupsSpooler(QString queue = {}); // empty: the CUPS default destination
    SpoolResult print(const PrintJob& job) override;

private:
    QString queue_;
};

// A folder that receives one file per job. Its bytes are written to a hidden temporary file,
// synced, and only then given their name, never over a file already there: a job that could
// not be written whole leaves nothing under a job's name.
//
// A raw job is named "<sequence>-<document name>.prn", the sequence continuing after the
// highest one already in the folder; a PDF job "<date>-<time>-<document name>.pdf", from when
// it was drawn (" (2)", " (3)", ... before ".pdf" when that name is taken).
//
// The folder is listed once, at the first raw job; from then on the spooler keeps the next
// number. Writers of the same folder (another copy of the program) share the last number
// given in the hidden file ".sequencia", read and written under a lock on it, so no number
// is given twice; a name already taken (a file put there otherwise) moves on to the next.
class FolderSpooler : public Spooler {
public:
    explicit FolderSpooler(QString folder);
    SpoolResult print(const PrintJob& job) override;
    QString folder() const { return folder_; }

private:
    QString folder_;
    int next_ = 0; // the next number to give; 0 until the folder has been listed
};

// Keeps every job in memory; can be told to refuse jobs (tests).
class MemorySpooler : public Spooler {
public:
    SpoolResult print(const PrintJob& job) override;
    // Refuse the job with this 1-based number (counting every job offered), or 0 for none.
    void failJobNumber(int n) { failJob_ = n; }
    void failAll(bool fail) { failAll_ = fail; }
    const std::vector<PrintJob>& jobs() const { return jobs_; }
    int offered() const { return offered_; }
    void clear() { jobs_.clear(); offered_ = 0; }

private:
    std::vector<PrintJob> jobs_;
    int offered_ = 0;
    int failJob_ = 0;
    bool failAll_ = false;
};

std::unique_ptr<Spooler> makeSpooler(const PrintDestination& destination);

} // namespace zalt
