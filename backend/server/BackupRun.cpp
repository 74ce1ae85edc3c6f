#include "server/RunModes.h"
#include "server/Signals.h"
#include "store/DatabaseBackup.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace zalt::server {

namespace zb = zalt::backend;

namespace {

// "zalt-20991231-023000.db, zalt-20991230-023000.db", the first few names, and how many more.
std::string namesOf(const std::vector<std::filesystem::path>& paths) {
    constexpr std::size_t kNamed = 5;
    std::string text;
    for (std::size_t i = 0; i < paths.size() && i < kNamed; ++i)
        text += (i ? ", " : "") + paths[i].filename().string();
    if (paths.size() > kNamed) text += " e mais " + std::to_string(paths.size() - kNamed);
    return text;
}

} // namespace

int backUp(const ServerOptions& opt) {
    const std::atomic<bool>& stopAsked = watchStopSignals();
    const zb::BackupKind kind = opt.beforeUpgrade ? zb::BackupKind::BeforeUpgrade : zb::BackupKind::Daily;
    try {
        const zb::BackupResult r = zb::backUpDatabase(opt.db, opt.backupFolder, kind,
                                                      opt.copies.value_or(kDefaultCopies), say, &stopAsked);
        std::string line = "cópia de segurança de " + opt.db.string() +
                           " feita e verificada: " + r.copy.string() + " (esquema na versão " +
                           std::to_string(r.schemaVersion) + ")";
        if (!r.removed.empty()) line += "; cópias antigas removidas: " + std::to_string(r.removed.size());
        if (!r.later.empty())
            line +=
                "; nenhuma cópia antiga removida: " + std::to_string(r.later.size()) +
                (r.later.size() == 1 ? " cópia tem" : " cópias têm") + " data posterior à desta (" +
                namesOf(r.later) +
                "): o relógio do sistema esteve adiantado, ou está atrasado agora. Acerte o relógio e tire "
                "da pasta as cópias com data posterior: enquanto houver alguma, nenhuma cópia é removida";
        say(line);
        if (r.later.empty() && r.pruneFailure.empty()) return 0;
        if (!r.pruneFailure.empty()) say("ERRO ao remover as cópias antigas: " + r.pruneFailure);
    } catch (const std::exception& e) {
        if (stopAsked) endAsSignalled("cópia de segurança não feita");
        say(std::string("cópia de segurança não feita: ") + e.what());
    }
    return 1;
}

} // namespace zalt::server
