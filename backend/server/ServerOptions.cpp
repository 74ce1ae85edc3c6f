/*
 * Turns the command line into ServerOptions. Each argument is matched in turn, and an option that
 * takes a value reads the next argument through a helper that advances the index. --help and
 * --version print and exit with status 0. A bad value, an unknown option or a forbidden
 * combination goes through usageError, which exits with status 2, so a returned ServerOptions has
 * passed every check here. The database path defaults last, from the environment, only when --db
 * was not given.
 */
#include "server/ServerOptions.h"

#include "ZaltVersion.h"
#include "session/Request.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace zalt::server {

namespace zb = zalt::backend;

namespace {

// Printed unchanged by --help and -h.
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
                      O que ele emitiu e falta na cópia (notas fiscais, cheques, boletos) é dito,
                      e nenhum desses números é emitido de novo. Recusado enquanto um servidor (ou
                      outro processo) tiver o banco aberto
  --end-sessions [EMPRESA/USUÁRIO]
                      não atende: encerra as sessões do usuário (100/admin), ou todas, no banco
                      de --db; um servidor que atende nele recusa cada uma no seu próximo
                      pedido, e a estação pede a senha de novo
  --version           mostra a versão
  --help              mostra esta ajuda

Sem --tls-cert e --tls-key, o servidor fala HTTP sem criptografia e só escuta no loopback
(127.0.0.0/8, ::1), a menos que --plain-http seja dado. SIGHUP relê o certificado e a chave:
um par novo válido atende os próximos handshakes, sem derrubar sessões nem conexões abertas.

Sem --create nem --demo, o servidor só abre um banco que já existe. Ele recusa, sem
alterá-lo, um arquivo que não seja um banco do zalt-server, e um banco que não possa gravar.
)";

// Uses the first of XDG_DATA_HOME, HOME/.local/share and the current folder, where an unset or
// empty variable counts as missing. With only HOME=/home/u set, the result is
// /home/u/.local/share/zalt-server/zalt.db.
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

// Exit status 2 keeps a usage error apart from the 0 and 1 that the run modes return.
[[noreturn]] void usageError(const std::string& text) {
    std::cerr << "zalt-server: " << text << "\nUse --help para ver as opções.\n";
    std::exit(2);
}

// A whole number of 1 or more, or the usage error `refusal` followed by the value.
std::size_t atLeastOne(const std::string& value, const std::string& refusal) {
    const auto n = zb::parseWholeNumber(value);
    // Both "0" and anything that parseWholeNumber rejects end the run, so --copies 0 prints
    // "número de cópias inválido: 0".
    if (!n || *n < 1) usageError(refusal + value);
    return static_cast<std::size_t>(*n);
}

} // namespace

ServerOptions parseOptions(int argc, char** argv) {
    ServerOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the argument after option a and moves i past it, so the loop never reads a value
        // as an option. An option given last, with nothing after it, is a usage error.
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
            // A repeated option overwrites the earlier value, so the last one given counts.
            o.host = value();
        } else if (a == "--port") {
            const std::string v = value();
            const auto n = zb::parseWholeNumber(v);
            // 0 passes because it asks for any free port, while 70000 is refused.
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
            // parseBrDate accepts only a real date in strict dd/mm/yyyy, so a day such as 31/02 is
            // refused in any year.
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
        } else if (a == "--end-sessions") {
            o.endSessions = true;
            // The account is optional and is taken only when the next argument does not begin with
            // "--". So "--end-sessions --db x" ends all sessions, and "--end-sessions 100/admin
            // --db x" ends only that account's.
            if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) {
                const std::string v = value();
                o.endSessionsOf = zb::parseSessionAccount(v);
                if (!o.endSessionsOf)
                    usageError("conta inválida (use EMPRESA/USUÁRIO, como 100/admin): " + v);
            }
        } else {
            usageError("opção desconhecida: " + std::string(a));
        }
    }
    // The combination checks run after the whole line is read, so the order of the options does
    // not matter. --copies and --before-upgrade only shape a backup.
    if (o.backupFolder.empty() && (o.copies || o.beforeUpgrade))
        usageError(std::string(o.copies ? "--copies" : "--before-upgrade") + " só vale com --backup-to");
    if (!o.backupFolder.empty() && (o.create || o.demo))
        usageError("--backup-to copia um banco que já existe: não vale com --create nem --demo");
    if (!o.restoreFrom.empty() && (o.create || o.demo || !o.backupFolder.empty()))
        usageError("--restore-from não vale com --create, --demo nem --backup-to");
    if (o.endSessions && (o.create || o.demo || !o.backupFolder.empty() || !o.restoreFrom.empty()))
        usageError("--end-sessions não vale com --create, --demo, --backup-to nem --restore-from");
    // Applied after the loop, so --db anywhere on the line wins over the default.
    if (o.db.empty()) o.db = defaultDatabase();
    return o;
}

} // namespace zalt::server
