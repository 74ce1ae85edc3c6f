#pragma once
// SQLite access: one connection per thread, WAL, busy timeout, foreign keys, cached prepared
// statements, RAII transactions. Every value reaches SQL as a bound parameter; the SQL texts of
// the server live in the store/ units only.

#include "store/CommitWatch.h"
#include "store/Migrations.h"
#include "store/WriterQueue.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zalt::backend {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Connection;

// A prepared statement borrowed from the connection's cache; reset and unbound when it goes out of
// scope. Parameters are numbered from 1, result columns from 0.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullopt_t);
    template <class T> Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }
    // Binds the arguments to parameters 1, 2, ... in order.
    template <class... Args> Statement& bindAll(const Args&... args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool step();    // true while a row is available
    void execute(); // runs a statement that gives no rows

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::string_view textView(int column) const; // valid until the next step()
    std::optional<std::int64_t> optionalInteger(int column) const;

private:
    friend class Connection;
    Statement(Connection& owner, sqlite3_stmt* stmt, bool* inUse);

    Connection* owner_;
    sqlite3_stmt* stmt_;
    bool* inUse_; // the cache entry's flag; null for a statement prepared for one use
};

class Connection {
public:
    explicit Connection(const std::filesystem::path& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A statement from the cache (prepared once per connection). If the same SQL is already in use
    // on this connection (a nested query), a fresh statement is prepared for the inner use.
    Statement prepare(std::string_view sql);
    // Runs SQL without parameters: schema and pragmas only.
    void executeScript(std::string_view sql);

    std::int64_t lastInsertId() const;
    int changes() const;
    bool inTransaction() const;

    // Whether a commit has reached the database since the previous call, made by this connection or
    // any other, in this process or another; true on the first call. Outside a transaction only (what
    // the caller reads next must be a snapshot begun after the answer). With a watch of the database's
    // WAL index it compares marks; without one it begins a read transaction, which is when SQLite
    // notices what the others committed. One connection asks always with a watch or always without.
    bool sawCommitsSinceLastAsked(const CommitWatch* watch = nullptr);

    [[noreturn]] void fail(std::string_view what) const;
    sqlite3* handle() const { return db_; }

private:
    friend class Statement;
    struct CachedStatement {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void release(sqlite3_stmt* stmt, bool* inUse);

    sqlite3* db_ = nullptr;
    // As seen by the previous sawCommitsSinceLastAsked(), with a watch and without.
    std::optional<CommitMark> lastMark_;
    std::optional<unsigned> dataVersion_;
    // Node-based: the address of an entry's flag stays valid while statements are borrowed.
    std::unordered_map<std::string, CachedStatement, SqlHash, std::equal_to<>> cache_;
};

// BEGIN IMMEDIATE (Write: takes the write lock at once, so two writers never deadlock on an
// upgrade) or BEGIN (Read: one consistent snapshot for several queries). Rolled back unless
// commit() is called.
class Transaction {
public:
    enum class Kind { Read, Write };
    explicit Transaction(Connection& c, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    Connection& connection() { return c_; }

private:
    Connection& c_;
    bool open_ = true;
};

// The database: its path and the connections of the threads that use it. Opening a Store creates
// the file when missing and brings the schema to the newest version; what a migration reports goes
// to `log` (standard error when empty).
class Store {
public:
    explicit Store(std::filesystem::path path, const MigrationLog& log = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The calling thread's connection: on its first use, one opened ahead, or a new one. Every
    // connection is closed when the Store goes; no thread may use it afterwards.
    Connection& connection();
    // Opens the connections of `threads` threads now, for their first use to take: a thread then
    // never fails for a file descriptor the process could not get later. Throws StoreError.
    void openConnectionsAhead(std::size_t threads);
    const std::filesystem::path& path() const { return path_; }

    // Runs f(Connection&) inside a transaction and commits when it returns normally (an exception
    // undoes what f wrote and reaches the caller). Writes queue in arrival order and are committed
    // by one writer at a time, possibly together with the writes queued beside them (WriterQueue):
    // f gets the store's write connection, not the calling thread's. Readers run side by side.
    template <class F> auto write(F&& f) { return inTransaction(Transaction::Kind::Write, std::forward<F>(f)); }
    template <class F> auto read(F&& f) { return inTransaction(Transaction::Kind::Read, std::forward<F>(f)); }

    // Counts the commits to the database seen so far, whoever made them: this server's writes, another
    // connection, another process. A call made after a commit has returned gives a value that no call
    // made before that commit began gave, so what a read computes after taking the value is current
    // while a later call still gives the same value. Each thread compares the WAL index's header with
    // the one it saw last (CommitWatch: a read of shared memory, no lock, no transaction; on a file
    // without one, a read transaction of its own connection): a thread that sees a commit counts one
    // more, so one commit may count once per thread that sees it. Not inside a transaction of the
    // calling thread.
    std::uint64_t changeGeneration();
    // Whether changeGeneration() reads the WAL index (else a read transaction per call).
    bool watchesTheWalIndex() const { return watch_ != nullptr; }

private:
    template <class F> auto inTransaction(Transaction::Kind kind, F&& f) {
        Connection& c = connection();
        using Result = decltype(f(c));
        // Inside a write, a write would wait for its own batch and a read would not see what the
        // batch wrote: both refused at once.
        if (writingIn == this) throw StoreError("transação aninhada");
        if (kind == Transaction::Kind::Write) {
            // A write inside a read would not be seen by it: refused too.
            if (c.inTransaction()) throw StoreError("transação aninhada");
            if constexpr (std::is_void_v<Result>) {
                writers_.run(*writer_, [&](Connection& wc) { WritingScope in(this); f(wc); });
                return;
            } else {
                std::optional<Result> result;
                writers_.run(*writer_, [&](Connection& wc) { WritingScope in(this); result.emplace(f(wc)); });
                return Result(std::move(*result));
            }
        }
        Transaction tx(c, kind);
        if constexpr (std::is_void_v<Result>) {
            f(c);
            tx.commit();
        } else {
            auto result = f(c);
            tx.commit();
            return result;
        }
    }

    // The store whose write the calling thread is running (the leader of a batch runs the writes of
    // the others too).
    static thread_local const Store* writingIn;
    struct WritingScope {
        explicit WritingScope(const Store* s) : previous(std::exchange(writingIn, s)) {}
        ~WritingScope() { writingIn = previous; }
        const Store* previous;
    };

    std::filesystem::path path_;
    std::uint64_t id_;
    // Every write runs on this one connection, used by one batch leader at a time: no other
    // connection writes, so its page cache stays valid from one write to the next (a thread's own
    // connection would find its cache outdated by the writes of the others and read it all again).
    std::unique_ptr<Connection> writer_;
    // The WAL index as mapped by writer_, which outlives it; null when the file has none.
    std::unique_ptr<CommitWatch> watch_;
    WriterQueue writers_;
    std::atomic<std::uint64_t> changes_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<Connection>> ahead_; // opened, no thread's yet
};

} // namespace zalt::backend
