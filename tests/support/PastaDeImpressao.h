#pragma once
// The page printer into a print folder of the test's own: the real page device handing its PDF
// jobs to the real folder spooler, as the application does with the folder destination. Header
// only: a test program using it links zalt_page_device.
#include "platform/Spooler.h"
#include "platform/page/QtPageCanvas.h"
#include "support/FixedClock.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace zalt::test {

struct PastaDeImpressao {
    // A document named as given, drawn at the clock's time, on that paper.
    std::unique_ptr<PageCanvas> abre(const QString& nome = QStringLiteral("documento"),
                                     Paper papel = Paper::A4) {
        return std::make_unique<QtPageCanvas>(spooler, nome, clock.now(), papel);
    }
    // The PDF files of the folder, by name, each with its whole path.
    QStringList pdfs() const {
        QStringList caminhos;
        for (const QString& nome :
             QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            caminhos << dir.filePath(nome);
        return caminhos;
    }
    // Every entry of the folder, hidden ones included, so a temporary file left behind shows.
    QStringList entradas() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    FolderSpooler spooler{dir.path()};
    FixedClock clock;
};

} // namespace zalt::test
