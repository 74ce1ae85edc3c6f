#include "Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace zalt {

namespace {

const QString kServerUrl = QStringLiteral("servidor/url");
const QString kConnectTimeout = QStringLiteral("servidor/tempoConexaoMs");
const QString kTotalTimeout = QStringLiteral("servidor/tempoTotalMs");
const QString kServerCa = QStringLiteral("servidor/ca");
const QString kPrintKind = QStringLiteral("impressao/destino");
const QString kPrintQueue = QStringLiteral("impressao/fila");
const QString kPrintFolder = QStringLiteral("impressao/pasta");
const QString kUpdateSite = QStringLiteral("atualizacao/site");
const QString kSupportName = QStringLiteral("suporte/nome");
const QString kSupportPhone = QStringLiteral("suporte/telefone");
const QString kSupportEmail = QStringLiteral("suporte/email");
const QString kPicturesFolder = QStringLiteral("documentos/pasta");

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ZaltEmissao");
}

QString settingsPath(const QString& path) {
    return path.isEmpty() ? defaultSettingsPath() : path;
}

// An unquoted value with commas comes back from QSettings as a list: join it again.
QString rawText(const QSettings& ini, const QString& key) {
    const QVariant value = ini.value(key);
    if (value.userType() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QString text(const QSettings& ini, const QString& key, const QString& fallback) {
    const QString value = rawText(ini, key).trimmed();
    return value.isEmpty() ? fallback : value;
}

int positiveMs(const QSettings& ini, const QString& key, int fallback) {
    bool ok = false;
    const int value = rawText(ini, key).trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

PrintDestination::Kind printKind(const QString& name, PrintDestination::Kind fallback) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("pasta")) return PrintDestination::Kind::Folder;
    if (n == QLatin1String("cups")) return PrintDestination::Kind::CupsDefault;
    if (n == QLatin1String("fila")) return PrintDestination::Kind::CupsQueue;
    return fallback;
}

QString printKindName(PrintDestination::Kind kind) {
    switch (kind) {
    case PrintDestination::Kind::CupsDefault:
        return QStringLiteral("cups");
    case PrintDestination::Kind::CupsQueue:
        return QStringLiteral("fila");
    case PrintDestination::Kind::Folder:
        break;
    }
    return QStringLiteral("pasta");
}

} // namespace

QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ZaltEmissao/ZaltEmissao.ini");
}

QString defaultPrintFolder() {
    return dataFolder() + QStringLiteral("/impressoes");
}

Settings loadSettings(const QString& path) {
    const QSettings ini(settingsPath(path), QSettings::IniFormat);
    Settings s;
    s.baseUrl = text(ini, kServerUrl, s.baseUrl);
    s.transport.connectTimeoutMs = positiveMs(ini, kConnectTimeout, s.transport.connectTimeoutMs);
    s.transport.totalTimeoutMs = positiveMs(ini, kTotalTimeout, s.transport.totalTimeoutMs);
    s.transport.caFile = text(ini, kServerCa, {});
    s.transport.settingsFile = settingsPath(path);
    s.printDestination.kind = printKind(rawText(ini, kPrintKind), s.printDestination.kind);
    s.printDestination.queue = text(ini, kPrintQueue, {});
    s.printDestination.folder = text(ini, kPrintFolder, defaultPrintFolder());
    s.updateSite = text(ini, kUpdateSite, s.updateSite);
    s.supportName = text(ini, kSupportName, s.supportName);
    s.supportPhone = text(ini, kSupportPhone, s.supportPhone);
    s.supportEmail = text(ini, kSupportEmail, s.supportEmail);
    s.picturesFolder = text(ini, kPicturesFolder, dataFolder() + QStringLiteral("/imagens"));
    return s;
}

void saveSettings(const Settings& settings, const QString& path) {
    QSettings ini(settingsPath(path), QSettings::IniFormat);
    ini.setValue(kServerUrl, settings.baseUrl);
    ini.setValue(kConnectTimeout, settings.transport.connectTimeoutMs);
    ini.setValue(kTotalTimeout, settings.transport.totalTimeoutMs);
    ini.setValue(kServerCa, settings.transport.caFile);
    ini.setValue(kPrintKind, printKindName(settings.printDestination.kind));
    ini.setValue(kPrintQueue, settings.printDestination.queue);
    ini.setValue(kPrintFolder, settings.printDestination.folder);
    ini.setValue(kUpdateSite, settings.updateSite);
    ini.setValue(kSupportName, settings.supportName);
    ini.setValue(kSupportPhone, settings.supportPhone);
    ini.setValue(kSupportEmail, settings.supportEmail);
    ini.setValue(kPicturesFolder, settings.picturesFolder);
    ini.sync();
}

} // namespace zalt
