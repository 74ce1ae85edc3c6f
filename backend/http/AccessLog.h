#pragma once
// One line per request: UTC time, command, result (status text or row count) and duration. The
// line never holds the query string, the password or the session cookie: only the registered
// command name and the server's own result text go in. A login refused for the failures before it
// (LoginThrottle) gets its own line, marked BLOQUEIO, with the client's address and the account as
// typed, so that an operator, or a tool such as fail2ban, can pick out the addresses that guess.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zalt::backend {

class AccessLog {
public:
    using Sink = std::function<void(std::string_view line)>; // gets the line with its trailing "\n"

    explicit AccessLog(Sink sink = {}); // default: standard error, one write per line
    void request(std::string_view command, std::string_view result, std::chrono::nanoseconds duration);
    // "... BLOQUEIO 203.0.113.7 LOGIN EMPRESA="100" USUARIO="admin" "Muitas tentativas..." 0.012 ms"
    void loginRefused(std::string_view address, std::string_view company, std::string_view user,
                      std::string_view result, std::chrono::nanoseconds duration);
    void error(std::string_view command, std::string_view detail);
    // A line of the server's own, not tied to a request, marked AVISO (what a migration of the
    // database reports, a certificate refused).
    void notice(std::string_view detail);
    // The same without the mark: what the server does, nothing to look into.
    void info(std::string_view detail);

private:
    void emit(std::string line);
    Sink sink_;
};

} // namespace zalt::backend
