#pragma once
// The server's log: a line per request (for ordinary requests, only when the server is asked to:
// ServerConfig::accessLog), UTC time, command, result (status text or row count) and duration. The
// line never holds the query string, the password or the session cookie: only the registered
// command name and the server's own result text go in. A login's line names the client's address
// and the account as typed, after a mark: ENTRADA for a login that succeeded, FALHA for one that
// failed, BLOQUEIO for one refused for the failures before it (LoginThrottle, RefusalLog), so that an
// operator, or a tool such as fail2ban, can pick out the addresses that guess. Every text taken from
// a request is escaped ("\"", "\\", "\xHH" for each byte of a control character and for each byte
// that is not part of valid UTF-8; a blank too outside quotes): each line reads one way, whatever was
// sent. Each field is cut to a number of bytes as written (an escaped byte counts as its four), so
// that a login's line stays within a few hundred bytes whatever the request holds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zalt::backend {

class AccessLog {
public:
    using Sink = std::function<void(std::string_view line)>; // gets the line with its trailing "\n"

    explicit AccessLog(Sink sink = {}); // default: standard error, one write per line
    void request(std::string_view command, std::string_view result, std::chrono::nanoseconds duration);
    enum class Login { Succeeded, Failed, Refused }; // ENTRADA, FALHA, BLOQUEIO
    // "... FALHA 203.0.113.7 LOGIN EMPRESA="100" USUARIO="admin" "Usuário ou senha..." 201.456 ms"
    void login(Login outcome, std::string_view address, std::string_view company, std::string_view user,
               std::string_view result, std::chrono::nanoseconds duration);
    // Refusals counted since the line above: "... BLOQUEIO 203.0.113.7 LOGIN EMPRESA="100"
    // USUARIO="admin" "mais 5321 tentativas recusadas"" (anyAccount: of this address, any account).
    void loginRefusals(std::string_view address, std::string_view company, std::string_view user,
                       bool anyAccount, std::uint64_t count);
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
