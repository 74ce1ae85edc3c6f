/*
 * Tests the CPF and CNPJ check-digit helpers: known bases must gain the expected two digits,
 * validation must refuse wrong digits, wrong lengths, punctuated forms, empty input and numbers of
 * one repeated digit, and every number the generators build must validate.
 */
#include "store/CheckDigits.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zalt::backend {
namespace {

TEST(BackendCheckDigits, KnownNumbersGetTheirCheckDigits) {
    // Published example numbers and their check digits.
    EXPECT_EQ(cnpjWithCheckDigits("112223330001"), "11222333000181");
    EXPECT_EQ(cpfWithCheckDigits("529982247"), "52998224725");
    EXPECT_EQ(cpfWithCheckDigits("111444777"), "11144477735");
    EXPECT_EQ(cnpjWithCheckDigits("000000000001"), "00000000000191"); // a remainder below 2 gives 0
}

TEST(BackendCheckDigits, ValidationRejectsWrongDigitsLengthsAndRepeatedDigits) {
    EXPECT_TRUE(isValidCnpj("11222333000181"));
    EXPECT_TRUE(isValidCpf("52998224725"));
    // The CNPJ cases are a changed last digit, the two check digits swapped, 13 digits, the
    // punctuated form, two repeated-digit numbers and the empty string.
    for (const char* bad : {"11222333000180", "11222333000118", "1122233300018", "11.222.333/0001-81",
                            "00000000000000", "11111111111111", ""})
        EXPECT_FALSE(isValidCnpj(bad)) << bad;
    for (const char* bad : {"52998224724", "5299822472", "529.982.247-25", "00000000000", "99999999999"})
        EXPECT_FALSE(isValidCpf(bad)) << bad;
}

TEST(BackendCheckDigits, GeneratedNumbersValidateForManyBases) {
    for (int i = 0; i < 2000; ++i) {
        // The bases stay 9 and 12 digits long for every i: the largest are 175588187 and
        // 100015830081.
        std::string base9 = std::to_string(100000000 + i * 37813);
        std::string base12 = std::to_string(100000000000LL + i * 7919LL);
        EXPECT_TRUE(isValidCpf(cpfWithCheckDigits(base9))) << base9;
        EXPECT_TRUE(isValidCnpj(cnpjWithCheckDigits(base12))) << base12;
    }
    // A base one digit short, or holding a letter, must throw instead of getting digits.
    EXPECT_THROW(cpfWithCheckDigits("12345678"), std::invalid_argument);
    EXPECT_THROW(cnpjWithCheckDigits("12345678000x"), std::invalid_argument);
}

} // namespace
} // namespace zalt::backend
