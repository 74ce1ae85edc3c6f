// The demo data of billing and emission: every establishment can list, generate, reprint and cancel;
// the orders reach the cases the client shows; the issued notas fiscais are consistent; the fill is
// deterministic.

#include "BackendServerFixture.h"

#include "store/CheckDigits.h"
#include "store/Database.h"
#include "demo/DemoData.h"
#include "store/Passwords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>

namespace zalt::backend {
namespace {

using test::scalar;

// Every row of the business tables as text (password hashes are salted, so users are left out).
std::string dumpBusinessTables(Connection& c) {
    std::string out;
    for (const char* table : {"customers",
                              "carriers",
                              "drivers",
                              "load_orders",
                              "products",
                              "stock",
                              "nf_types",
                              "nf_series",
                              "nf_forms",
                              "sales",
                              "sale_observations",
                              "billing_orders",
                              "billing_order_sales",
                              "billing_order_items",
                              "billing_order_installments",
                              "notas_fiscais",
                              "nf_items",
                              "nf_installments",
                              "cancellation_reasons",
                              "nf_cancellations"}) {
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        out += table;
        out += '\n';
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = sqlite3_column_text(st, i);
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
    }
    return out;
}

TEST(BackendDemoEmission, FillIsDeterministicAndItsTimeIsPrinted) {
    test::TempDir dir;
    std::vector<std::string> dumps;
    for (int run = 0; run < 2; ++run) {
        Store store(dir.path() / ("demo" + std::to_string(run) + ".db"));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(fillDemoData(store, test::kFixtureDate, kMinimalHashCost));
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        std::printf("[ demo     ] demo database filled in %.0f ms (users hashed at the minimal cost)\n",
                    ms.count());
        dumps.push_back(dumpBusinessTables(store.connection()));
    }
    EXPECT_GT(dumps[0].size(), 100000u);
    EXPECT_TRUE(dumps[0] == dumps[1]) << "two fills differ";
}

class BackendDemoEmissionData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new Store(test::demoDatabaseTemplate()); }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    Connection& c() { return store_->connection(); }

    static Store* store_;
};
Store* BackendDemoEmissionData::store_ = nullptr;

TEST_F(BackendDemoEmissionData, EveryEstablishmentHasSeriesFormOpenOrdersAndIssuedNotas) {
    for (const DemoEstablishment& e : demoEstablishments()) {
        SCOPED_TRACE(std::to_string(e.company) + "/" + std::to_string(e.establishment));
        const auto company = e.company, etb = e.establishment;
        EXPECT_GE(scalar(c(),
                         "SELECT COUNT(*) FROM nf_series WHERE company_code = ? AND establishment_id = ?"
                         " AND series_code = '1'",
                         company, etb),
                  1);
        EXPECT_GT(scalar(c(),
                         "SELECT COALESCE(MAX(item_lines), 0) FROM nf_forms"
                         " WHERE company_code = ? AND establishment_id = ?",
                         company, etb),
                  0);
        EXPECT_GE(scalar(c(), "SELECT COUNT(*) FROM cancellation_reasons WHERE company_code = ?", company),
                  5);
        // Open orders that can be invoiced (every product in stock) and live notas fiscais to reprint.
        EXPECT_GE(
            scalar(c(),
                   "SELECT COUNT(*) FROM billing_orders o WHERE company_code = ? AND establishment_id = ?"
                   " AND status = 'A' AND NOT EXISTS (SELECT 1 FROM billing_order_items i"
                   "  JOIN products p ON p.company_code = i.company_code AND p.product_code = i.product_code"
                   "  LEFT JOIN stock s ON s.company_code = o.company_code"
                   "   AND s.establishment_id = o.establishment_id AND s.product_code = i.product_code"
                   "  WHERE i.order_id = o.order_id AND p.item_type = 'P'"
                   "   AND i.quantity > COALESCE(s.quantity, 0))",
                   company, etb),
            4);
        EXPECT_GE(scalar(c(),
                         "SELECT COUNT(*) FROM notas_fiscais WHERE company_code = ? AND establishment_id = ?"
                         " AND status = 'E'",
                         company, etb),
                  3);
        // Every order has its load order with carrier and driver, and at least one sale.
        EXPECT_EQ(
            scalar(c(),
                   "SELECT COUNT(*) FROM billing_orders o LEFT JOIN load_orders l"
                   " ON l.load_order_id = o.load_order_id WHERE o.company_code = ? AND o.establishment_id = ?"
                   " AND (l.carrier_id IS NULL OR l.driver_id IS NULL"
                   "  OR NOT EXISTS (SELECT 1 FROM billing_order_sales s WHERE s.order_id = o.order_id))",
                   company, etb),
            0);
    }
}

