#include "server/ZaltServer.h"

#include "commands/AllCommands.h"
#include "http/QueryString.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace zalt::backend {

std::string cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        std::string_view part = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == name)
            return std::string(part.substr(eq + 1));
    }
    return {};
}

namespace {

// What the operator does when the descriptor limit is too low for the server to start.
constexpr const char* kRaiseDescriptorLimit =
    "\nAumente o limite de descritores de arquivo (LimitNOFILE= na unidade do systemd, ulimit -n).";

// The command a request names, decoded as the dispatcher decodes it (the first command key counts),
// so that an encoded spelling cannot pass a login's hash off as a quick command.
std::string requestedCommand(std::string_view target) {
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return {};
    std::string command;
    forEachRawPair(target.substr(mark + 1), [&](std::string_view key, std::string_view value) {
        if (!equalsIgnoringAsciiCase(percentDecode(key), "comando")) return true;
        command = percentDecode(value);
        return false;
    });
    return command;
}

// The decoded request of a target (path and query) and the session cookie of its Cookie header.
Request requestOf(std::string_view target, std::string_view cookie) {
    const std::size_t mark = target.find('?');
    const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    return Request(parseQueryString(query), cookieValue(cookie, kSessionCookie));
}

bool isLogin(std::string_view command) {
    return equalsIgnoringAsciiCase(command, "LOGIN");
}

std::optional<ClientAddress> trustedProxyOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto proxy = parseClientAddress(text);
    if (!proxy) throw std::invalid_argument("endereço inválido do proxy confiável: " + text);
    return proxy;
}

// A login whose wait has longer than this left is refused on its loop; one closer to its end goes
// to the login queue, which refuses it there, unhashed, if the wait has not ended meanwhile.
constexpr std::chrono::milliseconds kLoopRefusalMargin{10};

} // namespace

std::string bindFailureText(const std::string& host, int port, const std::error_code& reason) {
    std::string text =
        "não foi possível escutar em " + host + ":" + std::to_string(port) + ": " + reason.message();
    if (reason == std::errc::address_in_use)
        text += "\nOutro programa (ou outro zalt-server) já escuta nesta porta.";
    else if (reason == std::errc::address_not_available)
        text += "\nO endereço não é de nenhuma interface desta máquina.";
    else if (reason == std::errc::permission_denied && port > 0 && port < 1024)
        text +=
            "\nPortas abaixo de 1024 exigem privilégio: use uma porta de 1024 ou acima (--port), ou dê ao "
            "servidor a capacidade CAP_NET_BIND_SERVICE (AmbientCapabilities=CAP_NET_BIND_SERVICE na unidade "
            "do systemd).";
    return text;
}

ZaltServer::ZaltServer(ServerConfig config)
    : config_(std::move(config)), log_(config_.logSink),
      tls_(config_.tls ? TlsIdentity::load(*config_.tls) : nullptr),
      store_(config_.database,
             [log = AccessLog(config_.logSink)](std::string_view line) mutable { log.notice(line); }),
      sessions_(store_, config_.sessionLimits),
      dispatcher_(registry_, sessions_, store_, log_, config_.settings), costs_(kQuickCommand),
      trustedProxy_(trustedProxyOf(config_.trustedProxy)), loginThrottle_(config_.loginLimits),
      knownAddresses_(config_.loginLimits),
      refusals_(log_, config_.loginLimits.clock, config_.loginLimits.maxEntries) {
    if (const std::size_t ended = sessions_.endedOnAnotherFile(); ended > 0)
        log_.notice("o banco de dados não é o arquivo em que as sessões foram abertas (uma cópia, ou uma "
                    "restauração): " +
                    std::to_string(ended) + (ended == 1 ? " sessão encerrada" : " sessões encerradas"));
    registerAllCommands(registry_, sessions_, config_.settings);
    const HttpThreads threads{static_cast<unsigned>(std::max(0, config_.threads)),
                              static_cast<unsigned>(std::max(0, config_.workers))};
    http_ = std::make_unique<HttpService>(config_.limits, threads, [this](HttpExchange& ex) { serve(ex); },
                                          [this](const HttpExchange& request) { return place(request); });
    // One more for the thread that writes the sessions' last uses.
    const std::size_t connections = http_->handlerThreads() + 1;
    try {
        store_.openConnectionsAhead(connections);
    } catch (const StoreError& e) {
        throw std::runtime_error(std::string(e.what()) + "\nAo iniciar, o servidor abre " +
                                 std::to_string(connections) +
                                 " conexões ao banco (uma por thread que atende pedidos e a que grava as "
                                 "sessões), com o limite de "
                                 "descritores de arquivo em " +
                                 std::to_string(measureDescriptors().limit) + "." + kRaiseDescriptorLimit);
    }
    maxConnections_ = sizeConnectionCap();
    http_->limitConnections(maxConnections_);
    http_->reportTo([this](std::string_view line) { log_.notice(line); });
    if (tls_) {
        logTlsIdentity(*tls_);
        http_->useTls(tls_);
    }
}

