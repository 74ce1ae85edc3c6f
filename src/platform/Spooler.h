#pragma once
// Raw print spooler: takes complete raw jobs (ESC/P text already encoded in Windows-1252)
// and hands them to a destination untouched. Every job reports whether it was printed.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace zalt {

struct PrintJob {
    QString documentName; // empty: the job carries no document name
    QByteArray bytes;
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

// Where raw jobs go: a setting of the installation.
struct PrintDestination {
    enum class Kind { CupsDefault, CupsQueue, Folder };
    Kind kind = Kind::Folder;
    QString queue;  // CupsQueue: the CUPS queue name
    QString folder; // Folder: where one file per job is written
};

// CUPS: the default destination, or a named queue; jobs are sent raw (CUPS_FORMAT_RAW).
class CupsSpooler : public Spooler {
public:
    explicit CupsSpooler(QString queue = {}); // empty: the CUPS default destination
    SpoolResult print(const PrintJob& job) override;

private:
    QString queue_;
};

// A folder that receives one file per job: "<sequence>-<document name>.prn", the sequence
// continuing after the highest one already in the folder.
//
// The folder is listed once, at the first job; from then on the spooler keeps the next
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
