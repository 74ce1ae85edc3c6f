#pragma once
// Storage of billing orders and notas fiscais: the ready list, order details and printout, stock
// checks, NF generation (numbering, copy of the order), NF look-up, cancellation. Every function
// takes the caller's connection; the caller holds the transaction (Store::write / Store::read).
// Amounts are scaled whole numbers as in the schema: money x100, quantities and weights x1000, unit
// prices x10000, rates x100. Dates are ISO text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

class Connection;

// ---- Billing orders ---------------------------------------------------------------------------

enum class OrderStatus : char { Open = 'A', Invoiced = 'F', Cancelled = 'C' };

// One row of the ready list; the views are valid only inside the callback.
struct OpenOrderView {
    std::int64_t id = 0;
    std::string_view customer;             // NM_PES_CPL
    std::string_view establishmentName;    // NM_RDU
    std::string_view nfTypeDescription;    // DC_TIP_NF
    std::string_view generatedOn;          // DT_GER_OFT (ISO)
    std::optional<std::int64_t> loadOrder; // ID_ORD_CRG
    std::string_view carrier;              // TRANSPORTADORA
    std::string_view driver;               // NM_PES_MOT
    std::string_view notes;                // DC_OBS
    std::int64_t volumes = 0, grossWeight = 0, netWeight = 0;
};
// The open orders of the establishment, by order number.
void forEachOpenOrder(Connection& c, std::int64_t company, std::int64_t establishment,
                      const std::function<void(const OpenOrderView&)>& visit);

struct OrderState {
    std::int64_t id = 0;
    OrderStatus status = OrderStatus::Open;
    std::optional<std::int64_t> loadOrder;
    std::string seriesCode;
};
// The order when it belongs to the establishment.
std::optional<OrderState> findOrder(Connection& c, std::int64_t company, std::int64_t establishment,
                                    std::int64_t orderId);

void setOrderStatus(Connection& c, std::int64_t orderId, OrderStatus status, std::int64_t userCode,
                    std::string_view at);
void updateOrderDetails(Connection& c, std::int64_t orderId, std::string_view notes, std::int64_t volumes,
                        std::int64_t grossWeight, std::int64_t netWeight);

// The printout of an order.
struct OrderPrintHeader {
    std::string customer;        // RAZAO
    std::string generatedOn;     // ISO
    std::string seller;          // VENDEDOR (of the order's first sale; empty when none)
    std::string internalControl; // NR_CTRL_INT
};
struct OrderItemRow {
    std::string productCode, description;
    std::int64_t quantity = 0, unitPrice = 0, discount = 0, ipiValue = 0, icmsStValue = 0, icmsDiscount = 0,
                 freight = 0, otherExpenses = 0, insurance = 0;
};
struct InstallmentRow {
    int number = 0;
    std::string dueDate; // ISO
    std::int64_t amount = 0;
};
std::optional<OrderPrintHeader> orderPrintHeader(Connection& c, std::int64_t orderId);
std::vector<OrderItemRow> orderItems(Connection& c, std::int64_t orderId);
std::vector<InstallmentRow> orderInstallments(Connection& c, std::int64_t orderId);

// The observation lines of the order's sales, by sale and line.
std::vector<std::string> saleObservationLines(Connection& c, std::int64_t orderId);
// True when a sale of the order may not be billed again (its NF was cancelled without rebilling).
bool orderHasBlockedSale(Connection& c, std::int64_t orderId);

// What the order's products (items of type 'P') need from the establishment's stock.
struct StockNeed {
    std::string productCode, description;
    std::int64_t required = 0;  // x1000
    std::int64_t available = 0; // x1000 (0 when the product has no stock row)
};
std::vector<StockNeed> orderStockNeeds(Connection& c, std::int64_t company, std::int64_t establishment,
                                       std::int64_t orderId);
bool orderHasItems(Connection& c, std::int64_t orderId);
// Takes the order's products out of the stock (sign -1, at generation) or puts them back (+1, at
// cancellation).
void moveStockForOrder(Connection& c, std::int64_t company, std::int64_t establishment, std::int64_t orderId,
                       int sign);

