#pragma once
// What a database path holds, found out before anything writes to it. The server opens only its own
// database, at a schema it knows: another program's SQLite file, a file of another kind, a damaged
// database or one a newer server upgraded is left exactly as it was (same bytes, same journal mode,
// no "-wal" or "-shm" beside it), and so is a database that cannot be written.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zalt::backend {

class ScratchFile;

enum class DatabaseFile {
    Missing, // no file at the path
    Empty,   // a file of 0 bytes, or a SQLite database without any table, view or index
    Ours,    // this server's database: it holds the record of the migrations applied to it
};

// What SQLite keeps beside a database, named by what follows the database's name: the write-ahead
// log, its shared-memory index, the rollback journal.
inline constexpr std::string_view kWal = "-wal", kShm = "-shm", kJournal = "-journal";
inline constexpr std::string_view kSideFiles[] = {kWal, kShm, kJournal};
// A database ("": its own name) and its side files.
inline constexpr std::string_view kDatabaseFiles[] = {"", kWal, kShm, kJournal};

// The file `suffix` of the database at `db` (one of the above).
std::filesystem::path besideDatabase(const std::filesystem::path& db, std::string_view suffix);

// Reads the file at `path` without changing it. Throws StoreError, naming the path and what was
// found, when it is not one of the above: not a regular file, not a SQLite database, another
// program's database, one SQLite cannot read (damaged or cut short), or ours at a schema version
// above the last migration of this build (upgraded by a newer server). `scratch` as below.
DatabaseFile inspectDatabaseFile(const std::filesystem::path& path, const std::filesystem::path& scratch = {});

// The highest schema version recorded in this server's database at `path` (which inspectDatabaseFile
// found Ours). Throws StoreError naming the path.
int recordedSchemaVersion(const std::filesystem::path& path);

// Who else may use a database while this process reads it.
enum class ReadAccess {
    Shared,   // a server may write it meanwhile: SQLite's locks are taken and honoured
    HeldAlone // this process holds it alone (store/SoleAccess), and its locks would keep SQLite here
              // waiting: read without locks, the commits of a "-wal" through a private copy
};

// A connection that only reads the database file at `path`, as inspectDatabaseFile reads it, with
// every commit it holds: it never creates the file nor anything beside it. A "-wal" with its "-shm"
// (a server runs on it, or was killed) is read through, the "-shm" only read; a "-wal" that holds
// commits without its "-shm" (SQLite would make one beside it), or any "-wal" with commits when the
// database is HeldAlone, is read from a private copy of the file and its "-wal", made in `scratch`
// (the system's temporary folder when empty) and removed when the connection goes; without either
// (closed cleanly, or an empty "-wal"), the file alone, immutable in WAL mode or when HeldAlone. What
// SQLite cannot open or read throws StoreError naming the path.
class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const std::filesystem::path& path, const std::filesystem::path& scratch = {},
                              ReadAccess access = ReadAccess::Shared);
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // The first column of every row of `sql`, as text.
    std::vector<std::string> column(const char* sql);
    // Each row of `sql`, read by `visit` with sqlite3_column_*().
    void forEachRow(const char* sql, const std::function<void(sqlite3_stmt*)>& visit);
    // The database file at `path` read as `schema` beside this one, immutable: a closed file that
    // nothing writes meanwhile (a scratch file of this process).
    void attachUnchanging(const std::filesystem::path& path, const std::string& schema);
    sqlite3* handle() const { return db_; }
    // From now on, a statement running when `stop` becomes true ends with SQLITE_INTERRUPT.
    void stopWhen(const std::atomic<bool>& stop);

private:
    [[noreturn]] void fail() const;

    std::filesystem::path path_;
    std::unique_ptr<ScratchFile> privateCopy_; // closed after the connection
    sqlite3* db_ = nullptr;
};

// Throws StoreError, naming the path and the system's reason, when the server could not write the
// database at `path`: the file, its "-wal" and "-shm" when present, and the folder they live in (or,
// when the file is missing, the folder that would receive it or its nearest ancestor that exists).
void requireWritableDatabase(const std::filesystem::path& path);

} // namespace zalt::backend
