/*
 * Tests for request input: parseWholeNumber takes only plain ASCII digits that fit, and gives no
 * value otherwise; Request looks keys up exactly, except the command key, whose case is ignored,
 * and throws Refused on a malformed or missing required value; cookieValue picks one named cookie
 * out of a header.
 */
#include "session/Request.h"
#include "replies/Reply.h"
#include "server/ZaltServer.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

TEST(BackendRequest, WholeNumbersAreParsedStrictly) {
    EXPECT_EQ(parseWholeNumber("0"), 0);
    EXPECT_EQ(parseWholeNumber("6001"), 6001);
    EXPECT_EQ(parseWholeNumber("007"), 7);
    // Eighteen nines still parse, while nineteen nines in the list below give no value, so a
    // number too large is refused rather than wrapped.
    EXPECT_EQ(parseWholeNumber("999999999999999999"), 999999999999999999);
    for (const char* bad : {"", " 7", "7 ", "-1", "+1", "12abc", "1 OR 1=1", "1;DROP TABLE users", "1.0",
                            "1,0", "0x10", "1e3", "9999999999999999999", "٣"})
        EXPECT_FALSE(parseWholeNumber(bad)) << bad;
}

TEST(BackendRequest, KeysAreExactButTheCommandKeyIsAnyCase) {
    for (const char* key : {"comando", "COMANDO", "Comando"}) {
        Request r(Request::Params{{key, "LOGIN"}, {"ID_ETB_ZALT", "12"}});
        EXPECT_EQ(r.command(), "LOGIN") << key;
    }
    Request r(Request::Params{{"ID_ETB_ZALT", "12"}, {"ID_ETB_ZALT", "13"}, {"Nota", "a&b"}});
    EXPECT_EQ(r.requireWholeNumber("ID_ETB_ZALT"), 12); // the first of a repeated key
    EXPECT_FALSE(r.has("id_etb_zalt"));
    EXPECT_EQ(r.text("Nota"), "a&b");
    EXPECT_EQ(r.text("missing"), "");
    // A key that differs only in case counts as missing, so the required lookup throws.
    EXPECT_THROW(r.requireText("Id_Etb_Zalt"), Refused);
    EXPECT_THROW(Request(Request::Params{{"X", "12abc"}}).requireWholeNumber("X"), Refused);
    // An empty value is an absent optional number, but a malformed one still throws.
    EXPECT_EQ(Request(Request::Params{{"X", ""}}).optionalWholeNumber("X"), std::nullopt);
    EXPECT_THROW(Request(Request::Params{{"X", "1 OR 1=1"}}).optionalWholeNumber("X"), Refused);
}

TEST(BackendRequest, SessionCookieIsFoundAmongOthers) {
    EXPECT_EQ(cookieValue("ZALTSESSAO=abc", "ZALTSESSAO"), "abc");
    EXPECT_EQ(cookieValue("x=1; ZALTSESSAO=abc; y=2", "ZALTSESSAO"), "abc");
    // A cookie whose name merely ends with the wanted name does not match.
    EXPECT_EQ(cookieValue("XZALTSESSAO=abc", "ZALTSESSAO"), "");
    EXPECT_EQ(cookieValue("", "ZALTSESSAO"), "");
}

} // namespace
} // namespace zalt::backend
