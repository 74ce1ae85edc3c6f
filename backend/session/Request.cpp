/*
 * Holds a decoded request's keys and values, with helpers that read them strictly. The constructor
 * picks the command once. find scans the pairs for an exact key, and the require readers build on
 * it, throwing Refused with the Portuguese texts below when a key is absent or is not a strict
 * whole number.
 */
#include "session/Request.h"

#include "replies/Reply.h"

namespace zalt::backend {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    // Eighteen digits reach at most 999,999,999,999,999,999, which is below the int64 maximum of
    // about 9.22e18, so the loop below cannot overflow. Leading zeros pass ("0100" gives 100).
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string missingKeyText(std::string_view key) {
    return "Parâmetro obrigatório não informado: " + std::string(key) + ".";
}

std::string invalidValueText(std::string_view key) {
    return "Valor inválido no parâmetro " + std::string(key) + ".";
}

Request::Request(Params params, std::string sessionToken)
    : params_(std::move(params)), sessionToken_(std::move(sessionToken)) {
    // The first key spelled comando in any case wins; without one, command() is empty.
    for (const auto& [k, v] : params_)
        if (equalsIgnoringAsciiCase(k, "comando")) {
            command_ = v;
            break;
        }
}

const std::string* Request::find(std::string_view key) const {
    for (const auto& [k, v] : params_)
        if (k == key) return &v;
    return nullptr;
}

std::string_view Request::text(std::string_view key) const {
    const std::string* v = find(key);
    return v ? std::string_view(*v) : std::string_view();
}

std::string_view Request::requireText(std::string_view key) const {
    const std::string* v = find(key);
    if (!v) throw Refused(missingKeyText(key));
    return *v;
}

std::int64_t Request::requireWholeNumber(std::string_view key) const {
    const auto n = parseWholeNumber(requireText(key));
    if (!n) throw Refused(invalidValueText(key));
    return *n;
}

std::optional<std::int64_t> Request::optionalWholeNumber(std::string_view key) const {
    const std::string* v = find(key);
    // An empty value counts as absent here, whereas requireWholeNumber refuses it as invalid.
    if (!v || v->empty()) return std::nullopt;
    const auto n = parseWholeNumber(*v);
    if (!n) throw Refused(invalidValueText(key));
    return n;
}

} // namespace zalt::backend
