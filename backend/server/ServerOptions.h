#pragma once
// The options of zalt-server, as its command line gives them.

#include "replies/Formats.h"
#include "session/EndSessions.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zalt::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::filesystem::path db;
    bool create = false;
    bool demo = false;
    std::optional<zalt::backend::Date> date;
    std::filesystem::path tlsCert, tlsKey;
    bool plainHttp = false;
    std::string trustedProxy;
    std::size_t maxConnections = 0;
    bool accessLog = false;
    // --backup-to: a copy of the database instead of serving it.
    std::filesystem::path backupFolder;
    std::optional<std::size_t> copies;
    bool beforeUpgrade = false;
    // --restore-from: the copy put in place of the database instead of serving it.
    std::filesystem::path restoreFrom;
    // --end-sessions: the sessions of an account, or all, ended instead of serving.
    bool endSessions = false;
    std::optional<zalt::backend::SessionAccount> endSessionsOf;
};

// The daily copies --backup-to keeps without --copies.
constexpr std::size_t kDefaultCopies = 30;

// Reads the command line and checks the options against each other: --help and --version print and
// end the process (status 0), an unknown option, a wrong value or options that do not go together end
// it with the usage error (status 2). Without --db, the default database.
ServerOptions parseOptions(int argc, char** argv);

} // namespace zalt::server
