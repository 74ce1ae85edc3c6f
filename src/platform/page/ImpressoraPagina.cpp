#include "ImpressoraPagina.h"
#include "QtPageCanvas.h"
#include <QDir>

namespace zalt {

std::unique_ptr<PageCanvas> abreImpressoraPagina(const PrintDestination& destino, const QDateTime& agora,
                                                 const QString& nomeDocumento) {
    switch (destino.kind) {
    case PrintDestination::Kind::Folder: {
        // The document name may come from server data (an NF number): keep it a plain file name.
        QString nome = nomeDocumento;
        nome.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
        const QString carimbo = agora.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        return QtPageCanvas::paraPdf(
            QDir(destino.folder).filePath(carimbo + QLatin1Char('-') + nome + QStringLiteral(".pdf")));
    }
    case PrintDestination::Kind::CupsQueue:
        return QtPageCanvas::paraImpressora(destino.queue);
    case PrintDestination::Kind::CupsDefault:
        break;
    }
    return QtPageCanvas::paraImpressora();
}

} // namespace zalt
