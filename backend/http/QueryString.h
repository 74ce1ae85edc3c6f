#pragma once
// The query string of a request URL, read the way the client writes it: pairs separated by "&",
// the key ending at the first "=" of its pair, key and value each percent-decoded once. The client
// encodes only "& = # % +" and the blank, so any other character ("?", a second "=") arrives raw
// and is data of the value.

#include "session/Request.h"

#include <string>
#include <string_view>

namespace zalt::backend {

// "%41" -> "A" (either case of hexadecimal digits). A "%" not followed by two hexadecimal digits is
// kept as it stands; "+" stays "+" (the client sends a plus sign as "%2B" and a blank as "%20").
std::string percentDecode(std::string_view text);

// Every pair in order, repeated keys included. An empty pair ("a=1&&b=2") is skipped; a pair
// without "=" is a key with an empty value.
Request::Params parseQueryString(std::string_view query);

// The pairs as they stand, not decoded: visit(key, value) for each, in order, until it returns false.
template <class Visit> void forEachRawPair(std::string_view query, Visit visit) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const bool more = eq == std::string_view::npos ? visit(pair, std::string_view())
                                                       : visit(pair.substr(0, eq), pair.substr(eq + 1));
        if (!more) return;
    }
}

} // namespace zalt::backend
