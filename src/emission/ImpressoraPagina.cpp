#include "ImpressoraPagina.h"
#include "platform/page/QtPageCanvas.h"
#include "shell/Contexto.h"
#include <QDir>

namespace zalt {

AbreImpressoraPagina impressoraPaginaDaInstalacao(const Contexto& ctx, const QString& nomeDocumento) {
    const PrintDestination destino = ctx.settings.printDestination;
    const QString carimbo = ctx.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return [destino, carimbo, nomeDocumento]() -> std::unique_ptr<PageCanvas> {
        switch (destino.kind) {
        case PrintDestination::Kind::Folder: {
            // The document name comes from the server's NF number: keep it a plain file name.
            QString nome = nomeDocumento;
            nome.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
            return QtPageCanvas::paraPdf(
                QDir(destino.folder).filePath(carimbo + QLatin1Char('-') + nome + QStringLiteral(".pdf")));
        }
        case PrintDestination::Kind::CupsQueue:
            return QtPageCanvas::paraImpressora(destino.queue);
        case PrintDestination::Kind::CupsDefault:
            break;
        }
        return QtPageCanvas::paraImpressora();
    };
}

} // namespace zalt
