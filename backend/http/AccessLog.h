#pragma once
// One line per request: UTC time, command, result (status text or row count) and duration. The
// line never holds the query string, the password or the session cookie: only the registered
// command name and the server's own result text go in.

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
