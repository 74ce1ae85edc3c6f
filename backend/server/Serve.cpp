#include "ZaltVersion.h"
#include "demo/DemoData.h"
#include "server/RunModes.h"
#include "server/Signals.h"
#include "server/ZaltServer.h"
#include "store/DatabaseFile.h"
#include "store/ScratchFile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <boost/asio/ip/address.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zalt::server {

namespace zb = zalt::backend;

namespace {

// Opens nothing that is not this server's database, and creates one only when asked to: before
// anything writes to the file (the switch to WAL included), it must be ours and writable, or missing
// or empty with --create or --demo. The schema version it holds (0 when it is new).
int checkDatabase(const ServerOptions& opt) {
    const zb::DatabaseFile file = zb::inspectDatabaseFile(opt.db);
    if (file != zb::DatabaseFile::Ours && !opt.create && !opt.demo)
        throw std::runtime_error(
            "o banco de dados " + opt.db.string() +
            (file == zb::DatabaseFile::Missing ? " não existe." : " está vazio.") +
            "\nUse --create para criar um banco vazio ou --demo para criar um com os dados de demonstração.");
    zb::requireWritableDatabase(opt.db);
    if (file == zb::DatabaseFile::Missing && opt.db.has_parent_path())
        std::filesystem::create_directories(opt.db.parent_path());
    return file == zb::DatabaseFile::Ours ? zb::recordedSchemaVersion(opt.db) : 0;
}

// The certificate and key go together; checked with the other reasons not to start.
std::optional<zb::TlsFiles> tlsFiles(const ServerOptions& opt) {
    if (opt.tlsCert.empty() && opt.tlsKey.empty()) return std::nullopt;
    if (opt.tlsCert.empty() || opt.tlsKey.empty())
        throw std::runtime_error(std::string(opt.tlsCert.empty() ? "--tls-key" : "--tls-cert") +
                                 " foi dado sem " + (opt.tlsCert.empty() ? "--tls-cert" : "--tls-key") +
                                 ": o HTTPS precisa do certificado e da sua chave.");
    return zb::TlsFiles{opt.tlsCert, opt.tlsKey};
}

zb::ServerConfig serverConfig(const ServerOptions& opt) {
    zb::ServerConfig config;
    config.host = opt.host;
    config.port = opt.port;
    config.database = opt.db;
    config.settings.fixedDate = opt.date;
    config.tls = tlsFiles(opt);
    config.plainHttpOffLoopback = opt.plainHttp;
    config.trustedProxy = opt.trustedProxy;
    config.maxConnections = opt.maxConnections;
    config.accessLog = opt.accessLog;
    return config;
}

// An IPv6 address goes in brackets in a URL.
std::string urlHost(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

bool isWildcard(const std::string& host) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(host, ec);
    return !ec && address.is_unspecified();
}

// The addresses of this machine's interfaces that a wildcard listener of that family answers on:
// IPv4 for 0.0.0.0, both for :: (Linux accepts IPv4 on it too). Link-local IPv6 addresses are left
// out: a workstation cannot use them without naming an interface.
std::vector<std::string> machineAddresses(bool withIpv6) {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && !(withIpv6 && family == AF_INET6)) continue;
        if (family == AF_INET6 &&
            IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* address =
            family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr)
                : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr);
        if (inet_ntop(family, address, text, sizeof text) &&
            std::find(found.begin(), found.end(), text) == found.end())
            found.emplace_back(text);
    }
    freeifaddrs(list);
    // Addresses another machine can reach first.
    std::stable_partition(found.begin(), found.end(), [](const std::string& a) {
        return !boost::asio::ip::make_address(a).is_loopback();
    });
    return found;
}

// "zalt-server escutando em URL (... versão V, esquema N, banco PATH)": the URL of the endpoint; on a
// wildcard address, one of the machine's addresses in it and all of them after it, since 0.0.0.0 or :: is no
// address a workstation can use. With HTTPS, the workstations must use a name the certificate carries.
std::string startLine(const ServerOptions& opt, bool https, int port, int schema) {
    std::string host = opt.host, note;
    if (isWildcard(opt.host)) {
        const std::vector<std::string> addresses = machineAddresses(opt.host.find(':') != std::string::npos);
        if (!addresses.empty()) host = addresses.front();
        std::string all;
        for (const std::string& a : addresses)
            all += (all.empty() ? "" : ", ") + a;
        note = "todos os endereços desta máquina: " + (all.empty() ? opt.host : all) + "; " +
               (https ? "nas estações, use no url o nome de host que o certificado traz; " : "");
    }
    return "zalt-server escutando em " + std::string(https ? "https" : "http") + "://" + urlHost(host) + ":" +
           std::to_string(port) + std::string(zb::kEndpointPath) + " (" + note + "versão " + zalt::kVersion +
           ", esquema " + std::to_string(schema) + ", banco " + opt.db.string() + ")";
}

void printDemoLogins() {
    std::printf("Logins de demonstração (empresa, estabelecimento, usuário, senha, direitos):\n");
    for (const zb::DemoLogin& l : zb::demoLogins()) {
        std::string rights;
        for (std::string_view r : l.rights)
            rights += (rights.empty() ? "" : " ") + std::string(r);
        std::printf("  %6lld  %6lld  %-14s %-18s %s\n", static_cast<long long>(l.company),
                    static_cast<long long>(l.establishment), l.login.c_str(), l.password.c_str(),
                    rights.empty() ? "(nenhum)" : rights.c_str());
    }
    std::fflush(stdout);
}

} // namespace

int serve(const ServerOptions& opt) {
    const sigset_t signals = takenSignals();
    try {
        const zb::ServerConfig config = serverConfig(opt);
        // Every other reason to refuse the start before the database is created: a refused start
        // leaves nothing behind.
        zb::ZaltServer::checkStart(config);
        const int found = checkDatabase(opt);
        // What a killed copy or restore left beside the database.
        if (const std::string removed =
                zb::removeLeftScratchFilesSaying(std::filesystem::absolute(opt.db).parent_path());
            !removed.empty())
            say(removed);
        zb::ZaltServer server(config);
        const int schema = static_cast<int>(server.store().read([](zb::Connection& c) {
            auto st = c.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
            st.step();
            return st.integer(0);
        }));
        if (found != 0 && schema != found)
            std::fprintf(stderr, "zalt-server: banco de dados %s atualizado: esquema %d -> %d\n",
                         opt.db.c_str(), found, schema);

        if (opt.demo) {
            const bool filled = zb::fillDemoData(server.store(), server.settings().today());
            std::printf(filled ? "Banco de demonstração preenchido: %s\n"
                               : "Banco já preenchido, mantido: %s\n",
                        opt.db.c_str());
            printDemoLogins();
        }

        server.start();
        std::fprintf(stderr, "%s\n", startLine(opt, server.https(), server.boundPort(), schema).c_str());
        const zb::DescriptorBudget& files = server.descriptors();
        std::fprintf(
            stderr,
            "zalt-server: até %zu conexões abertas (limite de descritores de arquivo %zu, %zu em uso, "
            "%zu de reserva)\n",
            server.maxConnections(), files.limit, files.inUse, files.reserve);
        int signal = 0;
        while (sigwait(&signals, &signal) == 0 && signal == SIGHUP)
            server.reloadTls();
        std::fprintf(stderr, "zalt-server: encerrando (sinal %d)\n", signal);
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zalt-server: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace zalt::server