// As many connections as the descriptor limit leaves room for, beside what the server holds already
// (every thread's database connection, the log, the event loops) and a reserve; fewer when asked.
std::size_t ZaltServer::sizeConnectionCap() {
    const DescriptorBudget& budget = descriptors_ = measureDescriptors();
    const std::size_t fits = budget.forConnections();
    const std::string limit = std::to_string(budget.limit);
    if (fits == 0)
        throw std::runtime_error(
            "o limite de descritores de arquivo (" + limit +
            ") não deixa lugar para conexões: " + std::to_string(budget.inUse) +
            " já estão abertos (o banco de dados de cada thread, os registros, os laços de "
            "eventos) e " +
            std::to_string(budget.reserve) + " ficam de reserva." + kRaiseDescriptorLimit);
    std::size_t cap = fits;
    if (config_.maxConnections > fits)
        log_.notice("--max-connections " + std::to_string(config_.maxConnections) +
                    " não cabe no limite de descritores de arquivo (" + limit + "): até " +
                    std::to_string(fits) + " conexões");
    else if (config_.maxConnections > 0)
        cap = config_.maxConnections;
    return cap;
}

void ZaltServer::logTlsIdentity(const TlsIdentity& identity) {
    log_.info("HTTPS com o certificado " + identity.files().certificate.string() + ", válido até " +
              formatUtc(identity.notAfter()));
    logCertificateLine(certificateWatch_.serve(identity.files().certificate, identity.notAfter(),
                                               std::chrono::system_clock::now()));
}

void ZaltServer::logCertificateLine(const std::optional<CertificateWatch::Line>& line) {
    if (!line) return;
    if (line->error)
        log_.error("HTTPS", line->text);
    else
        log_.notice(line->text);
}

void ZaltServer::startCertificateWatch() {
    std::lock_guard lock(watchMutex_);
    if (!https() || watchStop_ || watchThread_.joinable()) return;
    watchThread_ = std::thread([this] {
        std::unique_lock lock(watchMutex_);
        while (!watchStopped_.wait_for(lock, CertificateWatch::kCheckEvery, [this] { return watchStop_; })) {
            lock.unlock();
            logCertificateLine(certificateWatch_.check(std::chrono::system_clock::now()));
            lock.lock();
        }
    });
}

// From any thread, once or more: the first call takes the thread and joins it.
void ZaltServer::stopCertificateWatch() {
    std::thread watch;
    {
        std::lock_guard lock(watchMutex_);
        watchStop_ = true;
        watch.swap(watchThread_);
    }
    watchStopped_.notify_all();
    if (watch.joinable()) watch.join();
}

bool ZaltServer::reloadTls() {
    if (!config_.tls) {
        log_.notice("o servidor não usa HTTPS: não há certificado a recarregar aqui. Se um proxy à frente "
                    "dele faz o HTTPS, o certificado é do proxy: recarregue-o (systemctl reload nginx)");
        return false;
    }
    try {
        auto identity = TlsIdentity::load(*config_.tls);
        http_->useTls(identity); // served before it is said to be
        logTlsIdentity(*identity);
        return true;
    } catch (const std::exception& e) {
        log_.notice(std::string("certificado novo recusado, o anterior continua em uso: ") + e.what());
        return false;
    }
}

// LOGIN hashes a password (a fifth of a second at the interactive cost): its handler runs on the loop
// first, which refuses it there when it waits out repeated failures (LoginThrottle) and otherwise
// sends it to the login queue. A command that may write runs on the workers whatever its recent runs
// cost, and so does one with an upkeep (a write, due at any run): a write waits for the writer's turn
// and a sync to disk, which on a loop every connection of the loop would wait for. A read whose reply
// is kept, or whose recent runs were quick, stays on its loop; a long read goes to the readers' pool,
// any other to the workers. Requests that name no registered command are answered at once on the loop.
Placement ZaltServer::place(const HttpExchange& request) const {
    const std::string name = requestedCommand(request.target);
    if (isLogin(name)) return Placement::Loop;
    const CommandDef* def = name.empty() ? nullptr : registry_.find(name);
    if (!def) return Placement::Loop;
    if (def->writes || def->upkeep) return Placement::Workers;
    if (costs_.isQuick(def->name)) return Placement::Loop;
    if (!def->keepsReply) return Placement::Workers;
    return dispatcher_.hasKeptReply(requestOf(request.target, request.cookie)) ? Placement::Loop : Placement::Reads;
}

