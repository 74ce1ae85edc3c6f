#include "store/DatabaseBackup.h"

#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/Migrations.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <unistd.h>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDailyPrefix = "zalt-";
constexpr std::string_view kBeforeUpgradePrefix = "zalt-antes-da-atualizacao-";
constexpr std::string_view kSuffix = ".db";
// AAAAMMDD-HHMMSS
constexpr std::size_t kStampSize = 15;

std::string systemReason(int error) {
    return std::strerror(error);
}

// SQLite's text of a failure, with the system's reason when there is one ("database or disk is full"
// alone does not say whether the disk was full or a file grew past its limit).
std::string sqliteReason(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    if (const int error = sqlite3_system_errno(db); error != 0) text += " (" + systemReason(error) + ")";
    return text;
}

// zalt-AAAAMMDD-HHMMSS.db: what the daily copies are named, and all that their pruning removes.
bool isDailyCopyName(const std::string& name) {
    if (name.size() != kDailyPrefix.size() + kStampSize + kSuffix.size() || !name.starts_with(kDailyPrefix) ||
        !name.ends_with(kSuffix))
        return false;
    const std::string_view stamp = std::string_view(name).substr(kDailyPrefix.size(), kStampSize);
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != '-' : stamp[i] < '0' || stamp[i] > '9') return false;
    return true;
}

// What to do about a live database the copy cannot find.
constexpr char kCheckDb[] = " Confira o --db: o mesmo caminho com que o servidor é iniciado.";

// The live database as the server finds it at start, or a refusal naming it.
void requireOurDatabase(const fs::path& live) {
    switch (inspectDatabaseFile(live)) {
    case DatabaseFile::Missing:
        throw StoreError("o banco de dados " + live.string() + " não existe." + kCheckDb);
    case DatabaseFile::Empty:
        throw StoreError("o banco de dados " + live.string() + " está vazio." + kCheckDb);
    case DatabaseFile::Ours:
        return;
    }
}

// The copy while it is written and checked: a new empty file of the folder (VACUUM INTO writes into
// an empty file), removed unless it is given its name.
class PartialCopy {
public:
    explicit PartialCopy(const fs::path& folder) : folder_(folder) {
        std::string name = (folder / "zalt-incompleta-XXXXXX").string();
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            throw StoreError("não foi possível criar a cópia na pasta " + folder.string() + ": " +
                             systemReason(error) +
                             (error == ENOENT ? ". Crie-a antes, do usuário do servidor (install -d -o "
                                                "zalt-server -g zalt-server -m 700 PASTA)."
                                              : ""));
        }
        path_ = name;
    }
    ~PartialCopy() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    const fs::path& path() const { return path_; }

    // On the disk first (VACUUM INTO does not sync what it writes), then under `name`, which must not
    // be taken, and that name on the disk too.
    void giveName(const fs::path& name) {
        if (::fsync(fd_) != 0) failInFolder("não foi possível gravar a cópia", errno);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(name, ec)))
            throw StoreError("a cópia " + name.string() + " já existe na pasta " + folder_.string() +
                             ": nenhuma cópia foi substituída");
        if (::rename(path_.c_str(), name.c_str()) != 0)
            failInFolder("não foi possível dar à cópia o nome " + name.filename().string(), errno);
        path_.clear();
        const int folderFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = folderFd < 0 || ::fsync(folderFd) != 0 ? errno : 0;
        if (folderFd >= 0) ::close(folderFd);
        if (error != 0)
            failInFolder("não foi possível gravar no disco o nome da cópia " + name.filename().string(),
                         error);
    }

private:
    [[noreturn]] void failInFolder(const std::string& what, int error) const {
        throw StoreError(what + " na pasta " + folder_.string() + ": " + systemReason(error));
    }

    fs::path folder_;
    fs::path path_;
    int fd_ = -1;
};

