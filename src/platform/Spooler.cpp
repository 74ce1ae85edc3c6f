#include "Spooler.h"

#include "Settings.h"

namespace zalt {

SpoolResult MemorySpooler::print(const PrintJob& job) {
    ++offered_;
    if (failAll_ || offered_ == failJob_)
        return {false, QStringLiteral("A impressora recusou o trabalho %1.").arg(offered_)};
    jobs_.push_back(job);
    return {true, {}};
}

std::unique_ptr<Spooler> makeSpooler(const PrintDestination& destination) {
    switch (destination.kind) {
    case PrintDestination::Kind::CupsDefault:
        return std::make_unique<CupsSpooler>();
    case PrintDestination::Kind::CupsQueue:
        return std::make_unique<CupsSpooler>(destination.queue);
    case PrintDestination::Kind::Folder:
        break;
    }
    return std::make_unique<FolderSpooler>(destination.folder.isEmpty() ? defaultPrintFolder()
                                                                        : destination.folder);
}

} // namespace zalt
