// The demo orders of the reference-line family: each establishment that prints on one of its
// layouts has open orders at its installment grid's limit and one above it, with service items
// where the form has a services area, stock for them and installments that add up.

#include "BackendServerFixture.h"

#include "store/Database.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

using test::scalar;

TEST(BackendDemoReferencia, EveryFamilyEstablishmentHasOrdersAtItsGridLimitAndAbove) {
    Store store(test::demoDatabaseTemplate());
    Connection& c = store.connection();
    struct Caso {
        std::int64_t empresa, estabelecimento;
        std::vector<int> parcelas;
        bool servicos;
    };
    const Caso casos[] = {
        {1361, 1301, {9, 10}, false}, {141, 1401, {9, 10}, false},  {761, 7601, {9, 10}, false},
        {2041, 2001, {9, 10}, false}, {2161, 3341, {9, 10}, true},  {2161, 3381, {9, 10}, true},
        {2161, 3382, {9, 10}, true},  {2161, 3384, {9, 10}, true},  {2161, 3385, {9, 10}, true},
        {2161, 3383, {9, 10}, false}, {2321, 2301, {9, 10}, false}, {1581, 1501, {6, 7}, false},
        {2801, 4081, {6, 7}, false},  {2421, 3621, {3}, false},     {2421, 3622, {3}, false},
    };
    for (const Caso& k : casos) {
        for (const int n : k.parcelas) {
            // The open order with n installments that has the highest number: the demo's copy.
            const std::int64_t ordem = scalar(
                c,
                "SELECT COALESCE(MAX(o.order_id), 0) FROM billing_orders o WHERE o.company_code = ?"
                " AND o.establishment_id = ? AND o.status = 'A'"
                " AND (SELECT COUNT(*) FROM billing_order_installments p WHERE p.order_id = o.order_id) = ?",
                k.empresa, k.estabelecimento, n);
            ASSERT_GT(ordem, 0) << k.empresa << "/" << k.estabelecimento << " " << n;
            const std::int64_t servicos = scalar(c,
                                                 "SELECT COUNT(*) FROM billing_order_items i JOIN products p"
                                                 " ON p.company_code = i.company_code AND p.product_code ="
                                                 " i.product_code WHERE i.order_id = ? AND p.item_type = 'S'",
                                                 ordem);
            if (k.servicos) {
                EXPECT_GT(servicos, 0) << k.empresa << "/" << k.estabelecimento;
            }
            EXPECT_GT(scalar(c, "SELECT COUNT(*) FROM billing_order_sales WHERE order_id = ?", ordem), 0);
            // Stock for every product of the order.
            EXPECT_EQ(
                scalar(c,
                       "SELECT COUNT(*) FROM billing_order_items i JOIN products p"
                       " ON p.company_code = i.company_code AND p.product_code = i.product_code"
                       " LEFT JOIN stock s ON s.company_code = i.company_code AND s.establishment_id = ?"
                       "  AND s.product_code = i.product_code"
                       " WHERE i.order_id = ? AND p.item_type = 'P' AND COALESCE(s.quantity, 0) < i.quantity",
                       k.estabelecimento, ordem),
                0)
                << k.empresa << "/" << k.estabelecimento;
            // Installments add up to the order's total and fall due monthly.
            EXPECT_EQ(
                scalar(c, "SELECT SUM(amount) FROM billing_order_installments WHERE order_id = ?", ordem),
                scalar(c,
                       "SELECT SUM((quantity * unit_price + 50000) / 100000 - discount - icms_discount"
                       " + ipi_value + icms_st_value + freight + other_expenses + insurance)"
                       " FROM billing_order_items WHERE order_id = ?",
                       ordem));
            EXPECT_EQ(
                scalar(c,
                       "SELECT COUNT(*) FROM billing_order_installments p JOIN billing_orders o"
                       " ON o.order_id = p.order_id WHERE p.order_id = ?"
                       " AND p.due_date = date(o.generated_on, '+' || (30 * p.installment_no) || ' days')",
                       ordem),
                n);
        }
    }
}

} // namespace
} // namespace zalt::backend
