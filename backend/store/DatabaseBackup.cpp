#include "store/DatabaseBackup.h"

#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/Migrations.h"
#include "store/ScratchFile.h"
#include "store/SoleAccess.h"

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

// SQLite's text of a failure, with the system's reason when there is one ("database or disk is full"
// alone does not say whether the disk was full or a file grew past its limit).
std::string sqliteReason(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    if (const int error = sqlite3_system_errno(db); error != 0) text += " (" + std::string(std::strerror(error)) + ")";
    return text;
}

std::string stampAt(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[kStampSize + 1];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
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

void throwIfStopped(const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw StoreError("interrompida");
}

void tell(const BackupNotice& notice, const std::string& line) {
    if (notice) notice(line);
}

// What stopped runs left in `folder`, removed and said.
void removeWhatStoppedRunsLeft(const fs::path& folder, const BackupNotice& notice) {
    const std::vector<LeftFile> removed = removeLeftScratchFiles(folder);
    if (removed.empty()) return;
    std::string names;
    for (const LeftFile& f : removed)
        names += (names.empty() ? "" : ", ") + f.path.filename().string() + " (" + sizeText(f.size) + ")";
    tell(notice, "removidos da pasta " + folder.string() +
                     " os arquivos temporários que execuções interrompidas deixaram: " + names);
}

// What to do about a live database the copy cannot find.
constexpr char kCheckDb[] = " Confira o --db: o mesmo caminho com que o servidor é iniciado.";

// The live database as the server finds it at start, or a refusal naming it. A private copy, when
// one is needed to read its commits, is made in `scratch`.
void requireOurDatabase(const fs::path& live, const fs::path& scratch) {
    switch (inspectDatabaseFile(live, scratch)) {
    case DatabaseFile::Missing:
        throw StoreError("o banco de dados " + live.string() + " não existe." + kCheckDb);
    case DatabaseFile::Empty:
        throw StoreError("o banco de dados " + live.string() + " está vazio." + kCheckDb);
    case DatabaseFile::Ours:
        return;
    }
}

// A folder that cannot take one more copy: what to free, or what to keep fewer of.
std::string whenFull(BackupKind kind, std::size_t keep) {
    if (kind == BackupKind::BeforeUpgrade) return ". Libere espaço na pasta para mais uma cópia.";
    return ". A pasta precisa de espaço para uma cópia a mais que as " + std::to_string(keep) +
           " mantidas (--copies): libere espaço nela, ou diminua COPIAS (systemctl edit zalt-server-backup).";
}

// VACUUM INTO: one read transaction of the live database (its "-wal" included), written as a closed,
// compacted database.
void copyInto(const fs::path& live, const fs::path& folder, const fs::path& copy, const std::string& full,
              const std::atomic<bool>* stop) {
    ReadOnlyDatabase db(live, folder);
    if (stop) db.stopWhen(*stop);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), "VACUUM INTO ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    const std::string reason = sqliteReason(db.handle());
    // A full disk leaves no system error (a file past its size limit does: EFBIG).
    const int error = sqlite3_system_errno(db.handle());
    const bool diskFull = sqlite3_errcode(db.handle()) == SQLITE_FULL;
    sqlite3_finalize(st);
    throwIfStopped(stop);
    if (rc != SQLITE_DONE)
        throw StoreError("não foi possível copiar o banco de dados " + live.string() + " para a pasta " +
                         folder.string() + ": " + reason +
                         (diskFull && (error == 0 || error == ENOSPC || error == EDQUOT) ? full : ""));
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

// The copy at `copy` is whole (integrity_check), this server's database, and holds every table of its
// schema version; its version. A refusal begins with `failed`, and names the copy `shownAs`.
int checkCopy(const fs::path& copy, const fs::path& shownAs, const std::string& failed,
              const std::atomic<bool>* stop) {
    try {
        if (inspectDatabaseFile(copy) != DatabaseFile::Ours) throw StoreError("está vazia");
        ReadOnlyDatabase db(copy);
        if (stop) db.stopWhen(*stop);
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
        throwIfStopped(stop);
        std::string reason = e.what();
        for (auto at = reason.find(copy.string()); copy != shownAs && at != std::string::npos;
             at = reason.find(copy.string(), at + shownAs.string().size()))
            reason.replace(at, copy.string().size(), shownAs.string());
        throw StoreError(failed + reason);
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

// The regular files of `folder` under a daily copy's name; anything else under such a name (a
// folder, a symbolic link) is no copy: said, left as it is, never counted.
std::vector<fs::path> dailyCopies(const fs::path& folder, const BackupNotice& notice, std::error_code& ec) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!isDailyCopyName(entry.path().filename().string())) continue;
        std::error_code typeError;
        const fs::file_status status = entry.symlink_status(typeError);
        if (fs::is_regular_file(status)) {
            copies.push_back(entry.path());
            continue;
        }
        const char* kind = fs::is_directory(status) ? "uma pasta"
                           : fs::is_symlink(status) ? "um link simbólico"
                                                    : "algo que não é um arquivo comum";
        tell(notice, "AVISO: " + entry.path().string() + " é " + kind +
                         " com o nome de uma cópia diária: fica como está e não conta entre as cópias mantidas");
    }
    return copies;
}

