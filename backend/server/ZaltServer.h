#pragma once
// The running server: the store, the sessions, the command table and the HTTP endpoint
// /Zuvurazev/ZaltEmissao.asp on HttpService (event-driven connections; quick commands and kept
// replies on the loops, long reads on the readers' pool, writes and the others on the workers).
// The program (server/Serve.cpp) and the tests build it the same way.

#include "commands/Registry.h"
#include "commands/Settings.h"
#include "http/AccessLog.h"
#include "http/CertificateWatch.h"
#include "http/ClientAddress.h"
#include "http/CommandCosts.h"
#include "http/DescriptorBudget.h"
#include "http/Dispatcher.h"
#include "http/HttpService.h"
#include "http/Listener.h"
#include "http/TlsIdentity.h"
#include "login/KnownAddresses.h"
#include "login/LoginThrottle.h"
#include "login/RefusalLog.h"
#include "session/Sessions.h"
#include "store/Database.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <system_error>

namespace zalt::backend {

inline constexpr std::string_view kEndpointPath = "/Zuvurazev/ZaltEmissao.asp";
inline constexpr std::string_view kSessionCookie = "ZALTSESSAO";
// A login turned away because it would wait too long for its password hash (HttpLimits::loginWait).
inline constexpr std::string_view kServerBusyText = "O servidor está ocupado. Tente novamente em instantes.";
// A command whose recent runs took less than this runs on the event loop that read it, so a cheap
// request on that loop waits about this long at most behind it while the estimate holds.
inline constexpr std::chrono::microseconds kQuickCommand{500};

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8080;   // 0: any free port (see boundPort())
    int threads = 0;   // event loops that serve the connections; 0: one per two cores
    int workers = 0;   // threads that run the commands; 0: one per core
    HttpLimits limits; // header size, read, idle and write timeouts per connection
    // Connections open at once; 0, or more than the descriptor limit leaves room for: as many as it
    // does (DescriptorBudget).
    std::size_t maxConnections = 0;
    LoginLimits loginLimits; // when repeated wrong logins wait, and for how long
    // The reverse proxy whose X-Forwarded-For header names the client, and whose X-Forwarded-Proto
    // header says the request came over HTTPS (ClientAddress); empty: none.
    std::string trustedProxy;
    std::filesystem::path database;
    // How often the last uses of the sessions are written (SessionManager); shorter in tests.
    std::chrono::milliseconds sessionRefresh = SessionManager::kRefreshEvery;
    SessionLimits sessionLimits; // the idle limit, the sessions of one user at once
    ServerSettings settings;
    AccessLog::Sink logSink; // empty: standard error
    // A line for every request too, not only for logins, refusals, warnings and errors (which always
    // have theirs): off unless asked, so that a flood of ordinary requests cannot crowd them out.
    bool accessLog = false;
    // HTTPS with this certificate and key; none: plain HTTP, which listens only on the loopback
    // unless plainHttpOffLoopback (TLS ends in a proxy in front of the server).
    std::optional<TlsFiles> tls;
    bool plainHttpOffLoopback = false;
};

class ZaltServer {
public:
    // Reads the certificate (throws std::runtime_error naming a file that cannot serve), opens (and
    // migrates) the database and the connections of every thread that serves requests, sizes the
    // connection cap (throws std::runtime_error when the descriptor limit leaves no room); throws
    // std::invalid_argument for a trusted proxy that is not an address.
    explicit ZaltServer(ServerConfig config);
    // Every reason not to start that needs no database, so that a refused start creates none: the
    // certificate and key and the trusted proxy (as the constructor reads them), plain HTTP off the
    // loopback and an address or port that cannot be bound (as bind() refuses them). Throws as they do.
    static void checkStart(const ServerConfig& config);
    ~ZaltServer();
    ZaltServer(const ZaltServer&) = delete;
    ZaltServer& operator=(const ZaltServer&) = delete;