TEST_F(BackendDemoEmissionData, TaxIdsHaveValidCheckDigits) {
    int persons = 0, firms = 0;
    auto st = c().prepare("SELECT person_type, tax_id, name FROM customers");
    while (st.step()) {
        const std::string id = st.text(1);
        if (st.text(0) == "F") {
            ++persons;
            EXPECT_TRUE(id.size() == 11 && isValidCpf(id)) << st.text(2) << " " << id;
        } else {
            ++firms;
            EXPECT_TRUE(id.size() == 14 && isValidCnpj(id)) << st.text(2) << " " << id;
        }
    }
    EXPECT_GT(persons, 0);
    EXPECT_GT(firms, 0);
    auto carriers = c().prepare("SELECT tax_id, name FROM carriers");
    while (carriers.step())
        EXPECT_TRUE(isValidCnpj(carriers.text(0))) << carriers.text(1) << " " << carriers.text(0);
}

// Per open order of an establishment: items, installments, sales observations, stock shortage.
struct OrderFacts {
    std::int64_t items = 0, installments = 0;
    bool observation = false, shortage = false, notes = false, volumes = false;
};

std::map<std::int64_t, OrderFacts> openOrders(Connection& c, std::int64_t company, std::int64_t etb) {
    auto st = c.prepare(
        "SELECT o.order_id,"
        " (SELECT COUNT(*) FROM billing_order_items i WHERE i.order_id = o.order_id),"
        " (SELECT COUNT(*) FROM billing_order_installments p WHERE p.order_id = o.order_id),"
        " EXISTS (SELECT 1 FROM billing_order_sales bs JOIN sale_observations so ON so.sale_id = bs.sale_id"
        "  WHERE bs.order_id = o.order_id),"
        " EXISTS (SELECT 1 FROM billing_order_items i"
        "  JOIN products p ON p.company_code = i.company_code AND p.product_code = i.product_code"
        "  LEFT JOIN stock s ON s.company_code = o.company_code AND s.establishment_id = o.establishment_id"
        "   AND s.product_code = i.product_code"
        "  WHERE i.order_id = o.order_id AND p.item_type = 'P' AND i.quantity > COALESCE(s.quantity, 0)),"
        " o.notes <> '', o.volumes > 0"
        " FROM billing_orders o WHERE o.company_code = ? AND o.establishment_id = ? AND o.status = 'A'");
    st.bindAll(company, etb);
    std::map<std::int64_t, OrderFacts> out;
    while (st.step())
        out[st.integer(0)] = {st.integer(1),      st.integer(2),      st.integer(3) != 0,
                              st.integer(4) != 0, st.integer(5) != 0, st.integer(6) != 0};
    return out;
}

