#include "store/CommitWatch.h"

#include "store/Database.h"

#include <sqlite3.h>

namespace zalt::backend {

namespace {

constexpr int kIndexPageBytes = 32768;           // the size SQLite maps the WAL index in
constexpr std::uint32_t kIndexVersion = 3007000; // the header's first field, the layout above
constexpr std::size_t kInitWord = 3;             // the "initialised" flag is the first byte of this word

bool journalIsWal(Connection& c) {
    auto st = c.prepare("PRAGMA journal_mode");
    return st.step() && st.text(0) == "wal";
}

} // namespace

std::unique_ptr<CommitWatch> CommitWatch::attach(Connection& c) {
    if (!journalIsWal(c)) return nullptr;
    // The connection opens and maps the WAL index on its first read transaction.
    {
        Transaction tx(c, Transaction::Kind::Read);
        c.prepare("SELECT count(*) FROM sqlite_schema").execute();
        tx.commit();
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return nullptr;
    const sqlite3_io_methods& io = *file->pMethods;
    if (io.iVersion < 2 || !io.xShmMap) return nullptr;
    void volatile* region = nullptr;
    // Region 0 as it is already mapped (not extended): it stays mapped until the connection closes.
    if (io.xShmMap(file, 0, kIndexPageBytes, 0, &region) != SQLITE_OK || !region) return nullptr;

    std::unique_ptr<CommitWatch> watch(new CommitWatch(static_cast<const volatile std::uint32_t*>(region)));
    const CommitMark header = watch->mark();
    const auto initialised = reinterpret_cast<const unsigned char*>(&header[kInitWord])[0];
    if (header[0] != kIndexVersion || initialised != 1) return nullptr;
    return watch;
}

CommitMark CommitWatch::mark() const {
    // Word by word, as a writer may be publishing meanwhile. A mark taken while a commit is being
    // published equals the one before (the commit, not returned yet, shows at the next mark) or
    // differs from it, and then the writer has written the other copy in full, which the snapshot
    // begun next reads. Acquire: the reads that follow (the reply's snapshot) are not done before.
    CommitMark m;
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = __atomic_load_n(&header_[i], __ATOMIC_ACQUIRE);
    return m;
}

} // namespace zalt::backend
