#include "store/DatabaseRestore.h"

#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/FileOwner.h"
#include "store/RestoreReconciliation.h"
#include "store/ScratchFile.h"
#include "store/SoleAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

void tell(const BackupNotice& notice, const std::string& line) {
    if (notice && !line.empty()) notice(line);
}

// A file that a copy writes under its temporary name is no copy yet, nor one a stopped copy left.
void requireFinishedCopy(const fs::path& copy) {
    if (!isScratchName(copy.filename().string())) return;
    const std::optional<fs::path> newest = newestFinishedCopy(copy.parent_path());
    throw StoreError("a cópia " + copy.string() +
                     (heldByALiveRun(copy)
                          ? " ainda está sendo escrita por uma cópia de segurança em andamento"
                          : " foi deixada por uma cópia de segurança interrompida, e a próxima a "
                            "remove") +
                     ": não é uma cópia terminada. " +
                     (newest ? "A cópia terminada mais nova desta pasta é " + newest->string() + "."
                             : "Esta pasta não tem cópia terminada."));
}

// A copy to restore must be a closed database: its commits all in its file.
void requireClosedCopy(const fs::path& copy) {
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec))
        throw StoreError("a cópia " + copy.string() +
                         (fs::exists(copy, ec) ? " não é um arquivo" : " não existe"));
    for (const std::string_view suffix : {kWal, kJournal}) {
        const fs::path file = besideDatabase(copy, suffix);
        const auto size = fs::file_size(file, ec);
        if (!ec && size > 0)
            throw StoreError("a cópia " + copy.string() + " tem ao lado o arquivo " + file.string() + " (" +
                             sizeText(size) +
                             "): parte dela está nele, e só o arquivo da cópia seria restaurado. Faça dela "
                             "uma cópia fechada (zalt-server --db " +
                             copy.string() + " --backup-to PASTA) e restaure essa.");
    }
}

// A database without a company refuses every login: no copy of use (a new database, made with
// --create, or one with its data taken out).
void requireACompany(const fs::path& checked, const fs::path& copy) {
    ReadOnlyDatabase db(checked);
    if (db.column("SELECT EXISTS (SELECT 1 FROM companies)").front() == "1") return;
    throw StoreError(
        "a cópia " + copy.string() +
        " não tem nenhuma empresa (um banco novo, como o que --create faz, ou sem os seus dados): "
        "com ela, todo login seria recusado como usuário ou senha inválidos. Nada foi substituído.");
}

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

// What the restored file must be for the server that opened the replaced one: its owner, group and
// mode; with no file there, as root, the folder's owner and group (a file of root's the server's user
// could not open). Refused when this process, not root, could not give it another user's file.
std::optional<Ownership> ownershipToGive(const fs::path& db, const fs::path& copy) {
    struct stat st {};
    const bool root = ::geteuid() == 0;
    if (::stat(db.c_str(), &st) != 0) {
        if (!root || ::stat(db.parent_path().c_str(), &st) != 0) return std::nullopt;
        return Ownership{st.st_uid, st.st_gid, S_IRUSR | S_IWUSR};
    }
    if (!root && st.st_uid != ::geteuid()) {
        const std::string owner = userName(st.st_uid);
        throw StoreError("o banco de dados " + db.string() + " é do usuário " + owner +
                         ", e esta restauração roda como o usuário " + userName(::geteuid()) +
                         ": o banco restaurado seria deste, e o servidor não o abriria. Rode-a como " +
                         owner + " (runuser -u " + owner + " -- zalt-server --db " + db.string() +
                         " --restore-from " + copy.string() + ") ou como root. Nada foi substituído.");
    }
    return Ownership{st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

void giveOwnership(ScratchFile& placed, const Ownership& o) {
    if (const int error = placed.setOwnerAndMode(o.owner, o.group, o.mode); error != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(o.mode));
        throw StoreError("não foi possível dar ao banco restaurado o dono " + userName(o.owner) +
                         ", o grupo " + groupName(o.group) + " e o modo " + mode + " do banco substituído: " +
                         std::strerror(error) + ". Rode a restauração como root. Nada foi substituído.");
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

fs::path setAsideName(const fs::path& live, std::chrono::system_clock::time_point when) {
    // A second restore within the same second: "-2", "-3"... after the stamp, a name whose files are all
    // free.
    const std::string stem = live.stem().string() + "-substituido-" + stampAt(when);
    for (int n = 1;; ++n) {
        const fs::path name =
            live.parent_path() / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + live.extension().string());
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
    requireFinishedCopy(copy);
    requireClosedCopy(copy);
    std::error_code ec;
    if (fs::equivalent(copy, db, ec))
        throw StoreError("a cópia " + copy.string() + " é o próprio banco de dados " + db.string());
    const std::optional<Ownership> ownership = ownershipToGive(db, copy);
    const SoleAccess alone(db);
    tell(notice, removeLeftScratchFilesSaying(folder));

    RestoreResult result;
    ScratchFile placed(folder, "o banco restaurado");
    placed.copyFrom(copy, stop);
    result.schemaVersion =
        checkCopy(placed.path(), copy, "a cópia " + copy.string() + " não passou na verificação: ", stop);
    requireACompany(placed.path(), copy);
    const WhatTheCopyLacks lacks = compareWithReplaced(db, placed.path(), folder, stop);
    if (lacks.anything()) recordInCopy(placed.path(), lacks);
    if (ownership) giveOwnership(placed, *ownership);
    throwIfStopped(stop);
    const fs::path aside = setAsideName(db, when);
    result.setAside = setAside(db, aside);
    try {
        placed.giveName(db);
    } catch (const StoreError& e) {
        std::string asideFiles;
        for (const fs::path& p : result.setAside)
            asideFiles += (asideFiles.empty() ? "" : ", ") + p.string();
        throw StoreError(std::string(e.what()) +
                         (asideFiles.empty() ? "" : "; o banco substituído está em " + asideFiles));
    }
    for (const std::string& line : reportLines(lacks, aside))
        tell(notice, line);
    return result;
}

} // namespace zalt::backend
