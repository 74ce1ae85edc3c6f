// The generation and reprint layout-choice tables.
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

using namespace zalt;

namespace {

// Short aliases for the two tables used throughout the cases.
constexpr auto G = TabelaLayoutNF::Geracao;
constexpr auto R = TabelaLayoutNF::Reimpressao;

// Returns the chosen layout's procedure name, or "nenhum" when the table gives no layout for the
// pair.
QString escolha(TabelaLayoutNF t, int empresa, int estab) {
    const std::optional<LayoutNF> l = escolheLayoutNF(t, empresa, estab);
    return l ? nomeLayoutNF(*l) : QStringLiteral("nenhum");
}

TEST(NfLayoutChoice, BothTablesChooseByCompanyAndEstablishment) {
    struct Caso {
        int empresa;
        int estab;
        const char* geracao;
        const char* reimpressao;
    };
    // Where the columns differ, company 761 always gets Emp1361 at generation but follows the
    // establishment at reprint. Company 2541 always gets Grafico at reprint, while at generation
    // establishments 6001, 5282 and 5281 take precedence. The pairs 2161/3390 and 2161/6001 match
    // a rule that prints nothing.
    const Caso casos[] = {
        {7, 701, "Emp7", "Emp7"},
        {7, 6001, "Emp7", "Emp7"}, // company rules before the establishment rules win
        {1361, 1301, "Emp1361", "Emp1361"},
        {141, 6001, "Emp1361", "Emp1361"},
        {761, 7601, "Emp1361", "Padrao"},
        {761, 6001, "Emp1361", "Etb6001"},
        {761, 5282, "Emp1361", "Etb5282"},
        {761, 5281, "Emp1361", "Emp3601"},
        {2161, 3381, "Etb3381", "Etb3381"},
        {2161, 3382, "Etb3381", "Etb3381"},
        {2161, 3384, "Etb3381", "Etb3381"},
        {2161, 3385, "Etb3381", "Etb3381"},
        {2161, 3341, "Etb3341", "Etb3341"},
        {2161, 3383, "Etb3383", "Etb3383"},
        {2161, 3390, nullptr, nullptr},
        {2161, 6001, nullptr, nullptr},
        {2041, 2001, "Emp2041", "Emp2041"},
        {2321, 2301, "Emp2321", "Emp2321"},
        {1581, 1501, "Emp1581", "Emp1581"},
        {2801, 4081, "Emp2801", "Emp2801"},
        {2421, 3621, "Emp2421", "Emp2421"},
        {2421, 3622, "Emp2421", "Emp2421"},
        {1521, 1502, "Emp1521", "Emp1521"},
        {821, 6001, "Emp821", "Emp821"},
        {3301, 3302, "Emp3301", "Emp3301"},
        {3881, 3801, "Emp3881", "Emp3881"},
        {3881, 6001, "Etb6001", "Etb6001"},
        {100, 6001, "Etb6001", "Etb6001"},
        {3081, 3001, "Emp3081", "Emp3081"},
        {3141, 3101, "Emp3081", "Emp3081"},
        {3081, 5282, "Emp3081", "Emp3081"},
        {3081, 6001, "Etb6001", "Etb6001"},
        {3601, 3602, "Emp3601", "Emp3601"},
        {3601, 5282, "Etb5282", "Etb5282"},
        {100, 5282, "Etb5282", "Etb5282"},
        {100, 5281, "Emp3601", "Emp3601"},
        {541, 5281, "Emp3601", "Emp3601"},
        {2541, 2501, "Grafico", "Grafico"},
        {2541, 6001, "Etb6001", "Grafico"},
        {2541, 5282, "Etb5282", "Grafico"},
        {2541, 5281, "Emp3601", "Grafico"},
        {3681, 3682, "Emp3681", "Emp3681"},
        {3681, 6001, "Etb6001", "Etb6001"},
        {4621, 7321, "Emp4621", "Emp4621"},
        {541, 5401, "Emp4621", "Emp4621"},
        {4621, 5282, "Etb5282", "Etb5282"},
        {100, 100, "Padrao", "Padrao"},
        {1, 1, "Padrao", "Padrao"},
        {0, 0, "Padrao", "Padrao"},
    };
    // Builds the full procedure name from a suffix and maps a null suffix to "nenhum", matching
    // what escolha returns.
    const auto nome = [](const char* sufixo) {
        return sufixo ? QStringLiteral("ImprimeNFLayout") + QLatin1String(sufixo) : QStringLiteral("nenhum");
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(escolha(G, c.empresa, c.estab), nome(c.geracao)) << c.empresa << "/" << c.estab;
        EXPECT_EQ(escolha(R, c.empresa, c.estab), nome(c.reimpressao)) << c.empresa << "/" << c.estab;
    }
}

TEST(NfLayoutChoice, TablesDifferOnlyForCompanies761And2541) {
    const int empresas[] = {0,    1,    7,    100,  141,  541,  761,  821,  1361, 1521, 1581, 2041, 2161,
                            2321, 2421, 2541, 2801, 3081, 3141, 3301, 3601, 3681, 3881, 4621, 9999};
    const int estabs[] = {0,    100,  3341, 3381, 3382, 3383, 3384, 3385, 3390,
                          3621, 3622, 4081, 5281, 5282, 6001, 7321, 7322, 9999};
    // The grid mixes codes from the tables with unmatched ones such as 9999, so the default rule
    // is compared as well.
    for (const int e : empresas)
        for (const int s : estabs)
            if (e != 761 && e != 2541) {
                EXPECT_EQ(escolha(G, e, s), escolha(R, e, s)) << e << "/" << s;
            }
}

TEST(NfLayoutChoice, TablesHaveTwentyFourRulesNamingAllTwentyTwoLayouts) {
    for (const TabelaLayoutNF t : {G, R}) {
        const std::vector<RegraLayoutNF>& regras = regrasLayoutNF(t);
        EXPECT_EQ(regras.size(), 24u);
        std::set<int> nomeados;
        // Rules without a layout are skipped, so the set counts distinct layouts only.
        for (const RegraLayoutNF& r : regras)
            if (r.layout) nomeados.insert(static_cast<int>(*r.layout));
        // Every layout is reachable from each table: the set holds exactly kQuantidadeLayoutsNF of
        // them.
        EXPECT_EQ(nomeados.size(), static_cast<std::size_t>(kQuantidadeLayoutsNF));
        // Rule 6 prints nothing, rule 24 holds for every pair.
        EXPECT_FALSE(regras[5].layout.has_value());
        // The last rule must match even a pair that no other rule names, such as a negative
        // establishment.
        EXPECT_TRUE(regras.back().vale(123456, -1));
        EXPECT_EQ(regras.back().layout, LayoutNF::Padrao);
    }
    // Grafico sits at a different position in each table, so the rule order of the two tables is
    // not the same.
    EXPECT_EQ(regrasLayoutNF(G)[20].layout, LayoutNF::Grafico);
    EXPECT_EQ(regrasLayoutNF(R)[12].layout, LayoutNF::Grafico);
}

TEST(NfLayoutChoice, LayoutNamesAreTheProcedureNames) {
    const char* const esperados[] = {
        "ImprimeNFLayoutPadrao",  "ImprimeNFLayoutGrafico", "ImprimeNFLayoutEmp7",
        "ImprimeNFLayoutEmp1361", "ImprimeNFLayoutEmp2041", "ImprimeNFLayoutEtb3341",
        "ImprimeNFLayoutEtb3381", "ImprimeNFLayoutEtb3383", "ImprimeNFLayoutEmp2321",
        "ImprimeNFLayoutEmp1581", "ImprimeNFLayoutEmp2801", "ImprimeNFLayoutEmp2421",
        "ImprimeNFLayoutEmp1521", "ImprimeNFLayoutEmp821",  "ImprimeNFLayoutEmp3301",
        "ImprimeNFLayoutEmp3881", "ImprimeNFLayoutEmp3601", "ImprimeNFLayoutEtb6001",
        "ImprimeNFLayoutEmp3081", "ImprimeNFLayoutEtb5282", "ImprimeNFLayoutEmp3681",
        "ImprimeNFLayoutEmp4621",
    };
    // The enum value i must map to esperados[i], so reordering LayoutNF breaks this test.
    for (int i = 0; i < kQuantidadeLayoutsNF; ++i)
        EXPECT_EQ(nomeLayoutNF(static_cast<LayoutNF>(i)), QLatin1String(esperados[i]));
}

} // namespace
