#include "http/ZaltServer.h"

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
// to the login pool, which refuses it there, unhashed, if the wait has not ended meanwhile. The check
// on the loop follows the placement at once, well within this: the wait does not end in between,
// and a password is not hashed on a loop.
constexpr std::chrono::milliseconds kLoopRefusalMargin{10};

} // namespace

ZaltServer::ZaltServer(ServerConfig config)
    : config_(std::move(config)), log_(config_.logSink),
      tls_(config_.tls ? TlsIdentity::load(*config_.tls) : nullptr),
      store_(config_.database,
             [log = AccessLog(config_.logSink)](std::string_view line) mutable { log.notice(line); }),
      dispatcher_(registry_, sessions_, store_, log_, config_.settings), costs_(kQuickCommand),
      trustedProxy_(trustedProxyOf(config_.trustedProxy)), loginThrottle_(config_.loginLimits) {
    registerAllCommands(registry_, sessions_, config_.settings);
    const HttpThreads threads{static_cast<unsigned>(std::max(0, config_.threads)),
                              static_cast<unsigned>(std::max(0, config_.workers))};
    http_ = std::make_unique<HttpService>(config_.limits, threads, [this](HttpExchange& ex) { serve(ex); },
                                          [this](const HttpExchange& request) { return place(request); });
    if (tls_) {
        logTlsIdentity(*tls_);
        http_->useTls(tls_);
    }
}

void ZaltServer::logTlsIdentity(const TlsIdentity& identity) {
    log_.info("HTTPS com o certificado " + identity.files().certificate.string() + ", válido até " +
              formatUtc(identity.notAfter()));
    if (const std::string warning = identity.expiryWarning(); !warning.empty()) log_.notice(warning);
}

bool ZaltServer::reloadTls() {
    if (!config_.tls) {
        log_.notice("o servidor não usa HTTPS: não há certificado a recarregar");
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

// LOGIN hashes a password (a fifth of a second at the interactive cost): the slow pool, unless it
// waits out repeated failures (LoginThrottle), which is refused at once on the loop. A command
// that may write runs on the workers whatever its recent runs cost, and so does one with an upkeep (a
// write, due at any run): a write waits for the writer's turn and a sync to disk, which on a loop
// every connection of the loop would wait for. A read whose reply is kept, or whose recent runs were quick,
// stays on its loop; a long read goes to the readers' pool, any other to the workers. Requests that
// name no registered command are answered at once on the loop.
Placement ZaltServer::place(const HttpExchange& request) const {
    const std::string name = requestedCommand(request.target);
    if (isLogin(name)) {
        const Request req = requestOf(request.target, request.cookie);
        const auto wait = loginThrottle_.waitOf(loginAttempt(req, clientOf(request)));
        return wait > kLoopRefusalMargin ? Placement::Loop : Placement::Slow;
    }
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

LoginThrottle::Attempt ZaltServer::loginAttempt(const Request& req, const ClientAddress& client) const {
    return {loginThrottle_, req.text("EMPRESA"), req.text("USUARIO"), client.network};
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
    ex.headers.emplace_back("Cache-Control", "no-store");
    if (!isLogin(req.command())) return answer(ex, dispatcher_.dispatch(req), started);

    // Checked again here, where it counts: a login that began to wait while it was queued is refused
    // too, and one let through counts as a failure until it succeeds.
    const ClientAddress client = clientOf(ex);
    const LoginThrottle::Attempt attempt = loginAttempt(req, client);
    if (const auto wait = loginThrottle_.admit(attempt); wait > LoginThrottle::Clock::duration::zero()) {
        Reply refusal = refusalReply("LOGIN", loginThrottledText(wait));
        log_.loginRefused(client.text, req.text("EMPRESA"), req.text("USUARIO"), refusal.logResult,
                          std::chrono::steady_clock::now() - started);
        ex.body = std::move(refusal.body);
        return;
    }
    Dispatcher::Outcome out = dispatcher_.dispatch(req);
    if (!out.served().newSessionToken.empty()) loginThrottle_.succeeded(attempt);
    answer(ex, std::move(out), started);
}

// The reply of a dispatched request, its log line, and what its run says of the command's cost.
void ZaltServer::answer(HttpExchange& ex, Dispatcher::Outcome out,
                        std::chrono::steady_clock::time_point started) {
    const auto took = std::chrono::steady_clock::now() - started;
    // Only a run of the handler tells what the command costs: kept replies and early refusals are
    // quick whatever the command, and must not bring a heavy command back onto the loops.
    if (out.handlerRan) costs_.record(out.command, took);
    const Reply& reply = out.served();
    if (!reply.newSessionToken.empty())
        ex.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + reply.newSessionToken +
                                                  "; Path=/; HttpOnly; SameSite=Strict" +
                                                  (https() ? "; Secure" : ""));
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
            "Use --tls-cert e --tls-key para servir HTTPS, ou --plain-http se o HTTPS termina num proxy "
            "à frente do servidor.");
}

std::runtime_error listenFailure(const ServerConfig& config) {
    return std::runtime_error("não foi possível escutar em " + config.host + ":" +
                              std::to_string(config.port));
}

} // namespace

void ZaltServer::checkStart(const ServerConfig& config) {
    if (config.tls) TlsIdentity::load(*config.tls);
    trustedProxyOf(config.trustedProxy);
    refusePlainHttpOffLoopback(config);
    try {
        checkListen(config.host, config.port);
    } catch (const std::exception&) {
        throw listenFailure(config);
    }
}

void ZaltServer::bind() {
    if (port_ >= 0) return;
    refusePlainHttpOffLoopback(config_);
    try {
        port_ = http_->bind(config_.host, config_.port);
    } catch (const std::exception&) {
        port_ = -1;
        throw listenFailure(config_);
    }
}

void ZaltServer::run() {
    bind();
    http_->run();
}

void ZaltServer::start() {
    bind();
    http_->start();
}

void ZaltServer::stop() {
    http_->stop();
}

} // namespace zalt::backend
