#pragma once
// Billing orders for the emission tests, written through the store into the test's own database:
// an NF type, series, a form, a customer, a carrier with driver and load order, products with
// stock, cancellation reasons, and orders made to measure.

#include "store/EmissionStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zalt::backend::test {

struct EmissionSeed {
    std::int64_t company = 0, establishment = 0;
    std::int64_t customer = 0, carrier = 0, driver = 0, loadOrder = 0;
    std::int64_t reason = 0;
    std::string nfType = "ZV";         // "Venda de teste"
    std::vector<std::string> series;   // "T1" (last number 0), "T2" (last 99)
    std::vector<std::string> products; // "TP01".. (type P, stock plenty), then "TS01" (service)
};

struct OrderPlan {
    int items = 3;
    int installments = 2;
    std::string series = "T1";
    std::vector<std::string> observations{}; // one sale with these lines; none: a sale without any
    bool withSale = true;
    bool withLoadOrder = true;
    std::int64_t quantity = 2500;    // x1000 per item
    std::int64_t unitPrice = 123456; // x10000
    bool withService = false;        // one extra service item
};

// Sets up the data of one establishment (call once per establishment, inside a write).
EmissionSeed seedEmission(Connection& c, std::int64_t company, std::int64_t establishment);
std::int64_t makeOrder(Connection& c, const EmissionSeed& seed, const OrderPlan& plan = {});

} // namespace zalt::backend::test
