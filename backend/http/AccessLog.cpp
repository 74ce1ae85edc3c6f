#include "http/AccessLog.h"

#include <unistd.h>

#include <algorithm>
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

// The length of the valid UTF-8 character at the start of `text` (no overlong form, no surrogate,
// none above U+10FFFF), or 0 when it starts none.
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
    return length;
}

void appendHex(std::string& out, unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

// A control character: C0, DEL, or C1 (U+0080 to U+009F, two bytes in UTF-8).
bool isControl(std::string_view character) {
    const auto c = static_cast<unsigned char>(character[0]);
    return character.size() == 1 ? c < 0x20 || c == 0x7F
                                 : c == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

// `text` cut to at most `limit` bytes as written, "..." after it when cut. It goes through `put` a
// valid UTF-8 character at a time (never split by the cut), and any other byte as "\xHH", which
// counts as the four bytes it takes: the bound holds whatever bytes were sent.
template <class Put> void appendCut(std::string& out, std::string_view text, std::size_t limit, Put put) {
    const std::size_t start = out.size();
    while (!text.empty()) {
        const std::size_t before = out.size();
        const std::size_t length = utf8Length(text);
        if (length == 0)
            appendHex(out, static_cast<unsigned char>(text[0]));
        else
            put(text.substr(0, length));
        if (out.size() - start > limit) {
            out.resize(before);
            out += "...";
            return;
        }
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
}

// A text taken from a request, escaped so that it cannot end its field or forge a line: "\"" and
// "\\", "\xHH" for each byte of a control character, and for an unquoted field a blank too.
void appendEscaped(std::string& out, std::string_view text, std::size_t limit, bool quoted = true) {
    appendCut(out, text, limit, [&](std::string_view character) {
        const char c = character[0];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (isControl(character) || (c == ' ' && !quoted)) {
            for (const char byte : character)
                appendHex(out, static_cast<unsigned char>(byte));
        } else {
            out += character;
        }
    });
}

// The server's own texts: a control character made a blank.
void appendClean(std::string& out, std::string_view text, std::size_t limit = 160) {
    appendCut(out, text, limit, [&](std::string_view character) {
        if (isControl(character))
            out += ' ';
        else
            out += character;
    });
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