TEST_F(BackendDemoEmissionData, MainEstablishmentOrdersReachEveryCase) {
    const auto orders = openOrders(c(), 100, 100);
    EXPECT_GE(orders.size(), 18u);
    auto any = [&](auto pred) {
        return std::any_of(orders.begin(), orders.end(), [&](const auto& o) { return pred(o.second); });
    };
    EXPECT_TRUE(any([](const OrderFacts& f) { return f.observation; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return !f.observation && !f.shortage; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return f.shortage; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return f.items == 1; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return f.items == 40 && f.installments == 12; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return f.installments == 0; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return f.notes && f.volumes; }));
    EXPECT_TRUE(any([](const OrderFacts& f) { return !f.notes && !f.volumes; }));
    for (const auto& [id, f] : orders) {
        EXPECT_GE(f.items, 1) << id;
        EXPECT_LE(f.items, 40) << id;
        EXPECT_LE(f.installments, 12) << id;
    }
    // Every type of NF is among the open orders and among the live notas fiscais.
    for (const char* type : {"V", "B", "R", "D", "E"}) {
        EXPECT_GT(
            scalar(c(),
                   "SELECT COUNT(*) FROM billing_orders WHERE company_code = 100 AND establishment_id = 100"
                   " AND status = 'A' AND nf_type_code = ?",
                   std::string_view(type)),
            0)
            << type;
        EXPECT_GT(
            scalar(c(),
                   "SELECT COUNT(*) FROM notas_fiscais WHERE company_code = 100 AND establishment_id = 100"
                   " AND status = 'E' AND nf_type_code = ?",
                   std::string_view(type)),
            0)
            << type;
    }
}

TEST_F(BackendDemoEmissionData, OtherEstablishmentsHaveObservationsAndShortagesToo) {
    int withObservation = 0, withShortage = 0, invoiceable = 0;
    for (const DemoEstablishment& e : demoEstablishments()) {
        if (e.company == 100 && e.establishment == 100) continue;
        bool observation = false, shortage = false;
        for (const auto& [id, f] : openOrders(c(), e.company, e.establishment)) {
            observation |= f.observation;
            shortage |= f.shortage;
            invoiceable += !f.shortage;
        }
        withObservation += observation;
        withShortage += shortage;
    }
    EXPECT_GE(withObservation, 10);
    EXPECT_GE(withShortage, 10);
    EXPECT_GT(invoiceable, 200);
}

TEST_F(BackendDemoEmissionData, InstallmentsAddUpToTheOrderTotal) {
    // The total as the nota fiscal computes it from the items.
    EXPECT_EQ(
        scalar(c(),
               "SELECT COUNT(*) FROM billing_orders o"
               " WHERE EXISTS (SELECT 1 FROM billing_order_installments p WHERE p.order_id = o.order_id)"
               " AND (SELECT SUM(amount) FROM billing_order_installments p WHERE p.order_id = o.order_id)"
               "  <> (SELECT SUM((i.quantity * i.unit_price + 50000) / 100000 - i.discount + i.ipi_value"
               "   + i.icms_st_value - i.icms_discount + i.freight + i.other_expenses + i.insurance)"
               "   FROM billing_order_items i WHERE i.order_id = o.order_id)"),
        0);
    EXPECT_GT(scalar(c(), "SELECT COUNT(*) FROM billing_order_installments"), 500);
}

// The layouts of companies 821, 3681, 3601 and of establishments 5281/5282 read the quantity by
// regional settings: their orders and notas fiscais carry whole quantities only.
// The layouts of these companies and establishments read the quantity with its decimal point,
// so their open orders carry fractional quantities too (the limited-family demo orders).
TEST_F(BackendDemoEmissionData, FractionalQuantitiesReachTheLayoutsThatOnceNeededWholeOnes) {
    const char* restricted = "(o.company_code IN (821, 3681, 3601) OR o.establishment_id IN (5281, 5282))";
    EXPECT_GT(scalar(c(), std::string("SELECT COUNT(*) FROM billing_order_items i JOIN billing_orders o"
                                      " ON o.order_id = i.order_id WHERE i.quantity % 1000 <> 0 AND ") +
                              restricted),
              0);
    // Elsewhere some are fractional, with at most three decimals by construction of the scale.
    EXPECT_GT(scalar(c(), std::string("SELECT COUNT(*) FROM billing_order_items i JOIN billing_orders o"
                                      " ON o.order_id = i.order_id WHERE i.quantity % 1000 <> 0 AND NOT ") +
                              restricted),
              0);
}

