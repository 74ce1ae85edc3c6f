#pragma once
// One decoded request: the query keys and values (decoded, keys case-sensitive as the client
// spells them) and the session cookie. The readers below refuse what a command cannot use, with a
// Portuguese text (Refused), so a command reads its keys in a line each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zalt::backend {

// Strict whole number: only the digits 0-9 (at least one, at most 18), no sign, blank or other
// character. "12abc", "1 OR 1=1", " 7", "-1", "" all give nothing.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

// ASCII letters compared without case, every other byte as it is ("comando" equals "COMANDO").
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

class Request {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;

    Request(Params params, std::string sessionToken = {});

    // The value of comando / COMANDO / Comando (the key in any case).
    std::string_view command() const { return command_; }
    const std::string& sessionToken() const { return sessionToken_; }
    // Every key and value as they came, in order.
    const Params& params() const { return params_; }

    // The first value of the key, spelled exactly; null when absent.
    const std::string* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // The value, or the empty text when absent.
    std::string_view text(std::string_view key) const;

    // Present (may be empty), else Refused.
    std::string_view requireText(std::string_view key) const;
    // Present and a strict whole number, else Refused.
    std::int64_t requireWholeNumber(std::string_view key) const;
    // Absent or empty: nothing; present: a strict whole number, else Refused.
    std::optional<std::int64_t> optionalWholeNumber(std::string_view key) const;

private:
    Params params_;
    std::string sessionToken_;
    std::string command_;
};

std::string missingKeyText(std::string_view key);
std::string invalidValueText(std::string_view key);

} // namespace zalt::backend
