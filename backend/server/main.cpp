// zalt-server: the web server of ZaltEmissao.

#include "ZaltVersion.h"
#include "demo/DemoData.h"
#include "server/ZaltServer.h"
#include "store/DatabaseBackup.h"
#include "store/DatabaseFile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ifaddrs.h>
#include <iostream>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zb = zalt::backend;

namespace {

constexpr std::string_view kUsage = R"(Uso: zalt-server [opções]

Servidor do ZaltEmissao: atende em /Zuvurazev/ZaltEmissao.asp.

Opções:
  --listen ENDEREÇO   endereço em que escuta (padrão 127.0.0.1)
  --port N            porta (padrão 8080; 0: qualquer porta livre, informada ao iniciar)
  --db CAMINHO        banco de dados SQLite (padrão $XDG_DATA_HOME/zalt-server/zalt.db,
                      ou ~/.local/share/zalt-server/zalt.db)
  --create            cria o banco (e a sua pasta) se faltar ou estiver vazio
  --demo              cria o banco se faltar ou estiver vazio, preenche-o com os dados de
                      demonstração se não tiver nenhuma empresa e mostra os logins de
                      demonstração
  --date DD/MM/AAAA   fixa a data do servidor (testes e demonstrações)
  --tls-cert CAMINHO  serve HTTPS com este certificado (PEM; pode trazer a cadeia depois dele)
  --tls-key CAMINHO   a chave privada do certificado (PEM, sem senha)
  --plain-http        aceita HTTP sem criptografia num endereço fora do loopback (quando o
                      HTTPS termina num proxy à frente do servidor)
  --trusted-proxy ENDEREÇO
                      proxy reverso confiável: nas conexões vindas dele, o cliente é o último
                      endereço do cabeçalho X-Forwarded-For (o limite de logins errados conta
                      por cliente); o cabeçalho de qualquer outro é ignorado
  --max-connections N no máximo N conexões abertas ao mesmo tempo (padrão: quantas o limite
                      de descritores de arquivo permite, com uma reserva para o banco, os
                      registros e a escuta); no limite, uma conexão nova toma o lugar da
                      ociosa há mais tempo
  --access-log        escreve no stderr também uma linha por pedido comum (sem ela, só os
                      logins, as recusas, os avisos e os erros, que sempre são escritos)
  --backup-to PASTA   não atende: faz em PASTA (que já deve existir) uma cópia verificada do
                      banco de --db, zalt-AAAAMMDD-HHMMSS.db, e remove as cópias diárias
                      além das mais novas; termina com status 0 só quando a cópia foi feita
  --copies N          com --backup-to, as cópias diárias mantidas (padrão 30)
  --before-upgrade    com --backup-to, a cópia de antes de uma atualização:
                      zalt-antes-da-atualizacao-AAAAMMDD-HHMMSS.db, que nenhuma remoção apaga
  --restore-from CÓPIA
                      não atende: põe CÓPIA no lugar do banco de --db, depois de verificá-la
                      como o --backup-to verifica as suas; o banco substituído, com o seu -wal
                      e -shm, fica de lado na mesma pasta (zalt-substituido-AAAAMMDD-HHMMSS.db).
                      Recusado enquanto um servidor (ou outro processo) tiver o banco aberto
  --version           mostra a versão
  --help              mostra esta ajuda

Sem --tls-cert e --tls-key, o servidor fala HTTP sem criptografia e só escuta no loopback
(127.0.0.0/8, ::1), a menos que --plain-http seja dado. SIGHUP relê o certificado e a chave:
um par novo válido atende os próximos handshakes, sem derrubar sessões nem conexões abertas.

Sem --create nem --demo, o servidor só abre um banco que já existe. Ele recusa, sem
alterá-lo, um arquivo que não seja um banco do zalt-server, e um banco que não possa gravar.
)";

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::filesystem::path db;
    bool create = false;
    bool demo = false;
    std::optional<zb::Date> date;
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
};

constexpr std::size_t kDefaultCopies = 30;

std::filesystem::path defaultDatabase() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = ".";
    }
    return base / "zalt-server" / "zalt.db";
}

[[noreturn]] void usageError(const std::string& text) {
    std::cerr << "zalt-server: " << text << "\nUse --help para ver as opções.\n";
    std::exit(2);
}

