#include "store/DatabaseBackup.h"

#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/Migrations.h"
#include "store/ScratchFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDailyPrefix = "zalt-";
constexpr std::string_view kBeforeUpgradePrefix = "zalt-antes-da-atualizacao-";
constexpr std::string_view kSuffix = ".db";
// AAAAMMDD-HHMMSS
constexpr std::size_t kStampSize = 15;
// Names tried for a copy when other runs took them within the same seconds.
constexpr int kNameAttempts = 10;

// SQLite's text of a failure, with the system's reason when there is one ("database or disk is full"
// alone does not say whether the disk was full or a file grew past its limit).
std::string sqliteReason(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    if (const int error = sqlite3_system_errno(db); error != 0) text += " (" + std::string(std::strerror(error)) + ")";
    return text;
}

// The stamp of a copy's name, `prefix`AAAAMMDD-HHMMSS.db, or nothing when `name` is not such a name.
std::optional<std::string_view> stampOf(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kStampSize + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view stamp = name.substr(prefix.size(), kStampSize);
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != '-' : stamp[i] < '0' || stamp[i] > '9') return std::nullopt;
    return stamp;
}

// zalt-AAAAMMDD-HHMMSS.db: what the daily copies are named, and all that their pruning removes.
bool isDailyCopyName(const std::string& name) {
    return stampOf(name, kDailyPrefix).has_value();
}

// "zalt-20991231-023000.db, zalt-20991230-023000.db": the first few names, and how many more.
std::string namesOf(const std::vector<fs::path>& paths) {
    constexpr std::size_t kNamed = 5;
    std::string text;
    for (std::size_t i = 0; i < paths.size() && i < kNamed; ++i)
        text += (i ? ", " : "") + paths[i].filename().string();
    if (paths.size() > kNamed) text += " e mais " + std::to_string(paths.size() - kNamed);
    return text;
}

void tell(const BackupNotice& notice, const std::string& line) {
    if (notice) notice(line);
}

// What stopped runs left in `folder`, removed and said.
void removeWhatStoppedRunsLeft(const fs::path& folder, const BackupNotice& notice) {
    if (const std::string line = removeLeftScratchFilesSaying(folder); !line.empty()) tell(notice, line);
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

// The size of the database at `live` with its "-wal": about what a copy of it needs.
std::uintmax_t databaseSize(const fs::path& live) {
    std::uintmax_t size = 0;
    for (const std::string_view suffix : {std::string_view(), kWal}) {
        std::error_code ec;
        const auto bytes = fs::file_size(besideDatabase(live, suffix), ec);
        size += ec ? 0 : bytes;
    }
    return size;
}

// A folder that cannot take this copy: the room it needs, what to free, and the copies named later
// than `when` that keep the old ones from being removed. Old copies go only after a copy is made, so
// keeping fewer of them frees nothing by itself.
std::string whenFull(const fs::path& live, const fs::path& folder, BackupKind kind, std::size_t keep,
                     std::chrono::system_clock::time_point when) {
    const std::string size = "cerca de " + sizeText(databaseSize(live)) + " (o tamanho do banco)";
    std::string text =
        kind == BackupKind::BeforeUpgrade
            ? ". A pasta precisa de " + size + " livres para esta cópia: libere espaço nela."
            : ". A pasta precisa de espaço para uma cópia a mais que as " + std::to_string(keep) +
                  " mantidas (--copies), " + size +
                  " para esta: libere espaço nela, removendo à mão as cópias mais antigas (as que passam de "
                  "--copies só são removidas depois de uma cópia feita).";
    std::vector<fs::path> later;
    std::error_code ec;
    const std::string made = backupName(BackupKind::Daily, when);
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (isDailyCopyName(entry.path().filename().string()) && entry.path().filename().string() > made &&
            fs::is_regular_file(entry.symlink_status(ec)))
            later.push_back(entry.path());
    if (later.empty()) return text;
    std::sort(later.begin(), later.end(), std::greater<>());
    return text +
           " A remoção das cópias antigas está parada desde que apareceram na pasta cópias com data "
           "posterior a agora: " +
           namesOf(later) + " (veja o relógio do sistema).";
}

// VACUUM INTO: one read transaction of the live database (its "-wal" included), written as a closed,
// compacted database. `whenFull` follows the reason when the folder is full.
void copyInto(const fs::path& live, const fs::path& folder, const fs::path& copy,
              const std::function<std::string()>& whenFull, const std::atomic<bool>* stop) {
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
                         (diskFull && (error == 0 || error == ENOSPC || error == EDQUOT) ? whenFull() : ""));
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

} // namespace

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

namespace {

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

} // namespace

std::string stampAt(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[kStampSize + 1];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

void throwIfStopped(const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw StoreError("interrompida");
}

std::string backupName(BackupKind kind, std::chrono::system_clock::time_point when) {
    return std::string(kind == BackupKind::Daily ? kDailyPrefix : kBeforeUpgradePrefix) + stampAt(when) +
           std::string(kSuffix);
}

std::string laterCopiesText(const BackupResult& result) {
    if (result.later.empty()) return {};
    const std::size_t n = result.later.size();
    const bool one = n == 1;
    return "nenhuma cópia antiga removida: " + std::to_string(n) +
           (one ? " cópia tem data posterior à desta (" : " cópias têm data posterior à desta (") +
           namesOf(result.later) +
           "). O relógio do sistema está atrasado agora (como logo depois de ligar a máquina, antes de "
           "ele ser acertado), ou esteve adiantado quando " +
           (one ? "ela foi feita" : "elas foram feitas") +
           ". Acerte o relógio (timedatectl) e mantenha as cópias, que são boas. Se o relógio estava "
           "atrasado, a de data errada é esta, " +
           result.copy.filename().string() +
           ", a mais nova de fato, e a remoção das antigas volta com a próxima cópia feita com o relógio "
           "certo; se ele esteve adiantado, " +
           (one ? "a de data errada é aquela, e nenhuma cópia é removida até que a data dela passe"
                : "as de data errada são aquelas, e nenhuma cópia é removida até que a data delas passe");
}

std::optional<fs::path> newestFinishedCopy(const fs::path& folder) {
    std::optional<fs::path> newest;
    std::string newestStamp;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        auto stamp = stampOf(name, kDailyPrefix);
        if (!stamp) stamp = stampOf(name, kBeforeUpgradePrefix);
        if (!stamp || *stamp <= newestStamp || !fs::is_regular_file(entry.symlink_status(ec))) continue;
        newest = entry.path();
        newestStamp = *stamp;
    }
    return newest;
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
        copyInto(
            live, target, partial.path(), [&] { return whenFull(live, target, kind, keep, when); }, stop);
        result.schemaVersion = checkCopy(partial.path(), partial.path(),
                                         "a cópia de " + live.string() + " feita na pasta " + target.string() +
                                             " não passou na verificação: ",
                                         stop);
        // Another run named its copy within the same second: this one takes the next second's name
        // once that second has come.
        for (int attempt = 1;; ++attempt) {
            result.copy = target / backupName(kind, when);
            if (attempt == kNameAttempts) {
                partial.giveName(result.copy); // refused, naming it, when taken still
                break;
            }
            if (partial.tryGiveName(result.copy)) break;
            when += std::chrono::seconds(1);
            std::this_thread::sleep_until(when);
            throwIfStopped(stop);
        }
    }
    if (kind == BackupKind::Daily) pruneDailyCopies(target, result.copy, keep, result, notice);
    return result;
}

} // namespace zalt::backend
