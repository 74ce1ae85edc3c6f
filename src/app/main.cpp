// zaltemissao: the desktop client. Builds the context from the real services and runs the
// start-up of the main window (version check, login); then the event loop.
// The settings come from the standard INI file (see platform/Settings.h).
#include "Janelas.h"
#include "platform/CurlTransport.h"
#include "platform/QtPlatform.h"
#include "platform/QtWaitNotice.h"
#include "platform/Settings.h"
#include "platform/page/QtPageCanvas.h"
#include "shell/Contexto.h"
#include "shell/FrmLogonNovamente.h"
#include "shell/MDIMenu.h"
#include "ZaltVersion.h"
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    // Before QApplication, which needs a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zaltemissao %s\n", zalt::kVersion);
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZaltEmissao"));
    zalt::instalaTraducaoQt();

    const zalt::Settings settings = zalt::loadSettings();
    zalt::CurlTransport transport(settings.transport);
    zalt::QtMessageBoxes boxes;
    zalt::QtBeeper beeper;
    zalt::SystemClock clock;
    const std::unique_ptr<zalt::Spooler> spooler = zalt::makeSpooler(settings.printDestination);

    zalt::Contexto ctx(settings, transport, boxes, beeper, clock, *spooler);
    // A request that waits shows its notice after a second; a session the server dropped is
    // opened again over the window in use.
    zalt::QtWaitNotice aviso(beeper);
    zalt::DialogoLogonNovamente senha(boxes);
    ctx.ligaDialogosDoServidor(&aviso, &senha);
    // Page documents go to the same spooler as the raw jobs, as PDF jobs.
    ctx.abreImpressoraPagina = zalt::impressoraPagina(ctx.spooler, ctx.clock);
    zalt::MDIMenu menu(ctx);
    zalt::registraJanelas(menu);
    if (!menu.iniciar()) return 0; // the program was ended on the way
    return QApplication::exec();
}