// A whole number of 1 or more, or the usage error `refusal` followed by the value.
std::size_t atLeastOne(const std::string& value, const std::string& refusal) {
    const auto n = zb::parseWholeNumber(value);
    if (!n || *n < 1) usageError(refusal + value);
    return static_cast<std::size_t>(*n);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError("falta o valor de " + std::string(a));
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "--version") {
            std::cout << "zalt-server " << zalt::kVersion << "\n";
            std::exit(0);
        } else if (a == "--listen") {
            o.host = value();
        } else if (a == "--port") {
            const std::string v = value();
            const auto n = zb::parseWholeNumber(v);
            if (!n || *n > 65535) usageError("porta inválida: " + v);
            o.port = static_cast<int>(*n);
        } else if (a == "--db") {
            o.db = value();
        } else if (a == "--create") {
            o.create = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--tls-cert") {
            o.tlsCert = value();
        } else if (a == "--tls-key") {
            o.tlsKey = value();
        } else if (a == "--plain-http") {
            o.plainHttp = true;
        } else if (a == "--date") {
            const std::string v = value();
            o.date = zb::parseBrDate(v);
            if (!o.date) usageError("data inválida (use DD/MM/AAAA): " + v);
        } else if (a == "--trusted-proxy") {
            o.trustedProxy = value();
        } else if (a == "--access-log") {
            o.accessLog = true;
        } else if (a == "--max-connections") {
            o.maxConnections = atLeastOne(value(), "número de conexões inválido: ");
        } else if (a == "--backup-to") {
            o.backupFolder = value();
        } else if (a == "--copies") {
            o.copies = atLeastOne(value(), "número de cópias inválido: ");
        } else if (a == "--before-upgrade") {
            o.beforeUpgrade = true;
        } else if (a == "--restore-from") {
            o.restoreFrom = value();
        } else {
            usageError("opção desconhecida: " + std::string(a));
        }
    }
    if (o.backupFolder.empty() && (o.copies || o.beforeUpgrade))
        usageError(std::string(o.copies ? "--copies" : "--before-upgrade") + " só vale com --backup-to");
    if (!o.backupFolder.empty() && (o.create || o.demo))
        usageError("--backup-to copia um banco que já existe: não vale com --create nem --demo");
    if (!o.restoreFrom.empty() && (o.create || o.demo || !o.backupFolder.empty()))
        usageError("--restore-from não vale com --create, --demo nem --backup-to");
    if (o.db.empty()) o.db = defaultDatabase();
    return o;
}