// ---- Notas fiscais ----------------------------------------------------------------------------

// The next number of the series: last_number + 1, written back. Call inside a write transaction so
// that the number and the NF that uses it commit together. Nothing when the series does not exist.
std::optional<std::int64_t> takeNextNfNumber(Connection& c, std::int64_t company, std::int64_t establishment,
                                             std::string_view series);

struct NfIssue {
    std::int64_t orderId = 0;
    std::int64_t number = 0;
    std::string issuedOn; // ISO date of the NF
    std::int64_t issuedBy = 0;
    std::string issuedAt; // ISO UTC timestamp
};
// Copies the order (customer, carrier, load order, sale, totals, form, items, installments) into a
// new nota fiscal; returns its id.
std::int64_t insertNfFromOrder(Connection& c, const NfIssue& issue);

enum class NfStatus : char { Issued = 'E', Cancelled = 'C' };

struct NfState {
    std::int64_t id = 0;
    std::int64_t number = 0;
    std::string series;
    NfStatus status = NfStatus::Issued;
    std::int64_t orderId = 0;
    std::string typeCode;
};
std::optional<NfState> findNf(Connection& c, std::int64_t company, std::int64_t establishment,
                              std::string_view series, std::int64_t number);
// The live NF of an order, if any.
std::optional<NfState> liveNfOfOrder(Connection& c, std::int64_t orderId);

// Everything the NF data document prints.
struct NfHeader {
    std::string entryExit, operationNature, cfop, customerName, personType, customerTaxId, issuedOn, street,
        complement, district, postalCode, city, phoneFax, stateCode, stateRegistration, paymentTerms,
        chargeStreet, chargeComplement, chargeDistrict, chargePostalCode, chargeCity, chargeState,
        deliveryStreet, deliveryComplement, deliveryDistrict, deliveryPostalCode, deliveryCity, deliveryState,
        carrierName, freightResponsibility, vehiclePlate, plateState, carrierTaxId, carrierStreet,
        carrierCity, carrierState, carrierStateRegistration, saleReference, customerOrder, seller, notes,
        typeCode, typeDescription;
    std::int64_t company = 0, number = 0;
    std::string series;
    std::int64_t volumes = 0, grossWeight = 0, netWeight = 0;
    std::int64_t icmsBase = 0, icmsValue = 0, icmsStBase = 0, icmsStValue = 0, productsTotal = 0,
                 discountTotal = 0, freightTotal = 0, insuranceTotal = 0, otherExpensesTotal = 0,
                 ipiTotal = 0, nfTotal = 0, taxCreditBase = 0, itemLines = 0, serviceLines = 0;
};
struct NfItemRow {
    std::string itemType, productCode, description, position, fiscalClass, cfop, fiscalClassId, origin, cst,
        unit, legalText;
    std::int64_t fiscalGroup = 0, quantity = 0, unitPrice = 0, discount = 0, icmsRate = 0, ipiRate = 0,
                 ipiValue = 0, unitWeight = 0, issRate = 0, issValue = 0, netValue = 0;
};
struct NfInstallmentRow {
    int number = 0;
    std::string documentNumber, dueDate; // due date ISO
    std::int64_t amount = 0;
};
std::optional<NfHeader> nfHeader(Connection& c, std::int64_t nfId);
std::vector<NfItemRow> nfItems(Connection& c, std::int64_t nfId);
// The same rows without copies: the views are valid only inside the callback. Returns the count.
struct NfItemView {
    std::string_view itemType, productCode, description, position, fiscalClass, cfop, fiscalClassId, origin,
        cst, unit, legalText;
    std::int64_t fiscalGroup = 0, quantity = 0, unitPrice = 0, discount = 0, icmsRate = 0, ipiRate = 0,
                 ipiValue = 0, unitWeight = 0, issRate = 0, issValue = 0, netValue = 0;
};
std::size_t forEachNfItem(Connection& c, std::int64_t nfId,
                          const std::function<void(const NfItemView&)>& visit);
std::vector<NfInstallmentRow> nfInstallments(Connection& c, std::int64_t nfId);