ZaltServer::~ZaltServer() {
    stop();
}

ClientAddress ZaltServer::clientOf(const HttpExchange& ex) const {
    return clientAddress(ex.peer, ex.forwardedFor, trustedProxy_);
}

// The login's account is the login as typed, and its address is known when that account succeeded
// from it lately: such a login goes in the known line of the login queue, and is still checked while
// the account waits out failures from elsewhere. An account that does not exist never did, like an
// existing one never logged into from there: neither tells anything of which accounts exist.
LoginThrottle::Attempt ZaltServer::loginAttempt(const Request& req, const ClientAddress& client) const {
    LoginThrottle::Attempt attempt(loginThrottle_, req.text("EMPRESA"), req.text("USUARIO"), client.network);
    attempt.setKnown(knownAddresses_.known(attempt.account(), attempt.address()));
    return attempt;
}

LoginQueue::Owner ZaltServer::loginOwner(const LoginThrottle::Attempt& attempt) const {
    return {attempt.address(), attempt.account(), attempt.known()};
}

void ZaltServer::serve(HttpExchange& ex) {
    // The path ends at the first "?"; everything after it is the query, "?" and "=" included.
    const std::size_t mark = ex.target.find('?');
    const std::string_view path = ex.target.substr(0, mark);
    if (ex.method != "GET" || path != kEndpointPath) {
        ex.status = 404;
        ex.contentType = "text/plain";
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    const Request req = requestOf(ex.target, ex.cookie);
    if (!isLogin(req.command()))
        answer(ex, dispatcher_.dispatch(req), started);
    else if (!serveLogin(ex, req, started))
        return; // not answered yet: it waits in the login queue
    ex.headers.emplace_back("Cache-Control", "no-store");
}

// A login is seen first on the loop that read it: refused there when it is locked out for repeated
// failures, sent on to the login queue otherwise, in its account's turn; a password is never hashed
// on a loop. In its turn the throttle decides again, where it counts: a login locked out meanwhile is
// refused; one whose account or address has its allowance taken by attempts in flight is held back,
// and runs again once one of those is decided; any other is let through, hashed, and counted as it
// ends. A login the queue turned away is answered that the server is busy: not checked, no failure.
// False when nothing was answered (sent on, or held back).
bool ZaltServer::serveLogin(HttpExchange& ex, const Request& req,
                            std::chrono::steady_clock::time_point started) {
    if (ex.busy) {
        ex.body = refusalReply("LOGIN", kServerBusyText).body;
        noteBusyLogin();
        return true;
    }
    const ClientAddress client = clientOf(ex);
    const LoginThrottle::Attempt attempt = loginAttempt(req, client);
    LoginThrottle::Lockout lockout;
    bool toQueue = ex.onLoop; // on its loop a login is refused or sent on, never let through
    if (ex.onLoop) {
        if (const auto found = loginThrottle_.lockout(attempt); found.left > kLoopRefusalMargin)
            lockout = found;
    } else {
        const LoginThrottle::Admission admission = loginThrottle_.admit(attempt);
        lockout = admission.lockout;
        toQueue = admission.held;
    }
    if (lockout) {
        Reply refusal = refusalReply("LOGIN", loginThrottledText(lockout.left));
        refusals_.refused({lockout.ofAddress ? attempt.address() : attempt.addressAndAccount(), lockout,
                           client.text, req.text("EMPRESA"), req.text("USUARIO"), refusal.logResult,
                           std::chrono::steady_clock::now() - started});
        ex.body = std::move(refusal.body);
        return true;
    }
    if (toQueue) {
        ex.runElsewhere = Placement::Login;
        ex.loginOwner = loginOwner(attempt);
        return false;
    }
    Dispatcher::Outcome out = dispatcher_.dispatch(req);
    if (out.served().newSessionToken.empty()) {
        loginThrottle_.failed(attempt);
    } else {
        loginThrottle_.succeeded(attempt);
        knownAddresses_.succeeded(attempt.account(), attempt.address());
    }
    const LoginOf login{client, req};
    answer(ex, std::move(out), started, &login);
    return true;
}

// Logins turned away busy write no login line (they say nothing of their client): the operator reads
// of them once a minute at most, with how many there were.
void ZaltServer::noteBusyLogin() {
    std::lock_guard lock(busyMutex_);
    busyNotice_.report(
        [this](std::string_view line) { log_.notice(line); },
        [this] {
            return "servidor ocupado: login recusado sem verificar a senha, pois esperaria mais de " +
                   std::to_string(config_.limits.loginWait.count()) +
                   " ms na fila de logins ou o endereço já ocupa sua parte dela";
        });
}

// The reply of a dispatched request, its log line, and what its run says of the command's cost.
void ZaltServer::answer(HttpExchange& ex, Dispatcher::Outcome out,
                        std::chrono::steady_clock::time_point started, const LoginOf* login) {
    const auto took = std::chrono::steady_clock::now() - started;
    // Only a run of the handler tells what the command costs: kept replies and early refusals are
    // quick whatever the command, and must not bring a heavy command back onto the loops.
    if (out.handlerRan) costs_.record(out.command, took);
    const Reply& reply = out.served();
    if (!reply.newSessionToken.empty())
        ex.headers.emplace_back(
            "Set-Cookie",
            std::string(kSessionCookie) + "=" + reply.newSessionToken +
                "; Path=/; HttpOnly; SameSite=Strict" +
                (https() || forwardedOverHttps(ex.peer, ex.forwardedProto, trustedProxy_) ? "; Secure" : ""));
    if (login)
        log_.login(reply.newSessionToken.empty() ? AccessLog::Login::Failed : AccessLog::Login::Succeeded,
                   login->client.text, login->request.text("EMPRESA"), login->request.text("USUARIO"),
                   reply.logResult, took);
    else if (config_.accessLog)
        log_.request(out.command, reply.logResult, took);
    // A kept reply's body goes out as it is kept, shared with the other requests it answers.
    if (out.kept)
        ex.sharedBody = std::shared_ptr<const std::string>(out.kept, &out.kept->body);
    else
        ex.body = std::move(out.reply.body);
}

namespace {

// Plain HTTP carries passwords and session cookies in the clear: off the loopback, only when asked.
void refusePlainHttpOffLoopback(const ServerConfig& config) {
    if (!config.tls && !config.plainHttpOffLoopback && !isLoopbackHost(config.host).value_or(true))
        throw std::runtime_error(
            "recusado escutar em " + config.host +
            " com HTTP sem criptografia: as senhas e as sessões passariam em claro pela rede.\n"
            "Use --tls-cert e --tls-key para servir HTTPS. Se o HTTPS termina num proxy nesta mesma máquina, "
            "deixe o --listen de fora: o servidor escuta em 127.0.0.1, onde o proxy o alcança. Se o proxy está "
            "em outra máquina, --plain-http, com a porta alcançável só por ele.");
}

} // namespace

void ZaltServer::checkStart(const ServerConfig& config) {
    if (config.tls) TlsIdentity::load(*config.tls);
    trustedProxyOf(config.trustedProxy);
    refusePlainHttpOffLoopback(config);
    try {
        checkListen(config.host, config.port);
    } catch (const BindError& e) {
        throw std::runtime_error(bindFailureText(config.host, config.port, e.code()));
    }
}

void ZaltServer::bind() {
    if (port_ >= 0) return;
    refusePlainHttpOffLoopback(config_);
    try {
        port_ = http_->bind(config_.host, config_.port);
    } catch (const BindError& e) {
        port_ = -1;
        throw std::runtime_error(bindFailureText(config_.host, config_.port, e.code()));
    }
}

void ZaltServer::run() {
    bind();
    startCertificateWatch();
    startSessionRefresh();
    http_->run();
}

void ZaltServer::start() {
    bind();
    startCertificateWatch();
    startSessionRefresh();
    http_->start();
}

void ZaltServer::startSessionRefresh() {
    sessions_.startRefreshing([this](std::string_view detail) { log_.error("sessões", detail); },
                              config_.sessionRefresh);
}

// The last uses of the sessions are written once no request can make more.
void ZaltServer::stop() {
    stopCertificateWatch();
    http_->stop();
    sessions_.stopRefreshing();
}

} // namespace zalt::backend