// Opens nothing that is not this server's database, and creates one only when asked to: before
// anything writes to the file (the switch to WAL included), it must be ours and writable, or missing
// or empty with --create or --demo. The schema version it holds (0 when it is new).
int checkDatabase(const Options& opt) {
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
std::optional<zb::TlsFiles> tlsFiles(const Options& opt) {
    if (opt.tlsCert.empty() && opt.tlsKey.empty()) return std::nullopt;
    if (opt.tlsCert.empty() || opt.tlsKey.empty())
        throw std::runtime_error(std::string(opt.tlsCert.empty() ? "--tls-key" : "--tls-cert") +
                                 " foi dado sem " + (opt.tlsCert.empty() ? "--tls-cert" : "--tls-key") +
                                 ": o HTTPS precisa do certificado e da sua chave.");
    return zb::TlsFiles{opt.tlsCert, opt.tlsKey};
}

zb::ServerConfig serverConfig(const Options& opt) {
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

// "zalt-server escutando em URL (... versão V, esquema N, banco PATH)": the URL of the endpoint; on a wildcard
// address, one of the machine's addresses in it and all of them after it, since 0.0.0.0 or :: is no
// address a workstation can use. With HTTPS, the workstations must use a name the certificate carries.
std::string startLine(const Options& opt, bool https, int port, int schema) {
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

// SIGINT and SIGTERM (stop), SIGHUP (read the certificate again; a copy or a restore stops): taken by
// sigwait(), blocked in every thread before any starts.
sigset_t takenSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// --backup-to and --restore-from: a signal (systemctl stop, Ctrl+C) asks the run to stop at its next
// step, which removes what it made; the process then ends as that signal ends it. Kept for the
// process's life: the thread that waits for the signal is never joined.
std::atomic<bool> stopAsked{false};
std::atomic<int> stopSignal{0};

void watchStopSignals() {
    std::thread([] {
        const sigset_t signals = takenSignals();
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) return;
        stopSignal = signal;
        stopAsked = true;
    }).detach();
}

[[noreturn]] void endAsSignalled(const char* what) {
    const int signal = stopSignal.load();
    std::fprintf(stderr, "zalt-server: %s: interrompida pelo sinal %d (SIG%s); os arquivos temporários foram removidos\n",
                 what, signal, sigabbrev_np(signal));
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// Writes what a copy or a restore says on its way, one line each.
void say(const std::string& line) {
    std::fprintf(stderr, "zalt-server: %s\n", line.c_str());
}

// "zalt-20991231-023000.db, zalt-20991230-023000.db", the first few names, and how many more.
std::string namesOf(const std::vector<std::filesystem::path>& paths) {
    constexpr std::size_t kNamed = 5;
    std::string text;
    for (std::size_t i = 0; i < paths.size() && i < kNamed; ++i)
        text += (i ? ", " : "") + paths[i].filename().string();
    if (paths.size() > kNamed) text += " e mais " + std::to_string(paths.size() - kNamed);
    return text;
}

// --backup-to: a line on stderr saying which copy was made, or why none was (exit status 1); and why
// the old copies were not removed (exit status 1 too: the folder fills up).
int backUp(const Options& opt) {
    watchStopSignals();
    const zb::BackupKind kind = opt.beforeUpgrade ? zb::BackupKind::BeforeUpgrade : zb::BackupKind::Daily;
    try {
        const zb::BackupResult r = zb::backUpDatabase(opt.db, opt.backupFolder, kind,
                                                      opt.copies.value_or(kDefaultCopies), say, &stopAsked);
        std::string line = "cópia de segurança de " + opt.db.string() + " feita e verificada: " + r.copy.string() +
                           " (esquema na versão " + std::to_string(r.schemaVersion) + ")";
        if (!r.removed.empty()) line += "; cópias antigas removidas: " + std::to_string(r.removed.size());
        if (!r.later.empty())
            line += "; nenhuma cópia antiga removida: " + std::to_string(r.later.size()) +
                    (r.later.size() == 1 ? " cópia tem" : " cópias têm") + " data posterior à desta (" +
                    namesOf(r.later) +
                    "): o relógio do sistema esteve adiantado, ou está atrasado agora. Acerte o relógio e tire "
                    "da pasta as cópias com data posterior: enquanto houver alguma, nenhuma cópia é removida";
        say(line);
        if (r.later.empty() && r.pruneFailure.empty()) return 0;
        if (!r.pruneFailure.empty()) say("ERRO ao remover as cópias antigas: " + r.pruneFailure);
    } catch (const std::exception& e) {
        if (stopAsked) endAsSignalled("cópia de segurança não feita");
        say(std::string("cópia de segurança não feita: ") + e.what());
    }
    return 1;
}

// --restore-from: a line on stderr saying what was restored and where the database it replaced went,
// or why nothing was (exit status 1).
int restore(const Options& opt) {
    watchStopSignals();
    try {
        const zb::RestoreResult r = zb::restoreDatabase(opt.db, opt.restoreFrom, say, &stopAsked);
        std::string aside;
        for (const std::filesystem::path& p : r.setAside)
            aside += (aside.empty() ? "" : ", ") + p.string();
        say("banco de dados " + opt.db.string() + " restaurado da cópia " + opt.restoreFrom.string() +
            " (esquema na versão " + std::to_string(r.schemaVersion) + "); " +
            (aside.empty() ? "não havia banco no seu lugar" : "o que estava no seu lugar ficou de lado: " + aside));
        return 0;
    } catch (const std::exception& e) {
        if (stopAsked) endAsSignalled("restauração não feita");
        say(std::string("restauração não feita: ") + e.what());
    }
    return 1;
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

// Replies of tens of kilobytes are built and freed on every request. With glibc's defaults such
// buffers are mapped and unmapped (or trimmed from the arena) each time, and the page faults cost more
// than building the reply: keep freed memory in the process instead.
void keepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemory();
    zb::raiseDescriptorLimit();
    const Options opt = parse(argc, argv);
    const sigset_t signals = takenSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (!opt.backupFolder.empty()) return backUp(opt);
    if (!opt.restoreFrom.empty()) return restore(opt);

    try {
        const zb::ServerConfig config = serverConfig(opt);
        // Every other reason to refuse the start before the database is created: a refused start
        // leaves nothing behind.
        zb::ZaltServer::checkStart(config);
        const int found = checkDatabase(opt);
        zb::ZaltServer server(config);
        const int schema = static_cast<int>(server.store().read([](zb::Connection& c) {
            auto st = c.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
            st.step();
            return st.integer(0);
        }));
        if (found != 0 && schema != found)
            std::fprintf(stderr, "zalt-server: banco de dados %s atualizado: esquema %d -> %d\n", opt.db.c_str(),
                         found, schema);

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