void cancelNf(Connection& c, std::int64_t nfId, std::int64_t reasonId, std::int64_t userCode,
              std::string_view at, char rebilling);
// Marks the order's sales as not to be billed again.
void blockOrderSales(Connection& c, std::int64_t orderId);

struct SeriesRow {
    std::string code, description;
};
std::vector<SeriesRow> nfSeries(Connection& c, std::int64_t company, std::int64_t establishment);

struct ReasonRow {
    std::int64_t id = 0;
    std::string description;
};
std::vector<ReasonRow> cancellationReasons(Connection& c, std::int64_t company);
bool cancellationReasonExists(Connection& c, std::int64_t company, std::int64_t reasonId);

// ---- Records for setting up data (demo data, tests) -------------------------------------------

struct CustomerRecord {
    std::int64_t company = 0;
    std::string name, personType, taxId, stateRegistration, street, complement, district, postalCode, city,
        stateCode, phoneFax, chargeStreet, chargeComplement, chargeDistrict, chargePostalCode, chargeCity,
        chargeState, deliveryStreet, deliveryComplement, deliveryDistrict, deliveryPostalCode, deliveryCity,
        deliveryState;
};
std::int64_t insertCustomer(Connection& c, const CustomerRecord& r);

struct ProductRecord {
    std::int64_t company = 0;
    std::string code, description, itemType = "P", unit = "UN", fiscalClass, fiscalClassId, origin = "0",
                                   legalText;
    std::int64_t fiscalGroup = 0, unitWeight = 0;
};
void insertProduct(Connection& c, const ProductRecord& r);
void setStock(Connection& c, std::int64_t company, std::int64_t establishment, std::string_view product,
              std::int64_t quantity);

void insertNfType(Connection& c, std::string_view code, std::string_view description,
                  std::string_view entryExit, std::string_view operationNature);
void insertNfSeries(Connection& c, std::int64_t company, std::int64_t establishment, std::string_view code,
                    std::string_view description, std::int64_t lastNumber);
// Sets the form of the establishment (creates or replaces it).
void setNfForm(Connection& c, std::int64_t company, std::int64_t establishment, int itemLines,
               int serviceLines);
std::int64_t insertCancellationReason(Connection& c, std::int64_t company, std::string_view description);

struct CarrierRecord {
    std::int64_t company = 0;
    std::string name, taxId, stateRegistration, street, city, stateCode;
};
std::int64_t insertCarrier(Connection& c, const CarrierRecord& r);
std::int64_t insertDriver(Connection& c, std::int64_t company, std::string_view name);
struct LoadOrderRecord {
    std::int64_t company = 0, establishment = 0;
    std::optional<std::int64_t> carrier, driver;
    std::string vehiclePlate, plateState, freightResponsibility;
};
std::int64_t insertLoadOrder(Connection& c, const LoadOrderRecord& r);

struct SaleRecord {
    std::int64_t company = 0, establishment = 0, customer = 0;
    std::string customerOrder, seller;
    std::vector<std::string> observations; // one per line
};
std::int64_t insertSale(Connection& c, const SaleRecord& r);

struct OrderItemRecord {
    std::string productCode, position, cst, cfop;
    std::int64_t quantity = 0, unitPrice = 0, discount = 0, icmsRate = 0, icmsBase = 0, icmsValue = 0,
                 icmsStBase = 0, icmsStValue = 0, icmsDiscount = 0, ipiRate = 0, ipiValue = 0, issRate = 0,
                 issValue = 0, freight = 0, otherExpenses = 0, insurance = 0;
};
struct BillingOrderRecord {
    std::int64_t company = 0, establishment = 0, customer = 0;
    std::string nfType, cfop, series, generatedOn, notes, paymentTerms, internalControl = "0";
    std::optional<std::int64_t> loadOrder;
    std::int64_t volumes = 0, grossWeight = 0, netWeight = 0;
    std::vector<std::int64_t> sales;
    std::vector<OrderItemRecord> items;
    std::vector<InstallmentRow> installments; // numbered 1.. in order
};
std::int64_t insertBillingOrder(Connection& c, const BillingOrderRecord& r);

} // namespace zalt::backend
