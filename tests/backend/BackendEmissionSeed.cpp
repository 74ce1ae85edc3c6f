/*
 * Writes, through the store, the data one establishment needs for NF emission tests, and builds
 * billing orders from it. seedEmission runs on a connection inside a write and returns an
 * EmissionSeed holding the ids and codes it used. makeOrder reads that seed to fill a
 * BillingOrderRecord and insert it. The NF type and the company's products are inserted inside try
 * blocks that swallow StoreError, so a second establishment of the same company reuses them. Each
 * order's items index into the seed's product list, so seedEmission must run before makeOrder with
 * the same seed.
 */
#include "BackendEmissionSeed.h"

#include "store/Database.h"

#include <cstdio>

namespace zalt::backend::test {

namespace {

// Builds codes such as "TP01" or "TS01": 'T', the kind letter, then n zero-padded to two digits,
// so n=40 gives "TP40". snprintf truncates rather than overruns the 8-byte buffer.
std::string productCode(char kind, int n) {
    char code[8];
    std::snprintf(code, sizeof code, "T%c%02d", kind, n);
    return code;
}

// The NF type is shared by the whole database: written by the first establishment seeded.
void ensureNfType(Connection& c, const std::string& code) {
    // A StoreError, such as the one raised when the type already exists, is swallowed so a later
    // establishment's seeding carries on with the existing type.
    try {
        insertNfType(c, code, "Venda de teste", "S", "VENDA DE MERCADORIA");
    } catch (const StoreError&) {
    }
}

} // namespace

EmissionSeed seedEmission(Connection& c, std::int64_t company, std::int64_t establishment) {
    EmissionSeed s;
    s.company = company;
    s.establishment = establishment;
    // Uses the code defaulted in EmissionSeed; it must exist before any order names it in
    // makeOrder.
    ensureNfType(c, s.nfType);
    s.series = {"T1", "T2"};
    // Two series starting from different last numbers (0 and 99), so tests can pick either
    // starting point through OrderPlan::series.
    insertNfSeries(c, company, establishment, "T1", "Série de teste um", 0);
    insertNfSeries(c, company, establishment, "T2", "Série de teste dois", 99);
    setNfForm(c, company, establishment, 30, 5);
    s.customer = insertCustomer(c, CustomerRecord{company,
                                                  "Comércio de Ferragens São João Ltda",
                                                  "J",
                                                  "11222333000181",
                                                  "110042490114",
                                                  "Rua das Acácias, 120",
                                                  "Sala 3",
                                                  "Centro",
                                                  "01310100",
                                                  "São Paulo",
                                                  "SP",
                                                  "(11) 3333-4444",
                                                  "Av. Paulista, 900",
                                                  "Cj 12",
                                                  "Bela Vista",
                                                  "01310200",
                                                  "São Paulo",
                                                  "SP",
                                                  "Rod. Anhanguera km 20",
                                                  "Galpão 2",
                                                  "Jaraguá",
                                                  "05275000",
                                                  "São Paulo",
                                                  "SP"});
    s.carrier = insertCarrier(c, CarrierRecord{company, "Transportes Rápido Paulista Ltda", "04252011000110",
                                               "111222333444", "Rua do Porto, 45", "Santos", "SP"});
    s.driver = insertDriver(c, company, "José Carlos da Silva");
    s.loadOrder = insertLoadOrder(
        c, LoadOrderRecord{company, establishment, s.carrier, s.driver, "ABC-1234", "SP", "1"});
    // Products are per company: the second establishment of a company reuses them.
    for (int n = 1; n <= 40; ++n) {
        // The 40 goods TP01..TP40. A failed insert, as for a company's second establishment, is
        // ignored, but setStock and push_back still run, so each establishment gets its own stock
        // and a full list.
        const std::string code = productCode('P', n);
        try {
            // n % 3 + 1 cycles the value 2, 3, 1 over n = 1, 2, 3.
            insertProduct(c, ProductRecord{company, code, "Parafuso sextavado " + std::to_string(n) + " mm",
                                           "P", "PC", "7318.15.00", "7318.15.00", "0",
                                           "Texto legal do produto", n % 3 + 1, 125});
        } catch (const StoreError&) {
        }
        // The stock is far above what the default plans take, so generation is not cut short by
        // stock.
        setStock(c, company, establishment, code, 1'000'000'000);
        s.products.push_back(code);
    }
    // The service is pushed last, so products.back() is "TS01" and indices 0..39 hold only goods;
    // makeOrder relies on both.
    const std::string service = productCode('S', 1);
    try {
        insertProduct(c,
                      ProductRecord{company, service, "Montagem no local", "S", "HR", "", "", "0", "", 0, 0});
    } catch (const StoreError&) {
    }
    s.products.push_back(service);
    // Only the first reason's id is kept in the seed; the second exists only as a row.
    s.reason = insertCancellationReason(c, company, "Erro de digitação");
    insertCancellationReason(c, company, "Desistência do cliente");
    return s;
}

// Fixed header values plus the plan's choices. The sale and the order are inserted on the same
// connection, and the new order's id is returned.
std::int64_t makeOrder(Connection& c, const EmissionSeed& seed, const OrderPlan& plan) {
    BillingOrderRecord r;
    r.company = seed.company;
    r.establishment = seed.establishment;
    r.customer = seed.customer;
    r.nfType = seed.nfType;
    r.cfop = "5102";
    r.series = plan.series;
    r.generatedOn = "2009-12-20";
    r.notes = "Entregar no período da manhã";
    r.paymentTerms = "30/60 dias";
    r.internalControl = "4711";
    // Without withLoadOrder, the record's loadOrder keeps its default.
    if (plan.withLoadOrder) r.loadOrder = seed.loadOrder;
    r.volumes = 3000;
    r.grossWeight = 12500;
    r.netWeight = 11750;
    // The sale is inserted first so its id can be attached to the order.
    if (plan.withSale)
        r.sales.push_back(insertSale(c, SaleRecord{seed.company, seed.establishment, seed.customer, "PC-889",
                                                   "Maria Aparecida Souza", plan.observations}));
    for (int i = 0; i < plan.items; ++i) {
        OrderItemRecord item;
        // i % 40 cycles through the goods only and never reaches the service at index 40. Item 41
        // repeats item 1's code.
        item.productCode = seed.products[static_cast<std::size_t>(i % 40)];
        // Positions run "00".."09" and repeat every ten items.
        item.position = "0" + std::to_string(i % 10);
        item.cst = "00";
        item.cfop = "5102";
        item.quantity = plan.quantity;
        item.unitPrice = plan.unitPrice;
        item.discount = 100;
        item.icmsRate = 1800;
        item.icmsBase = 30000;
        item.icmsValue = 5400;
        item.icmsStBase = 1000;
        item.icmsStValue = 180;
        item.icmsDiscount = 50;
        item.ipiRate = 750;
        item.ipiValue = 2315;
        item.freight = 200;
        item.otherExpenses = 30;
        item.insurance = 40;
        r.items.push_back(item);
    }
    if (plan.withService) {
        OrderItemRecord item;
        // The last product is the service. It is added after the goods, with its own CFOP and ISS
        // values.
        item.productCode = seed.products.back();
        item.cst = "00";
        item.cfop = "5933";
        item.quantity = 2000;
        item.unitPrice = 500000;
        item.issRate = 500;
        item.issValue = 500;
        r.items.push_back(item);
    }
    // Installment i gets the month 1 + (i-1) % 9, so installment 10 repeats installment 1's month.
    // Its amount is 10000 + i: 10001, 10002 and so on.
    for (int i = 1; i <= plan.installments; ++i)
        r.installments.push_back({i, "2010-0" + std::to_string(1 + (i - 1) % 9) + "-25", 10000 + i});
    return insertBillingOrder(c, r);
}

} // namespace zalt::backend::test
