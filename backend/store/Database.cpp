#include "store/Database.h"

#include "store/Migrations.h"

#include <sqlite3.h>

#include <cstring>

namespace zalt::backend {

// ---- Statement -------------------------------------------------------------------------------

Statement::Statement(Connection& owner, sqlite3_stmt* stmt, bool* inUse)
    : owner_(&owner), stmt_(stmt), inUse_(inUse) {}

Statement::Statement(Statement&& other) noexcept
    : owner_(other.owner_), stmt_(other.stmt_), inUse_(other.inUse_) {
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (stmt_) owner_->release(stmt_, inUse_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) owner_->fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        owner_->fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) owner_->fail("bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    owner_->fail("step");
}

void Statement::execute() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view Statement::textView(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string Statement::text(int column) const {
    return std::string(textView(column));
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const {
    if (isNull(column)) return std::nullopt;
    return integer(column);
}

// ---- Connection ------------------------------------------------------------------------------

namespace {

// SQLite's text of a failure, with the system's reason when a file could not be opened: "unable to
// open database file" alone would not tell a missing folder from a process out of descriptors.
std::string failureText(sqlite3* db, int rc, std::string text) {
    if ((rc & 0xff) != SQLITE_CANTOPEN || !db) return text;
    if (const int error = sqlite3_system_errno(db); error != 0)
        text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

} // namespace

Connection::Connection(const std::filesystem::path& path) {
    // SQLite's memory statistics take one process-wide mutex on every allocation: with a connection
    // per thread that mutex is the busiest lock of the server. Turned off before SQLite starts (a
    // later call is refused by SQLite and changes nothing).
    static const bool noMemoryStatistics = [] {
        return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    }();
    (void)noMemoryStatistics;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
        const std::string msg = failureText(db_, rc, db_ ? sqlite3_errmsg(db_) : "sem memória");
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("não foi possível abrir o banco de dados " + path.string() + ": " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    // busy_timeout first: switching to WAL needs a lock that another connection may hold.
    // synchronous=FULL: a committed nota fiscal survives a power failure, not only a killed process.
    executeScript("PRAGMA busy_timeout = 10000;"
                  "PRAGMA journal_mode = WAL;"
                  "PRAGMA synchronous = FULL;"
                  "PRAGMA foreign_keys = ON;");
}

Connection::~Connection() {
    for (auto& [sql, cached] : cache_)
        sqlite3_finalize(cached.stmt);
    sqlite3_close(db_);
}

void Connection::fail(std::string_view what) const {
    throw StoreError(std::string("SQLite (") + std::string(what) + "): " + sqlite3_errmsg(db_));
}

Statement Connection::prepare(std::string_view sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end() && !it->second.inUse) {
        it->second.inUse = true;
        return Statement(*this, it->second.stmt, &it->second.inUse);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
        fail("prepare");
    if (it != cache_.end()) return Statement(*this, stmt, nullptr); // nested use of the same SQL
    auto [pos, inserted] = cache_.emplace(std::string(sql), CachedStatement{stmt, true});
    return Statement(*this, stmt, &pos->second.inUse);
}

void Connection::release(sqlite3_stmt* stmt, bool* inUse) {
    if (!inUse) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    *inUse = false;
}

void Connection::executeScript(std::string_view sql) {
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const std::string msg = failureText(db_, rc, err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw StoreError("SQLite (script): " + msg);
    }
}

std::int64_t Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}
int Connection::changes() const {
    return sqlite3_changes(db_);
}
bool Connection::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

bool Connection::sawCommitsSinceLastAsked(const CommitWatch* watch) {
    if (inTransaction()) throw StoreError("versão dos dados lida dentro de uma transação");
    if (watch) {
        const CommitMark mark = watch->mark();
        const bool changed = lastMark_ != mark;
        lastMark_ = mark;
        return changed;
    }
    // The pragma's read transaction brings the connection up to date with the commits of the others;
    // the pager's counter then tells them apart from before, and counts this connection's own commits
    // too, which the pragma's value leaves out.
    prepare("PRAGMA data_version").execute();
    unsigned version = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) fail("data_version");
    const bool changed = dataVersion_ != version;
    dataVersion_ = version;
    return changed;
}

// ---- Transaction -----------------------------------------------------------------------------

Transaction::Transaction(Connection& c, Kind kind) : c_(c) {
    if (c.inTransaction()) throw StoreError("transação aninhada");
    c.prepare(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN").execute();
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        c_.prepare("ROLLBACK").execute();
    } catch (...) {
        // The connection may already have rolled back by itself (e.g. after an I/O error).
    }
}

void Transaction::commit() {
    c_.prepare("COMMIT").execute();
    open_ = false;
}

// ---- Store -----------------------------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> nextStoreId{1};
}

Store::Store(std::filesystem::path path, const MigrationLog& log)
    : path_(std::move(path)), id_(nextStoreId++) {
    migrate(connection(), log);
    writer_ = std::make_unique<Connection>(path_);
    watch_ = CommitWatch::attach(*writer_);
}

thread_local const Store* Store::writingIn = nullptr;

Store::~Store() = default;

std::uint64_t Store::changeGeneration() {
    if (connection().sawCommitsSinceLastAsked(watch_.get())) changes_.fetch_add(1);
    return changes_.load();
}

Connection& Store::connection() {
    // Keyed by a never-reused id, so a thread that outlives one Store never picks up a stale entry.
    thread_local std::unordered_map<std::uint64_t, Connection*> mine;
    if (auto it = mine.find(id_); it != mine.end()) return *it->second;
    std::unique_ptr<Connection> conn;
    {
        std::lock_guard lock(mutex_);
        if (!ahead_.empty()) {
            conn = std::move(ahead_.back());
            ahead_.pop_back();
        }
    }
    if (!conn) conn = std::make_unique<Connection>(path_);
    Connection* raw = conn.get();
    {
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(conn));
    }
    mine.emplace(id_, raw);
    return *raw;
}

void Store::openConnectionsAhead(std::size_t threads) {
    std::vector<std::unique_ptr<Connection>> opened;
    for (std::size_t i = 0; i < threads; ++i)
        opened.push_back(std::make_unique<Connection>(path_));
    std::lock_guard lock(mutex_);
    for (auto& c : opened)
        ahead_.push_back(std::move(c));
}

} // namespace zalt::backend
