/*
 * Builds demo billing orders whose installment counts reach each listed establishment's limit and
 * one past it. sourceOrder picks one existing open sale order per target. copyOrder then clones it
 * with new sales, the same items, a payment-terms text, stock raised to cover the copy, and an
 * installment schedule that adds up to the items' total. Targets without a matching source order
 * get no copies.
 */
#include "demo/DemoReferencia.h"

#include "store/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace zalt::backend {

namespace {

// One establishment to cover; limit decides how many installments the copies carry, and services
// decides whether the source order must hold a service item.
struct Alvo {
    std::int64_t company, establishment;
    int limit;     // installments the layout's grid holds; 0: it lists none
    bool services; // the form has a services area
};

// The main establishment of each company of the family, and every establishment of company
// 2161 and 2421 that has a layout of its own.
constexpr Alvo kAlvos[] = {
    {1361, 1301, 9, false}, {141, 1401, 9, false},  {761, 7601, 9, false},  {2041, 2001, 9, false},
    {2161, 3341, 9, true},  {2161, 3381, 9, true},  {2161, 3382, 9, true},  {2161, 3384, 9, true},
    {2161, 3385, 9, true},  {2161, 3383, 9, false}, {2321, 2301, 9, false}, {1581, 1501, 6, false},
    {2801, 4081, 6, false}, {2421, 3621, 0, false}, {2421, 3622, 0, false},
};

// An open sale order of the establishment without sale observations (so that generation asks
// nothing), with a service item when wanted; the one with most items.
std::optional<std::int64_t> sourceOrder(Connection& c, const Alvo& a) {
    // Keeps open ('A') orders of type 'V' where no linked sale has observations. When the target
    // has a services area, the order must also hold an item of product type 'S'. Ties on item
    // count go to the lowest order_id, so the same data always yields the same pick.
    Statement s = c.prepare(
        "SELECT o.order_id FROM billing_orders o"
        " WHERE o.company_code = ? AND o.establishment_id = ? AND o.status = 'A' AND o.nf_type_code = 'V'"
        "   AND NOT EXISTS (SELECT 1 FROM billing_order_sales bs JOIN sale_observations so"
        "                   ON so.sale_id = bs.sale_id WHERE bs.order_id = o.order_id)"
        "   AND (? = 0 OR EXISTS (SELECT 1 FROM billing_order_items i JOIN products p"
        "        ON p.company_code = i.company_code AND p.product_code = i.product_code"
        "        WHERE i.order_id = o.order_id AND p.item_type = 'S'))"
        " ORDER BY (SELECT COUNT(*) FROM billing_order_items i WHERE i.order_id = o.order_id) DESC,"
        "   o.order_id"
        " LIMIT 1");
    // The third value feeds "? = 0": binding 0 makes the OR true at once, so the service-item test
    // applies only when services is set.
    s.bindAll(a.company, a.establishment, a.services ? 1 : 0);
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

std::string paymentTerms(int installments) {
    if (installments == 0) return "À VISTA";
    return std::to_string(installments) + " PARCELAS MENSAIS, A 1ª EM 30 DIAS";
}

// A copy of the order (its own sales, the same items) with the given installments; the stock
// grows by what the copy takes, so that it can be invoiced.
void copyOrder(Connection& c, const Alvo& a, std::int64_t source, int installments) {
    // Every header column comes from the source except payment_terms, which takes the text for the
    // new installment count.
    c.prepare(
         "INSERT INTO billing_orders (company_code, establishment_id, customer_id, nf_type_code, cfop,"
         " series_code, load_order_id, generated_on, notes, volumes, gross_weight, net_weight, payment_terms,"
         " internal_control)"
         " SELECT company_code, establishment_id, customer_id, nf_type_code, cfop, series_code,"
         " load_order_id, generated_on, notes, volumes, gross_weight, net_weight, ?, internal_control"
         " FROM billing_orders WHERE order_id = ?")
        .bindAll(paymentTerms(installments), source)
        .execute();
    // Read right after the insert, before another insert replaces it; every later step keys on
    // this id.
    const std::int64_t order = c.lastInsertId();

    // The source's sale ids are read in full, and the statement is closed before the loop writes
    // new rows.
    std::vector<std::int64_t> sales;
    {
        Statement s =
            c.prepare("SELECT sale_id FROM billing_order_sales WHERE order_id = ? ORDER BY sale_id");
        s.bindAll(source);
        while (s.step())
            sales.push_back(s.integer(0));
    }
    for (const std::int64_t sale : sales) {
        // Each sale gets a fresh row copied from the old one. Its observations are not copied, so
        // the copy also has none.
        c.prepare("INSERT INTO sales (company_code, establishment_id, customer_id, customer_order, seller)"
                  " SELECT company_code, establishment_id, customer_id, customer_order, seller"
                  " FROM sales WHERE sale_id = ?")
            .bindAll(sale)
            .execute();
        // lastInsertId here is the sale just inserted, which links it to the new order.
        c.prepare("INSERT INTO billing_order_sales (order_id, sale_id) VALUES (?, ?)")
            .bindAll(order, c.lastInsertId())
            .execute();
    }

    // Items keep their line numbers and all their values; only order_id changes.
    c.prepare("INSERT INTO billing_order_items (order_id, line_no, company_code, product_code, position, cst,"
              " cfop, quantity, unit_price, discount, icms_rate, icms_base, icms_value, icms_st_base,"
              " icms_st_value, icms_discount, ipi_rate, ipi_value, iss_rate, iss_value, freight,"
              " other_expenses, insurance)"
              " SELECT ?, line_no, company_code, product_code, position, cst, cfop, quantity, unit_price,"
              " discount, icms_rate, icms_base, icms_value, icms_st_base, icms_st_value, icms_discount,"
              " ipi_rate, ipi_value, iss_rate, iss_value, freight, other_expenses, insurance"
              " FROM billing_order_items WHERE order_id = ?")
        .bindAll(order, source)
        .execute();
    // For each product the copy carries, adds the summed quantity of its lines to that product's
    // stock row in this establishment. Products with no stock row there stay untouched.
    c.prepare("UPDATE stock SET quantity = quantity + (SELECT SUM(i.quantity) FROM billing_order_items i"
              "   WHERE i.order_id = ? AND i.product_code = stock.product_code)"
              " WHERE company_code = ? AND establishment_id = ?"
              "   AND product_code IN (SELECT product_code FROM billing_order_items WHERE order_id = ?)")
        .bindAll(order, a.company, a.establishment, order)
        .execute();

    // The order's total, split into monthly installments (the first one takes the remainder).
    std::int64_t total = 0;
    {
        // Per line, adding 50000 before dividing by 100000 rounds the quotient half up instead of
        // truncating it. Discounts are then subtracted and taxes, freight, insurance and other
        // expenses added. COALESCE gives 0 for an order with no items.
        Statement s = c.prepare(
            "SELECT COALESCE(SUM((quantity * unit_price + 50000) / 100000 - discount - icms_discount"
            " + ipi_value + icms_st_value + freight + insurance + other_expenses), 0)"
            " FROM billing_order_items WHERE order_id = ?");
        s.bindAll(order);
        if (s.step()) total = s.integer(0);
    }
    for (int i = 1; i <= installments; ++i) {
        // Example: a total of 1000 in 3 installments gives 334, 333 and 333; the remainder goes to
        // the first, so the amounts always sum to total.
        const std::int64_t amount = total / installments + (i == 1 ? total % installments : 0);
        // Installment i falls due 30*i days after generated_on, e.g. "+60 days" for the second, as
        // computed by SQL date().
        c.prepare("INSERT INTO billing_order_installments (order_id, installment_no, due_date, amount)"
                  " SELECT ?, ?, date(generated_on, ?), ? FROM billing_orders WHERE order_id = ?")
            .bindAll(order, i, "+" + std::to_string(30 * i) + " days", amount, order)
            .execute();
    }
}

} // namespace

void fillDemoReferencia(DemoContext& ctx) {
    for (const Alvo& a : kAlvos) {
        const std::optional<std::int64_t> source = sourceOrder(ctx.c, a);
        if (!source) continue;
        // A limit of 9 yields two copies with 9 and 10 installments; a limit of 0 yields one copy
        // with 3.
        const std::vector<int> counts =
            a.limit > 0 ? std::vector<int>{a.limit, a.limit + 1} : std::vector<int>{3};
        for (const int n : counts)
            copyOrder(ctx.c, a, *source, n);
    }
}

} // namespace zalt::backend