// One establishment of each limited-family form has open orders with decimal quantities, an
// IPI value of R$ 1.000,00 or more, a long observation, installments up to the form's limit
// and one above it (at most 12).
TEST_F(BackendDemoEmissionData, LimitedFamilyFormsGetOrdersAtTheirInstallmentLimits) {
    const struct {
        std::int64_t company, establishment;
        int limit;
    } forms[] = {{821, 8201, 4},  {3301, 3302, 2},  {3081, 3001, 4},  {3681, 3682, 9},
                 {3601, 3602, 12}, {3601, 5282, 12}, {3881, 3801, 3},  {3881, 6001, 3},
                 {1521, 1502, 12}, {4621, 7321, 6},  {4621, 4622, 6}};
    for (const auto& f : forms) {
        SCOPED_TRACE(std::to_string(f.company) + "/" + std::to_string(f.establishment));
        const char* openOrders = "FROM billing_orders o WHERE o.company_code = ? AND o.establishment_id = ?"
                                 " AND o.status = 'A'";
        EXPECT_GT(scalar(c(), std::string("SELECT COUNT(*) FROM billing_order_items i WHERE i.quantity % 1000 <> 0"
                                          " AND i.order_id IN (SELECT o.order_id ") + openOrders + ")",
                         f.company, f.establishment),
                  0);
        EXPECT_GT(scalar(c(), std::string("SELECT COUNT(*) FROM billing_order_items i WHERE i.ipi_value >= 100000"
                                          " AND i.order_id IN (SELECT o.order_id ") + openOrders + ")",
                         f.company, f.establishment),
                  0);
        EXPECT_GT(scalar(c(), std::string("SELECT MAX(LENGTH(o.notes)) ") + openOrders, f.company, f.establishment),
                  200);
        const std::string parcelas = std::string("SELECT COUNT(*) FROM (SELECT o.order_id ") + openOrders +
                                     " AND (SELECT COUNT(*) FROM billing_order_installments p"
                                     " WHERE p.order_id = o.order_id) = ?)";
        EXPECT_GT(scalar(c(), parcelas, f.company, f.establishment, f.limit), 0);
        EXPECT_GT(scalar(c(), parcelas, f.company, f.establishment, std::min(f.limit + 1, 12)), 0);
    }
}

