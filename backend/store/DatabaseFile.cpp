#include "store/DatabaseFile.h"

#include "store/Database.h"
#include "store/FileOwner.h"
#include "store/Migrations.h"
#include "store/ScratchFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

// Every SQLite database begins with these 16 bytes; bytes 18 and 19 of its 100-byte header are 2
// when it is in WAL mode.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
constexpr std::size_t kHeaderSize = 100;
// How long a read waits for a lock, and in what steps when it can be stopped.
constexpr int kBusyWaitMs = 10000;
constexpr int kBusyStepMs = 10;
// Tables named in the message about another program's database; the rest are counted.
constexpr std::size_t kTablesNamed = 10;

[[noreturn]] void unreadable(const fs::path& path, std::string_view reason) {
    throw StoreError("não foi possível ler o banco de dados " + path.string() + ": " + std::string(reason));
}

[[noreturn]] void notOurs(const fs::path& path, std::string_view found) {
    throw StoreError("o arquivo " + path.string() + " não é um banco do zalt-server: " + std::string(found));
}

// The file's first bytes, up to the size of a SQLite header.
std::string headerOf(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        unreadable(path, std::strerror(error) + permissionNote(path, error));
    }
    std::string bytes(kHeaderSize, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    const int error = errno;
    ::close(fd);
    if (n < 0) unreadable(path, std::strerror(error));
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::string uriOf(const fs::path& path) {
    std::string uri = "file:";
    for (const char ch : fs::absolute(path).string()) {
        if (ch == '%' || ch == '?' || ch == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(ch));
            uri += escaped;
        } else {
            uri += ch;
        }
    }
    return uri;
}

// How a database is read without writing anything beside it, by the files SQLite finds there.
enum class ReadThrough {
    File,       // nothing outside the file to read: immutable in WAL mode (SQLite would make a "-wal"
                // and "-shm" even to read it), else read-only
    WalAndShm,  // a server runs on it, or was killed: its latest commits may be in the "-wal", read
                // with the "-shm" only read (with no other connection on it, SQLite rebuilds the WAL's
                // index in memory instead)
    PrivateCopy // commits in a "-wal" without its "-shm" (a crash's leftover, a "-shm" removed by
                // hand): SQLite would make a "-shm" beside it to read them, so they are read from a
                // private copy of the file and its "-wal"
};

ReadThrough readThrough(const fs::path& path, ReadAccess access) {
    std::error_code ec;
    const fs::path wal = besideDatabase(path, kWal);
    if (!fs::exists(wal, ec)) return ReadThrough::File;
    const auto walSize = fs::file_size(wal, ec);
    const bool walEmpty = !ec && walSize == 0;
    // Held alone, no other process has the "-shm" open: the one there is a dead process's.
    if (access == ReadAccess::HeldAlone) return walEmpty ? ReadThrough::File : ReadThrough::PrivateCopy;
    if (fs::exists(besideDatabase(path, kShm), ec)) return ReadThrough::WalAndShm;
    return walEmpty ? ReadThrough::File : ReadThrough::PrivateCopy;
}

bool holds(const std::vector<std::string>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The server's record of migrations: schema_version, with our first migration as version 1.
bool holdsOurMigrations(ReadOnlyDatabase& db, const std::vector<std::string>& tables) {
    if (!holds(tables, "schema_version")) return false;
    const auto columns = db.column("SELECT name FROM pragma_table_info('schema_version')");
    if (!holds(columns, "version") || !holds(columns, "name")) return false;
    const auto first = db.column("SELECT name FROM schema_version WHERE version = 1");
    return first.size() == 1 && first.front() == migrations().front().name;
}

// A database upgraded by a newer server holds migrations this build does not know: served by it,
// the rows it writes would miss what those migrations keep (a key, a check), and the newer server
// would then find them so.
void requireKnownSchema(const fs::path& path, ReadOnlyDatabase& db) {
    const int newestKnown = migrations().back().version;
    const std::string newer = db.column(("SELECT MAX(version) FROM schema_version WHERE version > " +
                                         std::to_string(newestKnown)).c_str())
                                  .front();
    if (newer.empty()) return;
    throw StoreError("o banco de dados " + path.string() +
                     " foi atualizado por uma versão mais nova do zalt-server: está na versão " + newer +
                     " do esquema, e esta conhece até a " + std::to_string(newestKnown) +
                     ".\nSirva-o com a versão que o atualizou ou, para voltar a esta, restaure a cópia de "
                     "segurança feita antes da atualização.");
}

// "tabelas notes, settings", "tabela notes", "nenhuma tabela"; the first kTablesNamed at most.
std::string tableList(const std::vector<std::string>& tables) {
    if (tables.empty()) return "nenhuma tabela";
    std::string text = tables.size() == 1 ? "tabela " : "tabelas ";
    for (std::size_t i = 0; i < tables.size() && i < kTablesNamed; ++i)
        text += (i ? ", " : "") + tables[i];
    if (tables.size() > kTablesNamed) text += " e mais " + std::to_string(tables.size() - kTablesNamed);
    return text;
}

void requireWritable(const fs::path& path, const std::string& what) {
    if (::access(path.c_str(), W_OK) != 0) {
        const int error = errno;
        throw StoreError("não é possível gravar " + what + ": " + std::strerror(error) +
                         permissionNote(path, error));
    }
}

} // namespace

fs::path besideDatabase(const fs::path& db, std::string_view suffix) {
    return fs::path(db.string() + std::string(suffix));
}

