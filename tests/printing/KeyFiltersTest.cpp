/*
 * Runs ValidaTeclaValor and ValidaTeclaNumero over every code from 0 to 255. Each function takes
 * the key by reference, sets it to 0 when refused, and returns the value it leaves. Each refusal
 * beeps exactly once.
 */
#include "printing/KeyFilters.h"
#include "support/CountingBeeper.h"

#include <gtest/gtest.h>

namespace {

bool isDigit(int code) {
    return code >= '0' && code <= '9';
}

} // namespace

TEST(PrintingKeyFilters, ValorKeepsDigitsBackspaceAndComma) {
    for (int code = 0; code < 256; ++code) {
        // A fresh beeper for each code, so every count is 0 or 1; code 8 is Backspace.
        zalt::test::CountingBeeper beeper;
        int key = code;
        const int result = zalt::ValidaTeclaValor(key, beeper);
        const bool kept = isDigit(code) || code == 8 || code == ',';
        EXPECT_EQ(key, kept ? code : 0) << code;
        EXPECT_EQ(result, key) << code;
        EXPECT_EQ(beeper.count(), kept ? 0 : 1) << code;
    }
}

TEST(PrintingKeyFilters, NumeroKeepsDigitsAndBackspace) {
    for (int code = 0; code < 256; ++code) {
        zalt::test::CountingBeeper beeper;
        int key = code;
        const int result = zalt::ValidaTeclaNumero(key, beeper);
        const bool kept = isDigit(code) || code == 8;
        EXPECT_EQ(key, kept ? code : 0) << code;
        EXPECT_EQ(result, key) << code;
        EXPECT_EQ(beeper.count(), kept ? 0 : 1) << code;
    }
}

TEST(PrintingKeyFilters, PointMinusAndEnterAreDropped) {
    zalt::test::CountingBeeper beeper;
    // Thirteen is carriage return, so Enter is refused at this level. The shared beeper adds up
    // three codes through two filters, which gives 6.
    for (int code : {int('.'), int('-'), 13}) {
        int v = code, n = code;
        zalt::ValidaTeclaValor(v, beeper);
        zalt::ValidaTeclaNumero(n, beeper);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(n, 0);
    }
    EXPECT_EQ(beeper.count(), 6);
}
