#include "server/RequestUrl.h"

#include <gtest/gtest.h>

namespace zalt {
namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:8080/Zuvurazev/ZaltEmissao.asp?");

TEST(RequestUrl, EncodesOnlyWhatCouldChangeTheQuery) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("abcXYZ019"), QStringLiteral("abcXYZ019")},
        {QStringLiteral("a&b"), QStringLiteral("a%26b")},
        {QStringLiteral("k=v"), QStringLiteral("k%3Dv")},
        {QStringLiteral("#1"), QStringLiteral("%231")},
        {QStringLiteral("100%"), QStringLiteral("100%25")},
        {QStringLiteral("%26"), QStringLiteral("%2526")}, // already looks encoded: still a value
        {QStringLiteral("1+1"), QStringLiteral("1%2B1")},
        {QStringLiteral("rua das flores"), QStringLiteral("rua%20das%20flores")},
        {QStringLiteral("Ação São"), QStringLiteral("A%C3%A7%C3%A3o%20S%C3%A3o")},
        {QStringLiteral("a\tb\r\nc\x7F"), QStringLiteral("a%09b%0D%0Ac%7F")},
        {QStringLiteral("12/05/2009"), QStringLiteral("12/05/2009")},
        {QStringLiteral("R$ 1.234,56"), QStringLiteral("R$%201.234,56")},
        {QStringLiteral("'\"()*!~:;@/[]{}|\\^`<>_-."), QStringLiteral("'\"()*!~:;@/[]{}|\\^`<>_-.")},
        {QStringLiteral("Pago?"), QStringLiteral("Pago%3F")}, // a second "?" makes the server refuse the line
        {QString(), QString()},
    };
    for (const auto& [value, encoded] : cases)
        EXPECT_EQ(encodeValue(value), encoded) << value.toStdString();
}

TEST(RequestUrl, KeepsTheCommandKeyAsWrittenAndTheKeysInOrder) {
    for (const QString& key :
         {QStringLiteral("comando"), QStringLiteral("COMANDO"), QStringLiteral("Comando")}) {
        const QString url = RequestUrl(kBase, key, QStringLiteral("SP_GERA_NF"))
                                .add(QStringLiteral("ID_ETB_ZALT"), 3)
                                .add(QStringLiteral("ID_ORD_FAT"), Q_INT64_C(9876543210))
                                .add(QStringLiteral("nId_Pes_Usu"), -7)
                                .add(QStringLiteral("sObs"), QStringLiteral("a&b=c"))
                                .add(QStringLiteral("sVazio"), QString())
                                .serverName(QStringLiteral("SRV01"));
        EXPECT_EQ(url, kBase + key +
                           QStringLiteral("=SP_GERA_NF&ID_ETB_ZALT=3&ID_ORD_FAT=9876543210&nId_Pes_Usu=-7"
                                          "&sObs=a%26b%3Dc&sVazio=&ServerName=SRV01"));
    }
}

} // namespace
} // namespace zalt
