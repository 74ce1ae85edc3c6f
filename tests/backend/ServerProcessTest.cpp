// The test helper that runs the real server program: a start is awaited for as long as the process
// runs, however slow, and a process that ends first ends the wait at once with what it wrote. The
// same table holds the program's own ends and starts: a wrong option, --version, the version and the
// schema named by the start-up line.

#include "ServerProcess.h"
#include "BackendServerFixture.h"
#include "ZaltVersion.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace zalt::backend {
namespace {

using test::ServerProcess;

struct StartCase {
    const char* name;
    std::vector<std::string> launcher;
    std::vector<std::string> options;
    bool listens;
    std::optional<int> exitStatus; // none: it runs on
    std::string says;
};

class BackendServerProcess : public ::testing::TestWithParam<StartCase> {};

TEST_P(BackendServerProcess, WaitsWhileTheProcessRunsAndEndsWithIt) {
    const StartCase& c = GetParam();
    test::TempDir dir;
    ServerProcess server(dir.path() / "zalt.db", c.options, c.launcher);
    EXPECT_EQ(server.waitForPort() > 0, c.listens) << server.errors();
    EXPECT_EQ(server.waitForExit(), c.exitStatus) << server.errors();
    EXPECT_NE(server.errors().find(c.says), std::string::npos) << server.errors();
}

const StartCase kStarts[] = {
    // Silent for 25 s before the server even runs: a busy machine's start, longer than a fixed
    // budget of seconds would wait.
    {"SlowToListen",
     {"sh", "-c", "sleep 25 && exec \"$@\"", "sh"},
     {"--create"},
     true,
     std::nullopt,
     "escutando em http://127.0.0.1:"},
    {"EndsBeforeListening",
     {},
     {"--create", "--sem-essa-opcao"},
     false,
     2,
     "opção desconhecida: --sem-essa-opcao"},
    // The version goes to standard output, here brought to the errors read; nothing starts.
    {"PrintsItsVersion",
     {"sh", "-c", "exec \"$@\" >&2", "sh"},
     {"--version"},
     false,
     0,
     std::string("zalt-server ") + zalt::kVersion + "\n"},
    {"NamesItsVersionOnStart",
     {},
     {"--create"},
     true,
     std::nullopt,
     std::string("(versão ") + zalt::kVersion + ", esquema " + std::to_string(migrations().back().version) +
         ", banco "},
};

INSTANTIATE_TEST_SUITE_P(Starts, BackendServerProcess, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// Without HTTPS a SIGHUP reloads nothing, and the line says where the certificate is: behind a proxy
// that does the HTTPS, the proxy's, reloaded there. SIGHUP is taken before the SIGTERM sent after it
// (the lower signal first), so its line is written before the server stops.
TEST(BackendServerSignals, SighupWithoutHttpsSaysTheCertificateIsTheProxysToReload) {
    test::TempDir dir;
    ServerProcess server(dir.path() / "zalt.db", {"--create"});
    ASSERT_GT(server.waitForPort(), 0) << server.errors();
    server.signal(SIGHUP);
    server.stop();
    EXPECT_NE(server.errors().find(" AVISO o servidor não usa HTTPS: não há certificado a recarregar aqui. Se um "
                                   "proxy à frente dele faz o HTTPS, o certificado é do proxy: recarregue-o "
                                   "(systemctl reload nginx)\n"),
              std::string::npos)
        << server.errors();
}

} // namespace
} // namespace zalt::backend
