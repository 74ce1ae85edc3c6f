/*
 * Splits a raw query into pairs with forEachRawPair, then percent-decodes each key and value on
 * its own, so a decoded "%26" stays inside its value instead of splitting the pair.
 */
#include "http/QueryString.h"

namespace zalt::backend {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound needs two characters after the "%": "%4a" gives hi 4 and lo 10, so the byte is
        // 74, while a "%4" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Request::Params parseQueryString(std::string_view query) {
    Request::Params params;
    forEachRawPair(query, [&](std::string_view key, std::string_view value) {
        params.emplace_back(percentDecode(key), percentDecode(value));
        return true;
    });
    return params;
}

} // namespace zalt::backend