ReadOnlyDatabase::ReadOnlyDatabase(const fs::path& path, const fs::path& scratch, ReadAccess access)
    : path_(path) {
    const std::string header = headerOf(path);
    const bool inWalMode = header.size() >= kHeaderSize && (header[18] == 2 || header[19] == 2);
    std::string uri;
    int flags = SQLITE_OPEN_URI;
    switch (readThrough(path, access)) {
    case ReadThrough::File:
        uri = uriOf(path) + (inWalMode || access == ReadAccess::HeldAlone ? "?immutable=1" : "?mode=ro");
        flags |= SQLITE_OPEN_READONLY;
        break;
    case ReadThrough::WalAndShm:
        uri = uriOf(path) + "?mode=ro&readonly_shm=1";
        flags |= SQLITE_OPEN_READONLY;
        break;
    case ReadThrough::PrivateCopy:
        privateCopy_ = std::make_unique<ScratchFile>(scratch.empty() ? fs::temp_directory_path() : scratch,
                                                     "a cópia particular de " + path.string());
        privateCopy_->copyFrom(path, nullptr, {}, false);
        privateCopy_->copyFrom(besideDatabase(path, kWal), nullptr, kWal, false);
        // Its own: SQLite reads the "-wal" into the file and makes its "-shm" there.
        uri = uriOf(privateCopy_->path());
        flags |= SQLITE_OPEN_READWRITE;
        break;
    }
    if (sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "sem memória";
        sqlite3_close(db_);
        db_ = nullptr;
        unreadable(path, reason);
    }
    // A database being written may be locked for a moment (the WAL's recovery after a crash).
    sqlite3_busy_timeout(db_, kBusyWaitMs);
}

ReadOnlyDatabase::~ReadOnlyDatabase() {
    sqlite3_close(db_);
}

void ReadOnlyDatabase::stopWhen(const std::atomic<bool>& stop) {
    void* flag = const_cast<std::atomic<bool>*>(&stop);
    sqlite3_progress_handler(
        db_, 1000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }, flag);
    // The same wait for a lock as before, in steps that look at `stop`.
    sqlite3_busy_handler(
        db_,
        [](void* flag, int tries) {
            if (static_cast<const std::atomic<bool>*>(flag)->load() || tries >= kBusyWaitMs / kBusyStepMs) return 0;
            sqlite3_sleep(kBusyStepMs);
            return 1;
        },
        flag);
}

std::vector<std::string> ReadOnlyDatabase::column(const char* sql) {
    std::vector<std::string> values;
    forEachRow(sql, [&](sqlite3_stmt* st) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        values.emplace_back(text ? text : "");
    });
    return values;
}

void ReadOnlyDatabase::forEachRow(const char* sql, const std::function<void(sqlite3_stmt*)>& visit) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail();
    int rc;
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            visit(st);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) fail();
}

void ReadOnlyDatabase::attachUnchanging(const fs::path& path, const std::string& schema) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "ATTACH ? AS " + schema;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail();
    sqlite3_bind_text(st, 1, (uriOf(path) + "?immutable=1").c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) unreadable(path, sqlite3_errmsg(db_));
}

void ReadOnlyDatabase::fail() const {
    unreadable(path_, db_ ? sqlite3_errmsg(db_) : "sem memória");
}

DatabaseFile inspectDatabaseFile(const fs::path& path, const fs::path& scratch) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) return DatabaseFile::Missing;
        unreadable(path, std::strerror(error) + permissionNote(path.parent_path(), error));
    }
    if (!S_ISREG(st.st_mode)) throw StoreError("o banco de dados " + path.string() + " não é um arquivo");
    if (st.st_size == 0) return DatabaseFile::Empty;

    const std::string header = headerOf(path);
    if (header.size() < kHeaderSize || !header.starts_with(kSqliteMagic))
        notOurs(path, "não é um arquivo SQLite");

    ReadOnlyDatabase db(path, scratch);
    if (db.column("SELECT name FROM sqlite_schema").empty()) return DatabaseFile::Empty;
    const auto tables = db.column(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
        " ORDER BY name");
    if (!holdsOurMigrations(db, tables)) notOurs(path, tableList(tables));
    requireKnownSchema(path, db);
    return DatabaseFile::Ours;
}

int recordedSchemaVersion(const fs::path& path) {
    ReadOnlyDatabase db(path);
    return std::atoi(db.column("SELECT COALESCE(MAX(version), 0) FROM schema_version").front().c_str());
}

void requireWritableDatabase(const fs::path& path) {
    const std::string ofDatabase = "do banco de dados " + path.string();
    std::error_code ignored;
    if (fs::exists(path, ignored)) {
        requireWritable(path, "no banco de dados " + path.string());
        for (const std::string_view suffix : {kWal, kShm}) {
            const fs::path beside = besideDatabase(path, suffix);
            if (fs::exists(beside, ignored))
                requireWritable(beside, "no arquivo " + beside.string() + " " + ofDatabase);
        }
    }
    // SQLite makes the "-wal" and "-shm" in the database's folder; a missing database and its
    // folders are made in the nearest folder that exists.
    fs::path folder = fs::absolute(path).parent_path();
    while (!fs::exists(folder, ignored) && folder.has_relative_path())
        folder = folder.parent_path();
    requireWritable(folder, "na pasta " + folder.string() + " " + ofDatabase);
}

} // namespace zalt::backend
