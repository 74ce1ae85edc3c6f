#pragma once
// The installation's settings: one INI file in the standard per-user config location
// (QSettings). A missing file or key means the defaults below.
#include "CurlTransport.h"
#include "Spooler.h"
#include <QString>

namespace zalt {

struct Settings {
    // Host and port are the installation's; the path stays "/Zuvurazev/ZaltEmissao.asp?".
    QString baseUrl = QStringLiteral("http://127.0.0.1:8080/Zuvurazev/ZaltEmissao.asp?");
    TransportSettings transport;
    PrintDestination printDestination; // default: a folder (see defaultPrintFolder())
    QString updateSite = QStringLiteral("http://127.0.0.1:8080/atualizacao/");
    QString supportName = QStringLiteral("Suporte ZaltEmissao");
    QString supportPhone = QStringLiteral("(11) 4000-0000");
    QString supportEmail = QStringLiteral("suporte@zalt.com.br");
    QString picturesFolder; // folder of the document pictures (LOGODUPL.jpg ...)
};

// The standard INI file: <config location>/ZaltEmissao/ZaltEmissao.ini
QString defaultSettingsPath();
QString defaultPrintFolder();
// Reads the INI file at path (the standard one when empty); missing keys keep the defaults.
Settings loadSettings(const QString& path = {});
void saveSettings(const Settings& settings, const QString& path = {});

} // namespace zalt
