#include "http/AccessLog.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace zalt::backend {

namespace {

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return buf;
}

// `text` through `put`, one byte at a time, cut after `limit` characters (at a character start).
template <class Put> void appendCut(std::string& out, std::string_view text, std::size_t limit, Put put) {
    std::size_t n = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (n >= limit && (c & 0xC0u) != 0x80u) {
            out += "...";
            return;
        }
        ++n;
        put(c);
    }
}

// A text taken from a request, escaped so that it cannot end its field or forge a line: "\"" and
// "\\", "\xHH" for a control character, and for an unquoted field a blank too.
void appendEscaped(std::string& out, std::string_view text, std::size_t limit, bool quoted = true) {
    appendCut(out, text, limit, [&](unsigned char c) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || (c == ' ' && !quoted)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    });
}

// The server's own texts: control characters made blanks.
void appendClean(std::string& out, std::string_view text, std::size_t limit = 160) {
    appendCut(out, text, limit,
              [&](unsigned char c) { out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c); });
}

// The start of a login's line: mark, address and the account as typed.
std::string loginLine(std::string_view mark, std::string_view address, std::string_view company,
                      std::string_view user) {
    std::string line = timestamp();
    line += ' ';
    line += mark;
    line += ' ';
    appendEscaped(line, address, 60, false);
    line += " LOGIN EMPRESA=\"";
    appendEscaped(line, company, 60);
    line += "\" USUARIO=\"";
    appendEscaped(line, user, 60);
    line += '"';
    return line;
}

// The end of a request's line: the result in quotes and the duration.
void appendResult(std::string& line, std::string_view result, std::chrono::nanoseconds duration) {
    line += " \"";
    appendClean(line, result);
    char ms[32];
    std::snprintf(ms, sizeof ms, "\" %.3f ms", std::chrono::duration<double, std::milli>(duration).count());
    line += ms;
}

} // namespace

AccessLog::AccessLog(Sink sink) : sink_(std::move(sink)) {}

void AccessLog::emit(std::string line) {
    line += '\n';
    if (sink_) {
        sink_(line);
        return;
    }
    // One write() per line, so lines of concurrent requests do not interleave.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

void AccessLog::request(std::string_view command, std::string_view result,
                        std::chrono::nanoseconds duration) {
    std::string line = timestamp();
    line += ' ';
    appendEscaped(line, command, 60, false);
    appendResult(line, result, duration);
    emit(std::move(line));
}

void AccessLog::login(Login outcome, std::string_view address, std::string_view company,
                      std::string_view user, std::string_view result, std::chrono::nanoseconds duration) {
    const std::string_view mark = outcome == Login::Succeeded ? "ENTRADA"
                                  : outcome == Login::Failed  ? "FALHA"
                                                              : "BLOQUEIO";
    std::string line = loginLine(mark, address, company, user);
    appendResult(line, result, duration);
    emit(std::move(line));
}

void AccessLog::loginRefusals(std::string_view address, std::string_view company, std::string_view user,
                              bool anyAccount, std::uint64_t count) {
    std::string line = loginLine("BLOQUEIO", address, company, user);
    line +=
        " \"mais " + std::to_string(count) + (count == 1 ? " tentativa recusada" : " tentativas recusadas");
    if (anyAccount) line += " deste endereço, em qualquer conta";
    line += '"';
    emit(std::move(line));
}

void AccessLog::error(std::string_view command, std::string_view detail) {
    std::string line = timestamp();
    line += " ERRO ";
    appendEscaped(line, command, 60, false);
    line += ": ";
    appendClean(line, detail, 400);
    emit(std::move(line));
}

void AccessLog::notice(std::string_view detail) {
    std::string line = timestamp();
    line += " AVISO ";
    appendClean(line, detail, 400);
    emit(std::move(line));
}

void AccessLog::info(std::string_view detail) {
    std::string line = timestamp();
    line += ' ';
    appendClean(line, detail, 400);
    emit(std::move(line));
}

} // namespace zalt::backend