    Store& store() { return store_; }
    SessionManager& sessions() { return sessions_; }
    CommandRegistry& registry() { return registry_; }
    // How long each command took lately, which decides where its next run goes.
    CommandCosts& costs() { return costs_; }
    const LoginThrottle& loginThrottle() const { return loginThrottle_; }
    const ServerSettings& settings() const { return config_.settings; }

    bool https() const { return config_.tls.has_value(); }
    // Reads the certificate and key again: a good pair serves every handshake from now on, and is
    // logged with its end of validity; a bad one is logged (AVISO) and the last good pair stays.
    // True when the new pair is served.
    bool reloadTls();

    // Throws std::runtime_error when the address cannot be bound (naming the system's reason), or
    // would carry plain HTTP off the loopback without plainHttpOffLoopback.
    void bind();
    int boundPort() const { return port_; }
    void run();   // serves until stop(); binds first when not bound yet
    void start(); // bind, then serve on threads of their own; returns once it accepts connections
    // From any thread: closes every connection, waits for running commands, then writes the last
    // uses of the sessions.
    void stop();
    std::size_t openConnections() const { return http_->openConnections(); }
    std::size_t idleConnections() const { return http_->idleConnections(); }
    std::size_t queuedLogins() const { return http_->queuedLogins(); }
    // The connections open at once at most, and the descriptor budget it was sized from.
    std::size_t maxConnections() const { return maxConnections_; }
    const DescriptorBudget& descriptors() const { return descriptors_; }

private:
    // A login's line names its client and account.
    struct LoginOf {
        const ClientAddress& client;
        const Request& request;
    };

    void serve(HttpExchange& ex);
    bool serveLogin(HttpExchange& ex, const Request& req, std::chrono::steady_clock::time_point started);
    void answer(HttpExchange& ex, Dispatcher::Outcome out, std::chrono::steady_clock::time_point started,
                const LoginOf* login = nullptr);
    void logTlsIdentity(const TlsIdentity& identity);
    void logCertificateLine(const std::optional<CertificateWatch::Line>& line);
    void startCertificateWatch();
    void stopCertificateWatch();
    void startSessionRefresh();
    std::size_t sizeConnectionCap();
    Placement place(const HttpExchange& request) const;
    ClientAddress clientOf(const HttpExchange& ex) const;
    LoginThrottle::Attempt loginAttempt(const Request& req, const ClientAddress& client) const;
    void noteBusyLogin();
    LoginQueue::Owner loginOwner(const LoginThrottle::Attempt& attempt) const;

    ServerConfig config_;
    AccessLog log_;
    std::shared_ptr<TlsIdentity> tls_; // read before the database is opened
    Store store_;
    SessionManager sessions_;
    CommandRegistry registry_;
    Dispatcher dispatcher_;
    CommandCosts costs_;
    std::optional<ClientAddress> trustedProxy_;
    LoginThrottle loginThrottle_;
    KnownAddresses knownAddresses_; // where each account's login succeeded lately: its logins go first
    // Logins turned away busy: a line once a minute at most.
    std::mutex busyMutex_;
    OccasionalNotice busyNotice_;
    RefusalLog refusals_;
    std::unique_ptr<HttpService> http_;
    DescriptorBudget descriptors_;
    std::size_t maxConnections_ = 0;
    int port_ = -1;
    // HTTPS: the end of the certificate served, checked every hour on a thread of its own.
    CertificateWatch certificateWatch_;
    std::mutex watchMutex_;
    std::condition_variable watchStopped_;
    bool watchStop_ = false;
    std::thread watchThread_;
};

// Why the server could not listen on host:port, for the operator: the system's reason, and what to do
// where it is plain (a port below 1024 without the privilege).
std::string bindFailureText(const std::string& host, int port, const std::error_code& reason);

// The cookie header's value of `name` ("a=1; ZALTSESSAO=ab12" -> "ab12"), or empty.
std::string cookieValue(std::string_view header, std::string_view name);

} // namespace zalt::backend