TEST_F(BackendDemoEmissionData, IssuedNotasFiscaisAreConsistent) {
    // Numbers: unique per series, the series' last number is the highest issued.
    EXPECT_EQ(scalar(c(),
                     "SELECT COUNT(*) FROM (SELECT 1 FROM notas_fiscais"
                     " GROUP BY company_code, establishment_id, series_code, nf_number HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(
        scalar(c(),
               "SELECT COUNT(*) FROM nf_series s WHERE s.last_number <> COALESCE((SELECT MAX(n.nf_number)"
               " FROM notas_fiscais n WHERE n.company_code = s.company_code"
               " AND n.establishment_id = s.establishment_id AND n.series_code = s.series_code),"
               " s.last_number)"),
        0);
    // Totals are the sums of the items; the installments add up to the total.
    auto st = c().prepare(
        "SELECT n.nf_id, n.products_total, n.discount_total, n.ipi_total, n.nf_total,"
        " n.icms_st_value + n.freight_total + n.insurance_total + n.other_expenses_total,"
        " (SELECT SUM((i.quantity * i.unit_price + 50000) / 100000) FROM nf_items i WHERE i.nf_id = n.nf_id),"
        " (SELECT SUM(i.discount) FROM nf_items i WHERE i.nf_id = n.nf_id),"
        " (SELECT SUM(i.ipi_value) FROM nf_items i WHERE i.nf_id = n.nf_id),"
        " (SELECT COUNT(*) FROM nf_installments p WHERE p.nf_id = n.nf_id),"
        " (SELECT COALESCE(SUM(amount), 0) FROM nf_installments p WHERE p.nf_id = n.nf_id),"
        " n.customer_name = (SELECT cu.name FROM billing_orders o JOIN customers cu ON cu.customer_id = "
        "o.customer_id"
        "  WHERE o.order_id = n.order_id)"
        " FROM notas_fiscais n");
    int notas = 0;
    while (st.step()) {
        ++notas;
        const auto id = st.integer(0);
        EXPECT_EQ(st.integer(1), st.integer(6)) << "products, NF " << id;
        EXPECT_EQ(st.integer(2), st.integer(7)) << "discount, NF " << id;
        EXPECT_EQ(st.integer(3), st.integer(8)) << "IPI, NF " << id;
        EXPECT_EQ(st.integer(4), st.integer(1) - st.integer(2) + st.integer(3) + st.integer(5))
            << "total, NF " << id;
        EXPECT_GT(st.integer(4), 0) << id;
        if (st.integer(9) > 0) {
            EXPECT_EQ(st.integer(10), st.integer(4)) << "installments, NF " << id;
        }
        EXPECT_LE(st.integer(9), 12) << id;
        EXPECT_EQ(st.integer(11), 1) << "customer, NF " << id;
    }
    EXPECT_GT(notas, static_cast<int>(demoEstablishments().size()) * 3);
    // A live NF has its order invoiced, and an invoiced order exactly one live NF.
    EXPECT_EQ(
        scalar(
            c(),
            "SELECT COUNT(*) FROM billing_orders o WHERE (o.status = 'F') <>"
            " ((SELECT COUNT(*) FROM notas_fiscais n WHERE n.order_id = o.order_id AND n.status = 'E') = 1)"),
        0);
    // The cancelled one: its cancellation recorded, its order cancelled, its sales not to be billed again.
    EXPECT_GE(scalar(c(), "SELECT COUNT(*) FROM notas_fiscais n JOIN nf_cancellations x ON x.nf_id = n.nf_id"
                          " JOIN billing_orders o ON o.order_id = n.order_id"
                          " WHERE n.status = 'C' AND x.rebilling = 'S' AND o.status = 'C' AND NOT EXISTS"
                          " (SELECT 1 FROM billing_order_sales bs JOIN sales s ON s.sale_id = bs.sale_id"
                          "  WHERE bs.order_id = o.order_id AND s.invoiceable = 1)"),
              1);
    EXPECT_EQ(scalar(c(), "SELECT COUNT(*) FROM notas_fiscais n WHERE n.status = 'C' AND NOT EXISTS"
                          " (SELECT 1 FROM nf_cancellations x WHERE x.nf_id = n.nf_id)"),
              0);
}

// Through the server, as the client does it, logged in as 100/admin.
class BackendDemoEmissionServer : public test::BackendLoggedInTest {
protected:
    std::int64_t openOrderWith(int items, int installments) {
        return scalar(
            store().connection(),
            "SELECT o.order_id FROM billing_orders o WHERE o.company_code = 100 AND o.establishment_id = 100"
            " AND o.status = 'A' AND (SELECT COUNT(*) FROM billing_order_items i WHERE i.order_id = "
            "o.order_id) = ?"
            " AND (SELECT COUNT(*) FROM billing_order_installments p WHERE p.order_id = o.order_id) = ?",
            items, installments);
    }
    test::Keys keys(std::initializer_list<std::pair<std::string, std::string>> k) {
        test::Keys out(k);
        out.emplace_back("ServerName", serverName());
        return out;
    }
};

TEST_F(BackendDemoEmissionServer, TheLargestOrderGeneratesAndAnIssuedNotaReprintsAndCancels) {
    EXPECT_GE(test::rowCount(*get(keys({{"comando", "sel_ordem_fatu"}, {"ID_ETB_ZALT", etb()}}))), 18u);

    const std::string order = std::to_string(openOrderWith(40, 12));
    auto stock =
        get(keys({{"comando", "Seleciona_Obs_Ord_X_Est"}, {"Id_Etb_Zalt", etb()}, {"Id_Ord_Fat", order}}));
    ASSERT_EQ(test::statusOf(*stock), "OK");
    EXPECT_STREQ(test::element(*stock).first_child().attribute("OBSERVACAO").value(), "");

    auto generated = get({{"COMANDO", "SP_GERA_NF"},
                          {"ID_ETB_ZALT", etb()},
                          {"ID_ORD_FAT", order},
                          {"ID_PES", userCode()},
                          {"ServerName", serverName()}});
    ASSERT_EQ(test::statusOf(*generated), "OK");
    const std::string number = test::element(*generated).first_child().first_attribute().value();
    const std::string series =
        test::element(*generated).first_child().next_sibling().first_attribute().value();
    auto document = get(keys({{"comando", "sel_gera_nf"},
                              {"ID_ETB_ZALT", etb()},
                              {"ID_NF_TORVO", number},
                              {"CD_SER_NF", series}}));
    ASSERT_EQ(test::statusOf(*document), "OK");
    int items = 0;
    for (pugi::xml_node n : test::element(*document).children())
        items += std::string_view(n.name()) == "ITEM";
    EXPECT_EQ(items, 40);

    // A nota fiscal of the demo set: found, reprinted, cancelled.
    auto nf = store().read([](Connection& c) {
        auto st = c.prepare("SELECT nf_number, series_code FROM notas_fiscais WHERE company_code = 100"
                            " AND establishment_id = 100 AND status = 'E' AND nf_type_code = 'V'"
                            " ORDER BY nf_number LIMIT 1");
        EXPECT_TRUE(st.step());
        return std::pair{std::to_string(st.integer(0)), st.text(1)};
    });
    EXPECT_EQ(test::rowCount(*get(keys({{"comando", "SEL_NF"},
                                        {"ID_ETB_ZALT", etb()},
                                        {"ID_NF_TORVO", nf.first},
                                        {"CD_SER_NF", nf.second}}))),
              1u);
    EXPECT_EQ(test::statusOf(*get(keys({{"comando", "sel_gera_nf"},
                                        {"ID_ETB_ZALT", etb()},
                                        {"ID_NF_TORVO", nf.first},
                                        {"CD_SER_NF", nf.second}}))),
              "OK");
    const std::string reason = std::to_string(scalar(
        store().connection(), "SELECT MIN(reason_id) FROM cancellation_reasons WHERE company_code = 100"));
    EXPECT_EQ(test::statusOf(*get({{"comando", "sp_can_nf"},
                                   {"ID_ETB_ZALT", etb()},
                                   {"IC_TIP_NF", "V"},
                                   {"ID_NF_TORVO", nf.first},
                                   {"CD_SER_NF", nf.second},
                                   {"id_mot_can", reason},
                                   {"id_pes_usu", userCode()},
                                   {"Tipo_Can", "C"},
                                   {"ServerName", serverName()}})),
              "OK");
}

TEST_F(BackendDemoEmissionServer, TheShortageAndTheObservationOrdersShowTheirTexts) {
    const std::int64_t shortage = scalar(
        store().connection(),
        "SELECT MIN(o.order_id) FROM billing_orders o JOIN billing_order_items i ON i.order_id = o.order_id"
        " JOIN stock s ON s.company_code = o.company_code AND s.establishment_id = o.establishment_id"
        " AND s.product_code = i.product_code WHERE o.company_code = 100 AND o.establishment_id = 100"
        " AND o.status = 'A' AND i.quantity > s.quantity");
    auto stock = get(keys({{"comando", "Seleciona_Obs_Ord_X_Est"},
                           {"Id_Etb_Zalt", etb()},
                           {"Id_Ord_Fat", std::to_string(shortage)}}));
    ASSERT_EQ(test::statusOf(*stock), "OK");
    EXPECT_STRNE(test::element(*stock).first_child().attribute("OBSERVACAO").value(), "");

    const std::int64_t observed = scalar(
        store().connection(),
        "SELECT MIN(o.order_id) FROM billing_orders o JOIN billing_order_sales bs ON bs.order_id = o.order_id"
        " JOIN sale_observations so ON so.sale_id = bs.sale_id WHERE o.company_code = 100"
        " AND o.establishment_id = 100 AND o.status = 'A'");
    auto sales = get(keys({{"comando", "Seleciona_Obs_Vnd_X_Ord"},
                           {"Id_Etb_Zalt", etb()},
                           {"Id_Ord_Fat", std::to_string(observed)}}));
    ASSERT_EQ(test::statusOf(*sales), "OK");
    EXPECT_STRNE(test::element(*sales).first_child().attribute("OBSERVACAO").value(), "");
}

} // namespace
} // namespace zalt::backend
