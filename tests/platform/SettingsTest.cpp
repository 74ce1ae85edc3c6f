/*
 * Checks that loadSettings turns an INI file into a Settings value and that saveSettings writes
 * one it can read back. Each test builds its file in a fresh QTemporaryDir, so no test sees
 * another's file. A missing file, and keys whose values are unusable, must give the values of a
 * default-constructed Settings. A hand-written file must fill every field it names. A saved
 * Settings must load back equal for each print destination kind.
 */
#include "platform/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zalt {
namespace {

// Writes the bytes exactly as given, so each test controls the file text to the byte. A failing
// ASSERT_TRUE in a void helper returns only from this helper, so after a failed open the calling
// test goes on and fails later on its own checks.
void writeIni(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when f is destroyed at the end of the helper, so the text is
    // on disk before the caller runs loadSettings.
    f.write(text);
}

// The name points at nothing inside a new temporary folder, so loadSettings finds no file. The
// fields checked must then match the default structures and the default path helpers.
TEST(PlatformSettings, MissingFileGivesTheDefaults) {
    QTemporaryDir tmp;
    const Settings s = loadSettings(tmp.filePath(QStringLiteral("nao-existe.ini")));
    // Only the ending of the default URL is checked, which leaves the host part of the default
    // open.
    EXPECT_TRUE(s.baseUrl.endsWith(QStringLiteral("/Zuvurazev/ZaltEmissao.asp?")));
    EXPECT_EQ(s.transport.connectTimeoutMs, TransportSettings{}.connectTimeoutMs);
    EXPECT_EQ(s.transport.totalTimeoutMs, TransportSettings{}.totalTimeoutMs);
    EXPECT_TRUE(s.transport.caFile.isEmpty()); // the system's authorities only
    EXPECT_EQ(s.printDestination.kind, PrintDestination::Kind::Folder);
    // With no file, printing goes to a folder, and that folder is the one defaultPrintFolder()
    // gives.
    EXPECT_EQ(s.printDestination.folder, defaultPrintFolder());
    EXPECT_FALSE(s.picturesFolder.isEmpty());
    // Only the ending is fixed, so whatever directory the platform puts before it is accepted.
    EXPECT_TRUE(defaultSettingsPath().endsWith(QStringLiteral("/ZaltEmissao/ZaltEmissao.ini")));
}

// Every section and key is set to a value unlike its default. The ca path keeps inner spaces and
// the support name keeps an unquoted comma and a UTF-8 encoded letter, and both must come back
// whole.
TEST(PlatformSettings, ReadsEveryKeyOfAHandWrittenFile) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("ZaltEmissao.ini"));
    writeIni(path, "[servidor]\n"
                   "url=https://zalt.example.com.br/Zuvurazev/ZaltEmissao.asp?\n"
                   "tempoConexaoMs=1500\n"
                   "tempoTotalMs=9000\n"
                   "ca=/etc/zalt/autoridade da empresa.pem\n"
                   "[impressao]\n"
                   "destino=fila\n"
                   "fila=Epson_LX300\n"
                   "pasta=/srv/impressoes\n"
                   "[atualizacao]\n"
                   "site=https://zalt.example.com.br/atualiza/\n"
                   "[suporte]\n"
                   "nome=Central Zalt, plant\xc3\xa3o\n"
                   "telefone=(11) 3333-4444\n"
                   "email=ajuda@zalt.example.com.br\n"
                   "[documentos]\n"
                   "pasta=/srv/zalt/imagens\n");
    const Settings s = loadSettings(path);
    EXPECT_EQ(s.baseUrl, QStringLiteral("https://zalt.example.com.br/Zuvurazev/ZaltEmissao.asp?"));
    EXPECT_EQ(s.transport.connectTimeoutMs, 1500);
    EXPECT_EQ(s.transport.totalTimeoutMs, 9000);
    EXPECT_EQ(s.transport.caFile, QStringLiteral("/etc/zalt/autoridade da empresa.pem"));
    EXPECT_EQ(s.transport.settingsFile, path); // named beside the `ca` setting when a certificate is refused
    // destino=fila selects CupsQueue, yet the pasta key is still read into folder, so a queue
    // destination keeps its folder too.
    EXPECT_EQ(s.printDestination.kind, PrintDestination::Kind::CupsQueue);
    EXPECT_EQ(s.printDestination.queue, QStringLiteral("Epson_LX300"));
    EXPECT_EQ(s.printDestination.folder, QStringLiteral("/srv/impressoes"));
    EXPECT_EQ(s.updateSite, QStringLiteral("https://zalt.example.com.br/atualiza/"));
    EXPECT_EQ(s.supportName, QStringLiteral("Central Zalt, plantão")); // unquoted comma kept
    EXPECT_EQ(s.supportPhone, QStringLiteral("(11) 3333-4444"));
    EXPECT_EQ(s.supportEmail, QStringLiteral("ajuda@zalt.example.com.br"));
    EXPECT_EQ(s.picturesFolder, QStringLiteral("/srv/zalt/imagens"));
}

