#include "http/QueryString.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

using Params = Request::Params;

TEST(BackendQueryString, PairsSplitOnAmpersandsAndTheFirstEqualsSign) {
    struct Case {
        const char* query;
        Params expected;
    };
    const Case cases[] = {
        {"comando=LOGIN&EMPRESA=100", {{"comando", "LOGIN"}, {"EMPRESA", "100"}}},
        // A raw "?" or a second "=" is data of the value.
        {"comando=LOGIN&SENHA=zalt-admin?", {{"comando", "LOGIN"}, {"SENHA", "zalt-admin?"}}},
        {"SENHA=a?b=c&X=1", {{"SENHA", "a?b=c"}, {"X", "1"}}},
        {"DC_OBS==x==", {{"DC_OBS", "=x=="}}},
        {"A=?", {{"A", "?"}}},
        // Encoded separators stay inside their value; each value is decoded once only.
        {"SENHA=a%26b%3Dc%23d%25e%2Bf%20g", {{"SENHA", "a&b=c#d%e+f g"}}},
        {"X=%2541", {{"X", "%41"}}},
        // A plus sign is a plus sign (the client sends a blank as %20).
        {"X=1+1", {{"X", "1+1"}}},
        // Bytes of UTF-8 text, either case of hexadecimal digits.
        {"NM=S%C3%a3o", {{"NM", "São"}}},
        // A "%" without two hexadecimal digits stands as it is.
        {"X=100%&Y=%4&Z=%zz", {{"X", "100%"}, {"Y", "%4"}, {"Z", "%zz"}}},
        // Empty pairs are skipped; a key without "=" has an empty value; repeated keys are kept in order.
        {"&&A=1&&B&C=&A=2&", {{"A", "1"}, {"B", ""}, {"C", ""}, {"A", "2"}}},
        {"", {}},
        // Keys are decoded too and kept in the client's spelling.
        {"Id%5FEtb=7&id_etb=8", {{"Id_Etb", "7"}, {"id_etb", "8"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseQueryString(c.query), c.expected) << c.query;
}

TEST(BackendQueryString, EveryByteSurvivesEncodingAndDecoding) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string encoded;
    for (unsigned char c : all) {
        static constexpr char kHex[] = "0123456789abcdef";
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 0xF];
    }
    EXPECT_EQ(percentDecode(encoded), all);
    const Params p = parseQueryString("V=" + encoded);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].second, all);
}

} // namespace
} // namespace zalt::backend