// VACUUM INTO: one read transaction of the live database (its "-wal" included), written as a closed,
// compacted database.
void copyInto(const fs::path& live, const fs::path& folder, const fs::path& copy) {
    ReadOnlyDatabase db(live);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), "VACUUM INTO ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    const std::string reason = sqliteReason(db.handle());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw StoreError("não foi possível copiar o banco de dados " + live.string() + " para a pasta " +
                         folder.string() + ": " + reason);
}

// The tables of this server's schema at `version`, from its migrations run on a database in memory.
std::vector<std::string> tablesAtVersion(int version) {
    Connection schema(":memory:");
    migrate(
        schema, [](std::string_view) {}, version);
    std::vector<std::string> tables;
    auto st = schema.prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
    while (st.step())
        tables.push_back(st.text(0));
    return tables;
}

// The copy is whole (integrity_check), this server's database, and holds every table of its schema
// version; its version.
int checkCopy(const fs::path& copy, const fs::path& live, const fs::path& folder) {
    const std::string failed =
        "a cópia de " + live.string() + " feita na pasta " + folder.string() + " não passou na verificação: ";
    try {
        if (inspectDatabaseFile(copy) != DatabaseFile::Ours) throw StoreError("está vazia");
        ReadOnlyDatabase db(copy);
        const std::vector<std::string> integrity = db.column("PRAGMA integrity_check");
        if (integrity != std::vector<std::string>{"ok"})
            throw StoreError("PRAGMA integrity_check: " + (integrity.empty() ? "" : integrity.front()));
        const int version = std::atoi(db.column("SELECT MAX(version) FROM schema_version").front().c_str());
        const std::vector<std::string> tables =
            db.column("SELECT name FROM sqlite_schema WHERE type = 'table'");
        for (const std::string& needed : tablesAtVersion(version))
            if (std::find(tables.begin(), tables.end(), needed) == tables.end())
                throw StoreError("falta a tabela " + needed + " (esquema na versão " +
                                 std::to_string(version) + ")");
        return version;
    } catch (const StoreError& e) {
        throw StoreError(failed + e.what());
    }
}

// Whether the server would open the file at `path` as its own database.
bool isOurDatabase(const fs::path& path) {
    try {
        return inspectDatabaseFile(path) == DatabaseFile::Ours;
    } catch (const StoreError&) {
        return false;
    }
}

// Removes every daily copy of the folder that has `keep` newer daily copies of this server's own; the
// others (the newest ones, and those newer than enough good ones) stay. What could not be removed is
// said in `failure`.
void pruneDailyCopies(const fs::path& folder, std::size_t keep, BackupResult& result) {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (isDailyCopyName(entry.path().filename().string())) copies.push_back(entry.path());
    if (ec) {
        result.pruneFailure = "a pasta " + folder.string() + " não pôde ser lida: " + ec.message();
        return;
    }
    std::sort(copies.begin(), copies.end(), std::greater<>());
    std::size_t good = 0;
    for (const fs::path& copy : copies) {
        if (good < keep) {
            good += isOurDatabase(copy) ? 1 : 0;
        } else if (fs::remove(copy, ec) || !ec) {
            result.removed.push_back(copy);
        } else {
            result.pruneFailure =
                "não foi possível remover a cópia antiga " + copy.string() + ": " + ec.message();
            return;
        }
    }
}

} // namespace

std::string backupName(BackupKind kind, std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[kStampSize + 1];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(kind == BackupKind::Daily ? kDailyPrefix : kBeforeUpgradePrefix) + stamp +
           std::string(kSuffix);
}

BackupResult backUpDatabase(const fs::path& live, const fs::path& folder, BackupKind kind, std::size_t keep,
                            std::chrono::system_clock::time_point when) {
    requireOurDatabase(live);
    const fs::path target = fs::absolute(folder);
    BackupResult result;
    {
        PartialCopy partial(target);
        copyInto(live, target, partial.path());
        result.schemaVersion = checkCopy(partial.path(), live, target);
        result.copy = target / backupName(kind, when);
        partial.giveName(result.copy);
    }
    if (kind == BackupKind::Daily) pruneDailyCopies(target, keep, result);
    return result;
}

} // namespace zalt::backend