// The empty url, the non-numeric and the negative timeouts, and a destino naming no known kind
// must each fall back to the default, not to zero or an empty string.
TEST(PlatformSettings, UnusableValuesFallBackToTheDefaults) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("ruim.ini"));
    writeIni(path, "[servidor]\nurl=\ntempoConexaoMs=abc\ntempoTotalMs=-5\n"
                   "[impressao]\ndestino=impressora\n");
    const Settings s = loadSettings(path);
    // A default-constructed Settings is the reference, so the test follows any change to the
    // defaults.
    const Settings defaults;
    EXPECT_EQ(s.baseUrl, defaults.baseUrl);
    EXPECT_EQ(s.transport.connectTimeoutMs, defaults.transport.connectTimeoutMs);
    EXPECT_EQ(s.transport.totalTimeoutMs, defaults.transport.totalTimeoutMs);
    // An unknown destino gives the Folder kind, the same as a missing file does.
    EXPECT_EQ(s.printDestination.kind, PrintDestination::Kind::Folder);
}

// One save and load per destination kind, each into its own file (s1.ini, s2.ini, s3.ini), so an
// earlier save cannot feed a later load.
TEST(PlatformSettings, SavedSettingsReadBackTheSame) {
    QTemporaryDir tmp;
    // Every entry gives a folder, even the kinds that print to CUPS, so the round trip must keep a
    // folder the chosen kind does not use. The last folder holds a space and a non-ASCII letter.
    const std::vector<PrintDestination> destinations = {
        {PrintDestination::Kind::CupsDefault, {}, QStringLiteral("/a")},
        {PrintDestination::Kind::CupsQueue, QStringLiteral("LX-300"), QStringLiteral("/b")},
        {PrintDestination::Kind::Folder, {}, QStringLiteral("/c d/saída")},
    };
    int n = 0;
    for (const PrintDestination& destination : destinations) {
        // The pre-increment inside arg names the first file s1.ini.
        const QString path = tmp.filePath(QStringLiteral("s%1.ini").arg(++n));
        Settings s;
        s.baseUrl = QStringLiteral("http://10.0.0.5:8080/Zuvurazev/ZaltEmissao.asp?");
        // The aggregate fills connectTimeoutMs, totalTimeoutMs and caFile in that order. The ca
        // path and the support name below hold semicolons, commas and double quotes, and these
        // must survive the write unchanged.
        s.transport = {1234, 5678, QStringLiteral("/opt/zalt/autoridade; matriz, 2026.pem")};
        s.printDestination = destination;
        s.supportName = QStringLiteral("Suporte; Zalt, \"24h\"");
        s.picturesFolder = QStringLiteral("/opt/zalt/imagens");
        saveSettings(s, path);

        const Settings back = loadSettings(path);
        EXPECT_EQ(back.baseUrl, s.baseUrl);
        EXPECT_EQ(back.transport.connectTimeoutMs, 1234);
        EXPECT_EQ(back.transport.totalTimeoutMs, 5678);
        EXPECT_EQ(back.transport.caFile, s.transport.caFile);
        EXPECT_EQ(back.printDestination.kind, destination.kind);
        EXPECT_EQ(back.printDestination.queue, destination.queue);
        EXPECT_EQ(back.printDestination.folder, destination.folder);
        EXPECT_EQ(back.supportName, s.supportName);
        EXPECT_EQ(back.picturesFolder, s.picturesFolder);
    }
}

} // namespace
} // namespace zalt