// Removes every daily copy of the folder that has `keep` newer daily copies of this server's own; the
// others (the newest ones, and those newer than enough good ones) stay. Nothing is removed while a
// daily copy is named later than `made` (its name sorts as its time): the newest ones would be those,
// and `made` could go. What could not be removed is said in the result.
void pruneDailyCopies(const fs::path& folder, const fs::path& made, std::size_t keep, BackupResult& result,
                      const BackupNotice& notice) {
    std::error_code ec;
    std::vector<fs::path> copies = dailyCopies(folder, notice, ec);
    if (ec) {
        result.pruneFailure = "a pasta " + folder.string() + " não pôde ser lida: " + ec.message();
        return;
    }
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (const fs::path& copy : copies)
        if (copy.filename() > made.filename()) result.later.push_back(copy);
    if (!result.later.empty()) return;
    std::size_t good = 0;
    for (const fs::path& copy : copies) {
        if (good < keep || copy == made) {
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

// A copy to restore must be a closed database: its commits all in its file.
void requireClosedCopy(const fs::path& copy) {
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec))
        throw StoreError("a cópia " + copy.string() + (fs::exists(copy, ec) ? " não é um arquivo" : " não existe"));
    for (const std::string_view suffix : {kWal, kJournal}) {
        const fs::path file = besideDatabase(copy, suffix);
        const auto size = fs::file_size(file, ec);
        if (!ec && size > 0)
            throw StoreError("a cópia " + copy.string() + " tem ao lado o arquivo " + file.string() + " (" +
                             sizeText(size) +
                             "): parte dela está nele, e só o arquivo da cópia seria restaurado. Faça dela "
                             "uma cópia fechada (zalt-server --db " + copy.string() +
                             " --backup-to PASTA) e restaure essa.");
    }
}

// The database at `live` and what SQLite made beside it, renamed `aside` (with the same suffixes);
// what was set aside.
std::vector<fs::path> setAside(const fs::path& live, const fs::path& aside) {
    std::vector<fs::path> moved;
    std::error_code ec;
    for (const std::string_view suffix : kDatabaseFiles) {
        const fs::path from = besideDatabase(live, suffix), to = besideDatabase(aside, suffix);
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        if (const int error = renameWithoutReplacing(from, to); error != 0) {
            std::string done;
            for (const fs::path& p : moved)
                done += (done.empty() ? "; já postos de lado: " : ", ") + p.string();
            throw StoreError("não foi possível pôr de lado " + from.string() + " como " + to.string() + ": " +
                             std::strerror(error) + done);
        }
        moved.push_back(to);
    }
    return moved;
}

} // namespace

std::string backupName(BackupKind kind, std::chrono::system_clock::time_point when) {
    return std::string(kind == BackupKind::Daily ? kDailyPrefix : kBeforeUpgradePrefix) + stampAt(when) +
           std::string(kSuffix);
}

BackupResult backUpDatabase(const fs::path& live, const fs::path& folder, BackupKind kind, std::size_t keep,
                            const BackupNotice& notice, const std::atomic<bool>* stop,
                            std::chrono::system_clock::time_point when) {
    const fs::path target = fs::absolute(folder);
    removeWhatStoppedRunsLeft(target, notice);
    requireOurDatabase(live, target);
    BackupResult result;
    {
        ScratchFile partial(target, "a cópia",
                            ". Crie-a antes, do usuário do servidor (install -d -o zalt-server -g zalt-server "
                            "-m 700 PASTA).");
        copyInto(live, target, partial.path(), whenFull(kind, keep), stop);
        result.schemaVersion = checkCopy(partial.path(), partial.path(),
                                         "a cópia de " + live.string() + " feita na pasta " + target.string() +
                                             " não passou na verificação: ",
                                         stop);
        result.copy = target / backupName(kind, when);
        partial.giveName(result.copy);
    }
    if (kind == BackupKind::Daily) pruneDailyCopies(target, result.copy, keep, result, notice);
    return result;
}

fs::path setAsideName(const fs::path& live, std::chrono::system_clock::time_point when) {
    // A second restore within the same second: "-2", "-3"... after the stamp, a name whose files are all free.
    const std::string stem = live.stem().string() + "-substituido-" + stampAt(when);
    for (int n = 1;; ++n) {
        const fs::path name = live.parent_path() /
                              (stem + (n == 1 ? "" : "-" + std::to_string(n)) + live.extension().string());
        std::error_code ec;
        if (std::none_of(std::begin(kDatabaseFiles), std::end(kDatabaseFiles), [&](std::string_view suffix) {
                return fs::exists(fs::symlink_status(besideDatabase(name, suffix), ec));
            }))
            return name;
    }
}

RestoreResult restoreDatabase(const fs::path& live, const fs::path& copy, const BackupNotice& notice,
                              const std::atomic<bool>* stop, std::chrono::system_clock::time_point when) {
    const fs::path db = fs::absolute(live);
    const fs::path folder = db.parent_path();
    requireClosedCopy(copy);
    std::error_code ec;
    if (fs::equivalent(copy, db, ec))
        throw StoreError("a cópia " + copy.string() + " é o próprio banco de dados " + db.string());
    const SoleAccess alone(db);
    removeWhatStoppedRunsLeft(folder, notice);

    RestoreResult result;
    ScratchFile placed(folder, "o banco restaurado");
    placed.copyFrom(copy, stop);
    result.schemaVersion =
        checkCopy(placed.path(), copy, "a cópia " + copy.string() + " não passou na verificação: ", stop);
    throwIfStopped(stop);
    result.setAside = setAside(db, setAsideName(db, when));
    try {
        placed.giveName(db);
    } catch (const StoreError& e) {
        std::string aside;
        for (const fs::path& p : result.setAside)
            aside += (aside.empty() ? "" : ", ") + p.string();
        throw StoreError(std::string(e.what()) + (aside.empty() ? "" : "; o banco substituído está em " + aside));
    }
    return result;
}

} // namespace zalt::backend
