/*
 * Reads and writes billing orders and the notas fiscais issued from them, each function running
 * its SQL statements on the caller's Connection and opening no transaction of its own. Open orders
 * (status 'A') are listed and looked up, then checked through their items, sales, stock needs and
 * installments. Issuing takes the next number of a series, copies the order's header, lines and
 * installments into notas_fiscais, nf_items and nf_installments, and moves stock by the order's
 * summed quantities. A nota fiscal is live while its status is 'E'; cancelling turns it to 'C' and
 * records why. The insert and set functions at the end build the customers, products, series,
 * forms, sales and orders that the rest reads.
 */
#include "store/EmissionStore.h"

#include "store/Database.h"

namespace zalt::backend {

namespace {

// A line's value in centavos: quantity (x1000) times unit price (x10000), rounded.
#define ZALT_LINE_TOTAL "((i.quantity * i.unit_price + 50000) / 100000)"

// Gives an empty string for a NULL column; nfHeader reads every text column through it, so no
// header text field is left holding a NULL.
std::string optText(const Statement& st, int col) {
    return st.isNull(col) ? std::string() : st.text(col);
}

} // namespace

// ---- Billing orders ---------------------------------------------------------------------------

void forEachOpenOrder(Connection& c, std::int64_t company, std::int64_t establishment,
                      const std::function<void(const OpenOrderView&)>& visit) {
    // Only orders with status 'A' are listed, in ascending id. The inner joins drop an order whose
    // customer, establishment or nf type row is missing. The left joins keep an order with no load
    // order, or a load order with no carrier or driver.
    auto st =
        c.prepare("SELECT o.order_id, cu.name, e.short_name, t.description, o.generated_on, o.load_order_id,"
                  " tr.name, dr.name, o.notes, o.volumes, o.gross_weight, o.net_weight"
                  " FROM billing_orders o"
                  " JOIN customers cu ON cu.customer_id = o.customer_id"
                  " JOIN establishments e ON e.company_code = o.company_code AND e.establishment_id = "
                  "o.establishment_id"
                  " JOIN nf_types t ON t.nf_type_code = o.nf_type_code"
                  " LEFT JOIN load_orders lo ON lo.load_order_id = o.load_order_id"
                  " LEFT JOIN carriers tr ON tr.carrier_id = lo.carrier_id"
                  " LEFT JOIN drivers dr ON dr.driver_id = lo.driver_id"
                  " WHERE o.company_code = ? AND o.establishment_id = ? AND o.status = 'A'"
                  " ORDER BY o.order_id");
    st.bindAll(company, establishment);
    // One view is reused for every row, and each row overwrites the previous row's fields, so a
    // visitor that needs values after its call must copy them.
    OpenOrderView v;
    while (st.step()) {
        v.id = st.integer(0);
        v.customer = st.textView(1);
        v.establishmentName = st.textView(2);
        v.nfTypeDescription = st.textView(3);
        v.generatedOn = st.textView(4);
        // load_order_id may be NULL, and then the order has no load order.
        v.loadOrder = st.optionalInteger(5);
        // Carrier and driver come through left joins, so they are NULL when there is no load order
        // or it names none; both then become empty views.
        v.carrier = st.isNull(6) ? std::string_view() : st.textView(6);
        v.driver = st.isNull(7) ? std::string_view() : st.textView(7);
        v.notes = st.textView(8);
        v.volumes = st.integer(9);
        v.grossWeight = st.integer(10);
        v.netWeight = st.integer(11);
        visit(v);
    }
}

std::optional<OrderState> findOrder(Connection& c, std::int64_t company, std::int64_t establishment,
                                    std::int64_t orderId) {
    // The company and establishment are part of the match, so an order id that belongs to another
    // establishment gives nullopt, as an unknown id does.
    auto st = c.prepare("SELECT order_id, status, load_order_id, series_code FROM billing_orders"
                        " WHERE order_id = ? AND company_code = ? AND establishment_id = ?");
    st.bindAll(orderId, company, establishment);
    if (!st.step()) return std::nullopt;
    OrderState o;
    o.id = st.integer(0);
    const std::string status = st.text(1);
    // Only the first character of the stored status is used; an empty status is read as 'A', the
    // open status that forEachOpenOrder lists.
    o.status = static_cast<OrderStatus>(status.empty() ? 'A' : status[0]);
    o.loadOrder = st.optionalInteger(2);
    o.seriesCode = st.text(3);
    return o;
}

void setOrderStatus(Connection& c, std::int64_t orderId, OrderStatus status, std::int64_t userCode,
                    std::string_view at) {
    // The status character gets its own terminated buffer, and only its one character is bound, as
    // one-character text.
    const char code[2] = {static_cast<char>(status), '\0'};
    // The number of changed rows is not checked, so an unknown order id changes nothing and raises
    // nothing.
    c.prepare("UPDATE billing_orders SET status = ?, status_changed_at = ?, status_changed_by = ?"
              " WHERE order_id = ?")
        .bindAll(std::string_view(code, 1), at, userCode, orderId)
        .execute();
}

void updateOrderDetails(Connection& c, std::int64_t orderId, std::string_view notes, std::int64_t volumes,
                        std::int64_t grossWeight, std::int64_t netWeight) {
    c.prepare("UPDATE billing_orders SET notes = ?, volumes = ?, gross_weight = ?, net_weight = ?"
              " WHERE order_id = ?")
        .bindAll(notes, volumes, grossWeight, netWeight, orderId)
        .execute();
}

std::optional<OrderPrintHeader> orderPrintHeader(Connection& c, std::int64_t orderId) {
    // The seller comes from the linked sale with the lowest id, and is '' when the order has no
    // sales. Nullopt is returned only when the order or its customer row is missing.
    auto st =
        c.prepare("SELECT cu.name, o.generated_on, COALESCE(s.seller, ''), o.internal_control"
                  " FROM billing_orders o JOIN customers cu ON cu.customer_id = o.customer_id"
                  " LEFT JOIN sales s ON s.sale_id ="
                  "  (SELECT MIN(bs.sale_id) FROM billing_order_sales bs WHERE bs.order_id = o.order_id)"
                  " WHERE o.order_id = ?");
    st.bindAll(orderId);
    if (!st.step()) return std::nullopt;
    return OrderPrintHeader{st.text(0), st.text(1), st.text(2), st.text(3)};
}

std::vector<OrderItemRow> orderItems(Connection& c, std::int64_t orderId) {
    // Lines come in line_no order. The inner join on products drops any line whose product row for
    // that company is missing.
    auto st =
        c.prepare("SELECT i.product_code, p.description, i.quantity, i.unit_price, i.discount, i.ipi_value,"
                  " i.icms_st_value, i.icms_discount, i.freight, i.other_expenses, i.insurance"
                  " FROM billing_order_items i"
                  " JOIN products p ON p.company_code = i.company_code AND p.product_code = i.product_code"
                  " WHERE i.order_id = ? ORDER BY i.line_no");
    st.bindAll(orderId);
    std::vector<OrderItemRow> out;
    while (st.step()) {
        OrderItemRow r;
        r.productCode = st.text(0);
        r.description = st.text(1);
        r.quantity = st.integer(2);
        r.unitPrice = st.integer(3);
        r.discount = st.integer(4);
        r.ipiValue = st.integer(5);
        r.icmsStValue = st.integer(6);
        r.icmsDiscount = st.integer(7);
        r.freight = st.integer(8);
        r.otherExpenses = st.integer(9);
        r.insurance = st.integer(10);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<InstallmentRow> orderInstallments(Connection& c, std::int64_t orderId) {
    auto st = c.prepare("SELECT installment_no, due_date, amount FROM billing_order_installments"
                        " WHERE order_id = ? ORDER BY installment_no");
    st.bindAll(orderId);
    std::vector<InstallmentRow> out;
    while (st.step())
        out.push_back({static_cast<int>(st.integer(0)), st.text(1), st.integer(2)});
    return out;
}

std::vector<std::string> saleObservationLines(Connection& c, std::int64_t orderId) {
    // The observation lines of all the order's sales are joined into one list: sale by sale in
    // ascending sale id, and line by line within each sale.
    auto st = c.prepare("SELECT so.text FROM billing_order_sales bs"
                        " JOIN sale_observations so ON so.sale_id = bs.sale_id"
                        " WHERE bs.order_id = ? ORDER BY so.sale_id, so.line_no");
    st.bindAll(orderId);
    std::vector<std::string> out;
    while (st.step())
        out.push_back(st.text(0));
    return out;
}

bool orderHasBlockedSale(Connection& c, std::int64_t orderId) {
    // True when at least one sale linked to the order has invoiceable = 0, as blockOrderSales
    // leaves them. A sale linked to several orders blocks all of them.
    auto st = c.prepare("SELECT 1 FROM billing_order_sales bs JOIN sales s ON s.sale_id = bs.sale_id"
                        " WHERE bs.order_id = ? AND s.invoiceable = 0");
    st.bindAll(orderId);
    return st.step();
}

std::vector<StockNeed> orderStockNeeds(Connection& c, std::int64_t company, std::int64_t establishment,
                                       std::int64_t orderId) {
    // Only item_type 'P' lines count. Quantities are summed per product, because one product may
    // fill several lines. MAX over the stock join gives the one stock quantity per group, and 0
    // when there is no stock row. Example: lines of 3000 and 2000 of one product, with 10000 in
    // stock, give 5000 required against 10000.
    auto st =
        c.prepare("SELECT i.product_code, p.description, SUM(i.quantity), COALESCE(MAX(s.quantity), 0)"
                  " FROM billing_order_items i"
                  " JOIN products p ON p.company_code = i.company_code AND p.product_code = i.product_code"
                  " LEFT JOIN stock s ON s.company_code = ? AND s.establishment_id = ? AND s.product_code = "
                  "i.product_code"
                  " WHERE i.order_id = ? AND p.item_type = 'P'"
                  " GROUP BY i.product_code, p.description ORDER BY i.product_code");
    // The bind order follows the placeholders: company and establishment sit in the stock join,
    // and they come before the order id of the WHERE clause.
    st.bindAll(company, establishment, orderId);
    std::vector<StockNeed> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.integer(2), st.integer(3)});
    return out;
}

bool orderHasItems(Connection& c, std::int64_t orderId) {
    // True as soon as any line exists for the order.
    auto st = c.prepare("SELECT 1 FROM billing_order_items WHERE order_id = ?");
    st.bindAll(orderId);
    return st.step();
}

void moveStockForOrder(Connection& c, std::int64_t company, std::int64_t establishment, std::int64_t orderId,
                       int sign) {
    // The quantities are the ones orderStockNeeds sums, so non-'P' lines never move stock. A
    // negative sign subtracts each product's total, and any other sign adds it. Example: required
    // 5000 with sign -1 takes a stock of 10000 to 5000.
    for (const StockNeed& need : orderStockNeeds(c, company, establishment, orderId)) {
        const std::int64_t delta = sign < 0 ? -need.required : need.required;
        c.prepare("UPDATE stock SET quantity = quantity + ?"
                  " WHERE company_code = ? AND establishment_id = ? AND product_code = ?")
            .bindAll(delta, company, establishment, need.productCode)
            .execute();
        // When no stock row matched, an addition creates the row with the added quantity through
        // setStock, while a subtraction is dropped.
        if (c.changes() == 0 && delta > 0) setStock(c, company, establishment, need.productCode, delta);
    }
}

// ---- Notas fiscais ----------------------------------------------------------------------------

std::optional<std::int64_t> takeNextNfNumber(Connection& c, std::int64_t company, std::int64_t establishment,
                                             std::string_view series) {
    // The number is raised first and then read back, so the value returned is the one just taken.
    // Example: a last_number of 41 becomes 42, and 42 is returned.
    c.prepare("UPDATE nf_series SET last_number = last_number + 1"
              " WHERE company_code = ? AND establishment_id = ? AND series_code = ?")
        .bindAll(company, establishment, series)
        .execute();
    // No row changed means this company, establishment and series have no nf_series row.
    if (c.changes() == 0) return std::nullopt;
    auto st = c.prepare("SELECT last_number FROM nf_series"
                        " WHERE company_code = ? AND establishment_id = ? AND series_code = ?");
    st.bindAll(company, establishment, series);
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

std::int64_t insertNfFromOrder(Connection& c, const NfIssue& issue) {
    // One INSERT ... SELECT stores a copy of the order, customer, load order and carrier fields as
    // they are now, so later edits to those rows do not alter the nota fiscal. nf_total is
    // products - discount + ipi + icms_st_value - icms_discount + freight + other_expenses +
    // insurance. Example: 10000 - 500 + 1000 + 0 - 0 + 200 + 0 + 0 = 10700. tax_credit_base is
    // products - discount, and a missing nf_forms row gives 20 item lines and 0 service lines.
    // Products use ZALT_LINE_TOTAL: 2500 x 123400 = 308500000, plus 50000, divided by 100000,
    // gives 3085 centavos.
    c.prepare(
         "INSERT INTO notas_fiscais (company_code, establishment_id, series_code, nf_number, order_id,"
         " nf_type_code, issued_on, issued_by, issued_at, entry_exit, operation_nature, cfop, customer_name,"
         " person_type, customer_tax_id, customer_state_registration, street, complement, district, "
         "postal_code,"
         " city, state_code, phone_fax, charge_street, charge_complement, charge_district, "
         "charge_postal_code,"
         " charge_city, charge_state, delivery_street, delivery_complement, delivery_district,"
         " delivery_postal_code, delivery_city, delivery_state, payment_terms, carrier_name,"
         " freight_responsibility, vehicle_plate, plate_state, carrier_tax_id, carrier_street, carrier_city,"
         " carrier_state, carrier_state_registration, volumes, gross_weight, net_weight, sale_reference,"
         " customer_order, seller, notes, icms_base, icms_value, icms_st_base, icms_st_value, products_total,"
         " discount_total, freight_total, insurance_total, other_expenses_total, ipi_total, nf_total,"
         " tax_credit_base, item_lines, service_lines)"
         " SELECT o.company_code, o.establishment_id, o.series_code, ?, o.order_id,"
         " o.nf_type_code, ?, ?, ?, t.entry_exit, t.operation_nature, o.cfop, cu.name,"
         " cu.person_type, cu.tax_id, cu.state_registration, cu.street, cu.complement, cu.district,"
         " cu.postal_code, cu.city, cu.state_code, cu.phone_fax, cu.charge_street, cu.charge_complement,"
         " cu.charge_district, cu.charge_postal_code, cu.charge_city, cu.charge_state, cu.delivery_street,"
         " cu.delivery_complement, cu.delivery_district, cu.delivery_postal_code, cu.delivery_city,"
         " cu.delivery_state, o.payment_terms, COALESCE(tr.name, ''),"
         " COALESCE(lo.freight_responsibility, ''), COALESCE(lo.vehicle_plate, ''), COALESCE(lo.plate_state, "
         "''),"
         " COALESCE(tr.tax_id, ''), COALESCE(tr.street, ''), COALESCE(tr.city, ''), COALESCE(tr.state_code, "
         "''),"
         " COALESCE(tr.state_registration, ''), o.volumes, o.gross_weight, o.net_weight,"
         " COALESCE(CAST(s.sale_id AS TEXT), ''), COALESCE(s.customer_order, ''), COALESCE(s.seller, ''),"
         " o.notes, tot.icms_base, tot.icms_value, tot.icms_st_base, tot.icms_st_value, tot.products,"
         " tot.discount, tot.freight, tot.insurance, tot.other_expenses, tot.ipi,"
         " tot.products - tot.discount + tot.ipi + tot.icms_st_value - tot.icms_discount + tot.freight"
         "  + tot.other_expenses + tot.insurance,"
         " tot.products - tot.discount, COALESCE(f.item_lines, 20), COALESCE(f.service_lines, 0)"
         " FROM billing_orders o"
         " JOIN customers cu ON cu.customer_id = o.customer_id"
         " JOIN nf_types t ON t.nf_type_code = o.nf_type_code"
         " LEFT JOIN load_orders lo ON lo.load_order_id = o.load_order_id"
         " LEFT JOIN carriers tr ON tr.carrier_id = lo.carrier_id"
         " LEFT JOIN nf_forms f ON f.company_code = o.company_code AND f.establishment_id = "
         "o.establishment_id"
         " LEFT JOIN sales s ON s.sale_id ="
         "  (SELECT MIN(bs.sale_id) FROM billing_order_sales bs WHERE bs.order_id = o.order_id)"
         " JOIN (SELECT i.order_id,"
         "  SUM(i.icms_base) AS icms_base, SUM(i.icms_value) AS icms_value, SUM(i.icms_st_base) AS "
         "icms_st_base,"
         "  SUM(i.icms_st_value) AS icms_st_value, SUM(" ZALT_LINE_TOTAL ") AS products,"
         "  SUM(i.discount) AS discount, SUM(i.icms_discount) AS icms_discount, SUM(i.freight) AS freight,"
         "  SUM(i.insurance) AS insurance, SUM(i.other_expenses) AS other_expenses, SUM(i.ipi_value) AS ipi"
         "  FROM billing_order_items i WHERE i.order_id = ? GROUP BY i.order_id) tot ON tot.order_id = "
         "o.order_id"
         " WHERE o.order_id = ?")
        .bindAll(issue.number, issue.issuedOn, issue.issuedBy, issue.issuedAt, issue.orderId, issue.orderId)
        .execute();
    // The totals subquery is an inner join, so an order with no lines gives no row, as does a
    // missing order, customer or nf type. Any count other than one row is refused, before items or
    // installments are written.
    if (c.changes() != 1) throw StoreError("the order could not be copied into a nota fiscal");
    // The id of the new nota fiscal row links the items and installments copied next.
    const std::int64_t nfId = c.lastInsertId();

    // Lines keep the order's line_no, and product fields are stored as they are now. net_value is
    // the rounded line total minus the line's discount. Lines whose product row is missing are not
    // copied.
    c.prepare(
         "INSERT INTO nf_items (nf_id, line_no, item_type, product_code, description, position,"
         " fiscal_class, cfop, fiscal_group, fiscal_class_id, origin, cst, unit, quantity, unit_price,"
         " discount, icms_rate, ipi_rate, ipi_value, unit_weight, iss_rate, iss_value, net_value, legal_text)"
         " SELECT ?, i.line_no, p.item_type, i.product_code, p.description, i.position, p.fiscal_class,"
         " i.cfop, p.fiscal_group, p.fiscal_class_id, p.origin, i.cst, p.unit, i.quantity, i.unit_price,"
         " i.discount, i.icms_rate, i.ipi_rate, i.ipi_value, p.unit_weight, i.iss_rate, i.iss_value,"
         " " ZALT_LINE_TOTAL " - i.discount, p.legal_text"
         " FROM billing_order_items i"
         " JOIN products p ON p.company_code = i.company_code AND p.product_code = i.product_code"
         " WHERE i.order_id = ?")
        .bindAll(nfId, issue.orderId)
        .execute();

    // Each document number is the nota fiscal number, then "/", then the installment number;
    // number 42 with installment 2 gives "42/2". An order without installments leaves the nota
    // fiscal without any.
    c.prepare("INSERT INTO nf_installments (nf_id, installment_no, document_number, due_date, amount)"
              " SELECT ?, installment_no, ? || CAST(installment_no AS TEXT), due_date, amount"
              " FROM billing_order_installments WHERE order_id = ?")
        .bindAll(nfId, std::to_string(issue.number) + "/", issue.orderId)
        .execute();
    return nfId;
}

namespace {

// The trailing space lets a WHERE clause be appended directly. readNfState reads the columns by
// this order.
constexpr std::string_view kNfStateColumns =
    "SELECT nf_id, nf_number, series_code, status, order_id, nf_type_code FROM notas_fiscais ";

NfState readNfState(const Statement& st) {
    NfState n;
    n.id = st.integer(0);
    n.number = st.integer(1);
    n.series = st.text(2);
    const std::string status = st.text(3);
    // An empty status is read as 'E', the live status that liveNfOfOrder and cancelNf look for.
    n.status = static_cast<NfStatus>(status.empty() ? 'E' : status[0]);
    n.orderId = st.integer(4);
    n.typeCode = st.text(5);
    return n;
}

} // namespace

std::optional<NfState> findNf(Connection& c, std::int64_t company, std::int64_t establishment,
                              std::string_view series, std::int64_t number) {
    // The full statement text is built once, on the first call, and reused after that.
    static const std::string sql = std::string(kNfStateColumns) +
                                   "WHERE company_code = ? AND establishment_id = ? AND series_code = ?"
                                   " AND nf_number = ?";
    auto st = c.prepare(sql);
    st.bindAll(company, establishment, series, number);
    if (!st.step()) return std::nullopt;
    return readNfState(st);
}

std::optional<NfState> liveNfOfOrder(Connection& c, std::int64_t orderId) {
    // Only the first row the query yields is read; there is no ORDER BY.
    static const std::string sql = std::string(kNfStateColumns) + "WHERE order_id = ? AND status = 'E'";
    auto st = c.prepare(sql);
    st.bindAll(orderId);
    if (!st.step()) return std::nullopt;
    return readNfState(st);
}

std::optional<NfHeader> nfHeader(Connection& c, std::int64_t nfId) {
    // The selected columns must stay in the order of the field lists below. There are 43 text
    // columns, then company, number and series, then 17 integer columns. A new column has to go in
    // at the same position in both places. The inner join on nf_types gives nullopt when the type
    // row is missing.
    auto st = c.prepare(
        "SELECT n.entry_exit, n.operation_nature, n.cfop, n.customer_name, n.person_type, n.customer_tax_id,"
        " n.issued_on, n.street, n.complement, n.district, n.postal_code, n.city, n.phone_fax, n.state_code,"
        " n.customer_state_registration, n.payment_terms, n.charge_street, n.charge_complement,"
        " n.charge_district, n.charge_postal_code, n.charge_city, n.charge_state, n.delivery_street,"
        " n.delivery_complement, n.delivery_district, n.delivery_postal_code, n.delivery_city,"
        " n.delivery_state, n.carrier_name, n.freight_responsibility, n.vehicle_plate, n.plate_state,"
        " n.carrier_tax_id, n.carrier_street, n.carrier_city, n.carrier_state, n.carrier_state_registration,"
        " n.sale_reference, n.customer_order, n.seller, n.notes, n.nf_type_code, t.description,"
        " n.company_code, n.nf_number, n.series_code, n.volumes, n.gross_weight, n.net_weight,"
        " n.icms_base, n.icms_value, n.icms_st_base, n.icms_st_value, n.products_total, n.discount_total,"
        " n.freight_total, n.insurance_total, n.other_expenses_total, n.ipi_total, n.nf_total,"
        " n.tax_credit_base, n.item_lines, n.service_lines"
        " FROM notas_fiscais n JOIN nf_types t ON t.nf_type_code = n.nf_type_code WHERE n.nf_id = ?");
    st.bindAll(nfId);
    if (!st.step()) return std::nullopt;
    NfHeader h;
    int i = 0;
    // The index runs across all the lists below: text fields take columns 0 to 42, and the integer
    // reads go on from the value it reaches here.
    for (std::string* f : {&h.entryExit,
                           &h.operationNature,
                           &h.cfop,
                           &h.customerName,
                           &h.personType,
                           &h.customerTaxId,
                           &h.issuedOn,
                           &h.street,
                           &h.complement,
                           &h.district,
                           &h.postalCode,
                           &h.city,
                           &h.phoneFax,
                           &h.stateCode,
                           &h.stateRegistration,
                           &h.paymentTerms,
                           &h.chargeStreet,
                           &h.chargeComplement,
                           &h.chargeDistrict,
                           &h.chargePostalCode,
                           &h.chargeCity,
                           &h.chargeState,
                           &h.deliveryStreet,
                           &h.deliveryComplement,
                           &h.deliveryDistrict,
                           &h.deliveryPostalCode,
                           &h.deliveryCity,
                           &h.deliveryState,
                           &h.carrierName,
                           &h.freightResponsibility,
                           &h.vehiclePlate,
                           &h.plateState,
                           &h.carrierTaxId,
                           &h.carrierStreet,
                           &h.carrierCity,
                           &h.carrierState,
                           &h.carrierStateRegistration,
                           &h.saleReference,
                           &h.customerOrder,
                           &h.seller,
                           &h.notes,
                           &h.typeCode,
                           &h.typeDescription})
        *f = optText(st, i++);
    // Columns 43 to 45 hold company, number and series; the integer totals start at 46.
    h.company = st.integer(i++);
    h.number = st.integer(i++);
    h.series = st.text(i++);
    for (std::int64_t* f :
         {&h.volumes, &h.grossWeight, &h.netWeight, &h.icmsBase, &h.icmsValue, &h.icmsStBase, &h.icmsStValue,
          &h.productsTotal, &h.discountTotal, &h.freightTotal, &h.insuranceTotal, &h.otherExpensesTotal,
          &h.ipiTotal, &h.nfTotal, &h.taxCreditBase, &h.itemLines, &h.serviceLines})
        *f = st.integer(i++);
    return h;
}

// Returns how many lines were visited. The one view is reused for every row, with 11 text columns
// followed by 11 integer columns in the SELECT order, so a visitor that keeps values must copy
// them.
std::size_t forEachNfItem(Connection& c, std::int64_t nfId,
                          const std::function<void(const NfItemView&)>& visit) {
    auto st =
        c.prepare("SELECT item_type, product_code, description, position, fiscal_class, cfop,"
                  " fiscal_class_id, origin, cst, unit, legal_text, fiscal_group, quantity, unit_price,"
                  " discount, icms_rate, ipi_rate, ipi_value, unit_weight, iss_rate, iss_value, net_value"
                  " FROM nf_items WHERE nf_id = ? ORDER BY line_no");
    st.bindAll(nfId);
    std::size_t count = 0;
    NfItemView r;
    while (st.step()) {
        int i = 0;
        // The text fields come from columns 0 to 10.
        for (std::string_view* f : {&r.itemType, &r.productCode, &r.description, &r.position, &r.fiscalClass,
                                    &r.cfop, &r.fiscalClassId, &r.origin, &r.cst, &r.unit, &r.legalText})
            *f = st.textView(i++);
        // fiscal_group is selected after legal_text, which is why it opens the integer list at
        // column 11.
        for (std::int64_t* f : {&r.fiscalGroup, &r.quantity, &r.unitPrice, &r.discount, &r.icmsRate,
                                &r.ipiRate, &r.ipiValue, &r.unitWeight, &r.issRate, &r.issValue, &r.netValue})
            *f = st.integer(i++);
        visit(r);
        ++count;
    }
    return count;
}

std::vector<NfItemRow> nfItems(Connection& c, std::int64_t nfId) {
    std::vector<NfItemRow> out;
    // Each visited view is copied field by field into a row and appended, so the rows keep line_no
    // order.
    forEachNfItem(c, nfId, [&out](const NfItemView& v) {
        NfItemRow r;
        r.itemType = v.itemType;
        r.productCode = v.productCode;
        r.description = v.description;
        r.position = v.position;
        r.fiscalClass = v.fiscalClass;
        r.cfop = v.cfop;
        r.fiscalClassId = v.fiscalClassId;
        r.origin = v.origin;
        r.cst = v.cst;
        r.unit = v.unit;
        r.legalText = v.legalText;
        r.fiscalGroup = v.fiscalGroup;
        r.quantity = v.quantity;
        r.unitPrice = v.unitPrice;
        r.discount = v.discount;
        r.icmsRate = v.icmsRate;
        r.ipiRate = v.ipiRate;
        r.ipiValue = v.ipiValue;
        r.unitWeight = v.unitWeight;
        r.issRate = v.issRate;
        r.issValue = v.issValue;
        r.netValue = v.netValue;
        out.push_back(std::move(r));
    });
    return out;
}

std::vector<NfInstallmentRow> nfInstallments(Connection& c, std::int64_t nfId) {
    auto st = c.prepare("SELECT installment_no, document_number, due_date, amount FROM nf_installments"
                        " WHERE nf_id = ? ORDER BY installment_no");
    st.bindAll(nfId);
    std::vector<NfInstallmentRow> out;
    // Document number and due date are the two text columns; the amount comes last.
    while (st.step())
        out.push_back({static_cast<int>(st.integer(0)), st.text(1), st.text(2), st.integer(3)});
    return out;
}

void cancelNf(Connection& c, std::int64_t nfId, std::int64_t reasonId, std::int64_t userCode,
              std::string_view at, char rebilling) {
    // Only a live ('E') nota fiscal changes. An unknown id, or one already cancelled, changes no
    // row and throws before any cancellation row is written.
    c.prepare("UPDATE notas_fiscais SET status = 'C' WHERE nf_id = ? AND status = 'E'")
        .bindAll(nfId)
        .execute();
    if (c.changes() != 1) throw StoreError("the nota fiscal is not live");
    // The rebilling flag is bound as one-character text.
    c.prepare("INSERT INTO nf_cancellations (nf_id, reason_id, cancelled_by, cancelled_at, rebilling)"
              " VALUES (?, ?, ?, ?, ?)")
        .bindAll(nfId, reasonId, userCode, at, std::string_view(&rebilling, 1))
        .execute();
}

void blockOrderSales(Connection& c, std::int64_t orderId) {
    // Every sale linked to the order is marked not invoiceable, which makes orderHasBlockedSale
    // true for this order and for any other order that links the same sales.
    c.prepare("UPDATE sales SET invoiceable = 0"
              " WHERE sale_id IN (SELECT sale_id FROM billing_order_sales WHERE order_id = ?)")
        .bindAll(orderId)
        .execute();
}

std::vector<SeriesRow> nfSeries(Connection& c, std::int64_t company, std::int64_t establishment) {
    // Series come in series_code order, for the given company and establishment only.
    auto st = c.prepare("SELECT series_code, description FROM nf_series"
                        " WHERE company_code = ? AND establishment_id = ? ORDER BY series_code");
    st.bindAll(company, establishment);
    std::vector<SeriesRow> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

std::vector<ReasonRow> cancellationReasons(Connection& c, std::int64_t company) {
    // Reasons belong to one company and come in id order.
    auto st = c.prepare("SELECT reason_id, description FROM cancellation_reasons"
                        " WHERE company_code = ? ORDER BY reason_id");
    st.bindAll(company);
    std::vector<ReasonRow> out;
    while (st.step())
        out.push_back({st.integer(0), st.text(1)});
    return out;
}

bool cancellationReasonExists(Connection& c, std::int64_t company, std::int64_t reasonId) {
    // The company is part of the match, so another company's reason id gives false.
    auto st = c.prepare("SELECT 1 FROM cancellation_reasons WHERE company_code = ? AND reason_id = ?");
    st.bindAll(company, reasonId);
    return st.step();
}

// ---- Records for setting up data --------------------------------------------------------------

std::int64_t insertCustomer(Connection& c, const CustomerRecord& r) {
    // Returns the id the database assigned to the new customer row.
    c.prepare(
         "INSERT INTO customers (company_code, name, person_type, tax_id, state_registration, street,"
         " complement, district, postal_code, city, state_code, phone_fax, charge_street, charge_complement,"
         " charge_district, charge_postal_code, charge_city, charge_state, delivery_street,"
         " delivery_complement, delivery_district, delivery_postal_code, delivery_city, delivery_state)"
         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.name, r.personType, r.taxId, r.stateRegistration, r.street, r.complement,
                 r.district, r.postalCode, r.city, r.stateCode, r.phoneFax, r.chargeStreet,
                 r.chargeComplement, r.chargeDistrict, r.chargePostalCode, r.chargeCity, r.chargeState,
                 r.deliveryStreet, r.deliveryComplement, r.deliveryDistrict, r.deliveryPostalCode,
                 r.deliveryCity, r.deliveryState)
        .execute();
    return c.lastInsertId();
}

void insertProduct(Connection& c, const ProductRecord& r) {
    // The product code comes from the caller and no id is returned.
    c.prepare("INSERT INTO products (company_code, product_code, description, item_type, unit, fiscal_class,"
              " fiscal_group, fiscal_class_id, origin, unit_weight, legal_text)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.code, r.description, r.itemType, r.unit, r.fiscalClass, r.fiscalGroup,
                 r.fiscalClassId, r.origin, r.unitWeight, r.legalText)
        .execute();
}

// Sets an absolute quantity, where moveStockForOrder adds to one. The row is updated if it exists,
// and inserted only when the update matched no row.
void setStock(Connection& c, std::int64_t company, std::int64_t establishment, std::string_view product,
              std::int64_t quantity) {
    c.prepare(
         "UPDATE stock SET quantity = ? WHERE company_code = ? AND establishment_id = ? AND product_code = ?")
        .bindAll(quantity, company, establishment, product)
        .execute();
    // changes() counts only the UPDATE just run, so zero means there is no row for this company,
    // establishment and product.
    if (c.changes() > 0) return;
    c.prepare(
         "INSERT INTO stock (company_code, establishment_id, product_code, quantity) VALUES (?, ?, ?, ?)")
        .bindAll(company, establishment, product, quantity)
        .execute();
}

void insertNfType(Connection& c, std::string_view code, std::string_view description,
                  std::string_view entryExit, std::string_view operationNature) {
    // An nf type row is keyed by its code alone, with no company or establishment.
    c.prepare(
         "INSERT INTO nf_types (nf_type_code, description, entry_exit, operation_nature) VALUES (?, ?, ?, ?)")
        .bindAll(code, description, entryExit, operationNature)
        .execute();
}

void insertNfSeries(Connection& c, std::int64_t company, std::int64_t establishment, std::string_view code,
                    std::string_view description, std::int64_t lastNumber) {
    // lastNumber is the number before the first one to be issued. takeNextNfNumber adds one before
    // returning, so 0 makes the first nota fiscal number 1.
    c.prepare("INSERT INTO nf_series (company_code, establishment_id, series_code, description, last_number)"
              " VALUES (?, ?, ?, ?, ?)")
        .bindAll(company, establishment, code, description, lastNumber)
        .execute();
}

void setNfForm(Connection& c, std::int64_t company, std::int64_t establishment, int itemLines,
               int serviceLines) {
    // Updated or inserted, as setStock does. Without a row here, insertNfFromOrder falls back to
    // 20 item lines and 0 service lines.
    c.prepare("UPDATE nf_forms SET item_lines = ?, service_lines = ? WHERE company_code = ? AND "
              "establishment_id = ?")
        .bindAll(itemLines, serviceLines, company, establishment)
        .execute();
    if (c.changes() > 0) return;
    c.prepare("INSERT INTO nf_forms (company_code, establishment_id, item_lines, service_lines) VALUES (?, "
              "?, ?, ?)")
        .bindAll(company, establishment, itemLines, serviceLines)
        .execute();
}

// Returns the new reason id, which cancelNf records and cancellationReasonExists checks.
std::int64_t insertCancellationReason(Connection& c, std::int64_t company, std::string_view description) {
    c.prepare("INSERT INTO cancellation_reasons (company_code, description) VALUES (?, ?)")
        .bindAll(company, description)
        .execute();
    return c.lastInsertId();
}

std::int64_t insertCarrier(Connection& c, const CarrierRecord& r) {
    // Returns the new carrier id, which load orders refer to.
    c.prepare(
         "INSERT INTO carriers (company_code, name, tax_id, state_registration, street, city, state_code)"
         " VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.name, r.taxId, r.stateRegistration, r.street, r.city, r.stateCode)
        .execute();
    return c.lastInsertId();
}

std::int64_t insertDriver(Connection& c, std::int64_t company, std::string_view name) {
    // Returns the new driver id, which load orders refer to.
    c.prepare("INSERT INTO drivers (company_code, name) VALUES (?, ?)").bindAll(company, name).execute();
    return c.lastInsertId();
}

std::int64_t insertLoadOrder(Connection& c, const LoadOrderRecord& r) {
    // Carrier and driver are ids from insertCarrier and insertDriver. The new id is what a billing
    // order's loadOrder refers to.
    c.prepare("INSERT INTO load_orders (company_code, establishment_id, carrier_id, driver_id, vehicle_plate,"
              " plate_state, freight_responsibility) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.establishment, r.carrier, r.driver, r.vehiclePlate, r.plateState,
                 r.freightResponsibility)
        .execute();
    return c.lastInsertId();
}

std::int64_t insertSale(Connection& c, const SaleRecord& r) {
    // The sale row is written first, so its new id can key the observation lines.
    c.prepare("INSERT INTO sales (company_code, establishment_id, customer_id, customer_order, seller)"
              " VALUES (?, ?, ?, ?, ?)")
        .bindAll(r.company, r.establishment, r.customer, r.customerOrder, r.seller)
        .execute();
    const std::int64_t id = c.lastInsertId();
    // Observation lines are numbered from 1 in vector order, the order saleObservationLines reads
    // back within the sale.
    int line = 0;
    for (const std::string& text : r.observations)
        c.prepare("INSERT INTO sale_observations (sale_id, line_no, text) VALUES (?, ?, ?)")
            .bindAll(id, ++line, text)
            .execute();
    return id;
}

// Writes the order row, then its sale links, lines and installments, all keyed by the new order
// id. Status is not bound here.
std::int64_t insertBillingOrder(Connection& c, const BillingOrderRecord& r) {
    c.prepare(
         "INSERT INTO billing_orders (company_code, establishment_id, customer_id, nf_type_code, cfop,"
         " series_code, load_order_id, generated_on, notes, volumes, gross_weight, net_weight, payment_terms,"
         " internal_control) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.establishment, r.customer, r.nfType, r.cfop, r.series, r.loadOrder,
                 r.generatedOn, r.notes, r.volumes, r.grossWeight, r.netWeight, r.paymentTerms,
                 r.internalControl)
        .execute();
    const std::int64_t id = c.lastInsertId();
    // Sales are linked in vector order. The lowest sale id among them supplies the seller,
    // customer order and sale reference when the order is printed or issued.
    for (std::int64_t sale : r.sales)
        c.prepare("INSERT INTO billing_order_sales (order_id, sale_id) VALUES (?, ?)")
            .bindAll(id, sale)
            .execute();
    // Lines are numbered from 1 in vector order, the order the reading functions use.
    int line = 0;
    for (const OrderItemRecord& i : r.items)
        c.prepare(
             "INSERT INTO billing_order_items (order_id, line_no, company_code, product_code, position, cst,"
             " cfop, quantity, unit_price, discount, icms_rate, icms_base, icms_value, icms_st_base,"
             " icms_st_value, icms_discount, ipi_rate, ipi_value, iss_rate, iss_value, freight,"
             " other_expenses, insurance)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindAll(id, ++line, r.company, i.productCode, i.position, i.cst, i.cfop, i.quantity, i.unitPrice,
                     i.discount, i.icmsRate, i.icmsBase, i.icmsValue, i.icmsStBase, i.icmsStValue,
                     i.icmsDiscount, i.ipiRate, i.ipiValue, i.issRate, i.issValue, i.freight, i.otherExpenses,
                     i.insurance)
            .execute();
    // Installments are renumbered 1, 2, ... in vector order; the number each InstallmentRow
    // carries is not bound.
    int number = 0;
    for (const InstallmentRow& p : r.installments)
        c.prepare("INSERT INTO billing_order_installments (order_id, installment_no, due_date, amount)"
                  " VALUES (?, ?, ?, ?)")
            .bindAll(id, ++number, p.dueDate, p.amount)
            .execute();
    return id;
}

} // namespace zalt::backend
