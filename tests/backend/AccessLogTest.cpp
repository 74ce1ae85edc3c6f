// The access log's lines: every text taken from a request escaped, so that a line reads one way
// whatever was sent (a quote cannot close a field, a line break cannot start a line, a blank cannot
// split the unquoted command); the marks of the login lines.

#include "http/AccessLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;

class AccessLogLines : public ::testing::Test {
protected:
    AccessLog log_{[this](std::string_view line) { lines_.emplace_back(line); }};
    // The last line without its time stamp and its trailing "\n".
    std::string last() const {
        const std::string& line = lines_.back();
        EXPECT_EQ(line.back(), '\n');
        return line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 2);
    }
    std::vector<std::string> lines_;
};

TEST_F(AccessLogLines, FieldsTakenFromARequestAreEscaped) {
    struct Case {
        std::string user;
        std::string logged; // as USUARIO="..." holds it
    } cases[] = {
        {"admin", "admin"},
        {"x\" USUARIO=\"admin", "x\\\" USUARIO=\\\"admin"},
        {"a\\\" b", "a\\\\\\\" b"},
        {"a\nFALHA 10.0.0.9 LOGIN", "a\\x0AFALHA 10.0.0.9 LOGIN"},
        {std::string("a\r\t\0\x1b\x7f", 6), "a\\x0D\\x09\\x00\\x1B\\x7F"},
        {"Jos\xC3\xA9", "Jos\xC3\xA9"},
    };
    for (const Case& c : cases) {
        log_.login(AccessLog::Login::Failed, "198.51.100.7", "100", c.user, "Usuário ou senha inválidos.",
                   1ms);
        EXPECT_EQ(last(), "FALHA 198.51.100.7 LOGIN EMPRESA=\"100\" USUARIO=\"" + c.logged +
                              "\" \"Usuário ou senha inválidos.\" 1.000 ms");
        log_.loginRefusals("198.51.100.7", c.user, "admin", false, 3);
        EXPECT_EQ(last(), "BLOQUEIO 198.51.100.7 LOGIN EMPRESA=\"" + c.logged +
                              "\" USUARIO=\"admin\" \"mais 3 tentativas recusadas\"");
    }
    // The command stands unquoted: a blank in it is escaped too.
    log_.request("a b\"\n", "Comando desconhecido.", 2ms);
    EXPECT_EQ(last(), "a\\x20b\\\"\\x0A \"Comando desconhecido.\" 2.000 ms");
    log_.error("x y", "detalhe");
    EXPECT_EQ(last(), "ERRO x\\x20y: detalhe");
    for (const std::string& line : lines_)
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

// A field is cut by the bytes it takes as written, whatever bytes were sent: a byte that is not part
// of valid UTF-8 is written "\xHH" and counts as those four; a valid character is never split.
TEST_F(AccessLogLines, AFieldIsCutAtSixtyBytesAsWritten) {
    const std::string a59(59, 'a'), a60(60, 'a');
    const std::string hex80 = [] {
        std::string s;
        for (int i = 0; i < 15; ++i)
            s += "\\x80";
        return s;
    }();
    struct Case {
        std::string user;
        std::string logged; // as USUARIO="..." holds it
    } cases[] = {
        {a60, a60},
        {a60 + "b", a60 + "..."},
        {a60 + std::string(7900, '\x80'), a60 + "..."},
        {std::string(7900, '\x80'), hex80 + "..."},
        {a59 + "\xC3\xA9", a59 + "..."},                                  // "é" takes two bytes: not split
        {"Jos\xC3\xA9 \xF0\x9F\x98\x80", "Jos\xC3\xA9 \xF0\x9F\x98\x80"}, // valid UTF-8 stays
        {"a\xC3", "a\\xC3"},                                              // a character cut short
        {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},            // overlong forms of "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                              // a surrogate
        {"\xF4\x90\x80\x80\xFF", "\\xF4\\x90\\x80\\x80\\xFF"},            // beyond U+10FFFF, and 0xFF
        {"a\xC2\x85"
         "b",
         "a\\xC2\\x85b"}, // U+0085, a line break to some readers
        {std::string(30, '"'),
         [] {
             std::string s;
             for (int i = 0; i < 30; ++i)
                 s += "\\\"";
             return s;
         }()},
        {std::string(31, '\n'),
         [] {
             std::string s;
             for (int i = 0; i < 15; ++i)
                 s += "\\x0A";
             return s + "...";
         }()},
    };
    for (const Case& c : cases) {
        log_.login(AccessLog::Login::Failed, "198.51.100.7", "100", c.user, "texto", 1ms);
        EXPECT_EQ(last(),
                  "FALHA 198.51.100.7 LOGIN EMPRESA=\"100\" USUARIO=\"" + c.logged + "\" \"texto\" 1.000 ms")
            << c.logged;
    }
}

// Whatever a request holds, a login's line stays within a few hundred bytes, and so do the other
// lines with texts of a request in them.
TEST_F(AccessLogLines, EveryLineIsBoundedWhateverTheBytes) {
    for (const std::string unit : {"\x80", "\xFF", "\x01", "\"", "\xC2\x85", "\xF0\x9F\x98\x80", "a"}) {
        std::string text;
        while (text.size() < 10'000)
            text += unit;
        log_.login(AccessLog::Login::Failed, text, text, text, text, 1ms);
        log_.loginRefusals(text, text, text, true, 123456);
        log_.request(text, text, 1ms);
        log_.error(text, text);
        log_.notice(text);
    }
    for (const std::string& line : lines_) {
        const bool ofLogin = line.find(" LOGIN ") != std::string::npos;
        EXPECT_LE(line.size(), ofLogin ? 450u : 600u) << line;
    }
}

TEST_F(AccessLogLines, ALoginLineIsMarkedByItsOutcome) {
    struct Case {
        AccessLog::Login outcome;
        const char* mark;
    } cases[] = {{AccessLog::Login::Succeeded, "ENTRADA"},
                 {AccessLog::Login::Failed, "FALHA"},
                 {AccessLog::Login::Refused, "BLOQUEIO"}};
    for (const Case& c : cases) {
        log_.login(c.outcome, "2001:db8::7", "100", "admin", "texto", 0ms);
        EXPECT_EQ(last(), std::string(c.mark) +
                              " 2001:db8::7 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"texto\" 0.000 ms");
    }
    log_.loginRefusals("198.51.100.7", "100", "inventado", true, 1);
    EXPECT_EQ(last(),
              "BLOQUEIO 198.51.100.7 LOGIN EMPRESA=\"100\" USUARIO=\"inventado\" \"mais 1 tentativa recusada "
              "deste endereço, em qualquer conta\"");
}

} // namespace
} // namespace zalt::backend
