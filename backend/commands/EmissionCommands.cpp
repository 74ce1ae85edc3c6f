/*
 * Serves billing orders and notas fiscais: listing open orders, printing and editing them,
 * cancelling an order, generating an NF from an order, reading NF data, and cancelling an NF. Each
 * order or NF is looked up for the session's company and establishment, so one belonging elsewhere
 * reads as not found. Writing commands check their right before store.write. Inside that write
 * they re-read the order or NF, confirm its status, and only then change it, so the check and the
 * change see the same state. Generation takes the next series number, creates the NF, moves stock
 * out and marks the order invoiced. Cancellation moves the stock back and either reopens the order
 * or cancels it.
 */
#include "commands/EmissionCommands.h"

#include "commands/Guards.h"
#include "commands/Timestamp.h"
#include "replies/BrNumbers.h"
#include "replies/Formats.h"
#include "replies/Recordset.h"
#include "replies/StatusDocument.h"
#include "store/Database.h"
#include "store/EmissionStore.h"

#include <chrono>
#include <ctime>

namespace zalt::backend {

// Refusal texts that quote the order or NF number as sent.
std::string orderNotFoundText(std::int64_t order) {
    return "Ordem de Faturamento nº " + std::to_string(order) + " não encontrada.";
}
std::string orderInvoicedText(std::int64_t order) {
    return "A Ordem de Faturamento nº " + std::to_string(order) + " já foi faturada.";
}
std::string orderCancelledText(std::int64_t order) {
    return "A Ordem de Faturamento nº " + std::to_string(order) + " já foi cancelada.";
}
std::string nfNotFoundText(std::int64_t number, std::string_view series) {
    return "Nota Fiscal nº " + std::to_string(number) + " da série " + std::string(series) +
           " não encontrada.";
}
std::string nfCancelledText(std::int64_t number, std::string_view series) {
    return "A Nota Fiscal nº " + std::to_string(number) + " da série " + std::string(series) +
           " já foi cancelada.";
}

// Quantities and weights use three decimals, with the upper bound given to parseBrScaled.
std::optional<std::int64_t> parseBrQuantity(std::string_view text) {
    return parseBrScaled(text, 3, 9'999'999);
}

namespace {

// A dot in the shortest formatted text becomes a comma, the decimal mark the client shows.
std::string brDecimalText(std::int64_t scaled, int scale) {
    std::string text = formatScaledShortest(scaled, scale);
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

// The order of the session's establishment, else "not found".
OrderState requireOrder(Connection& c, const Session& s, std::int64_t orderId) {
    auto order = findOrder(c, s.company, s.establishment, orderId);
    if (!order) throw Refused(orderNotFoundText(orderId));
    return *order;
}

// Invoiced is tested before Cancelled; an order in any other status passes.
void requireOpen(const OrderState& order) {
    if (order.status == OrderStatus::Invoiced) throw Refused(orderInvoicedText(order.id));
    if (order.status == OrderStatus::Cancelled) throw Refused(orderCancelledText(order.id));
}

// ---- Billing orders ---------------------------------------------------------------------------

constexpr Column kOpenOrderColumns[] = {
    {"ID_ORD_FAT", FieldType::Integer},      {"NM_PES_CPL", FieldType::Text, 80},
    {"NM_RDU", FieldType::Text, 40},         {"DC_TIP_NF", FieldType::Text, 60},
    {"DT_GER_OFT", FieldType::Date},         {"ID_ORD_CRG", FieldType::Integer},
    {"TRANSPORTADORA", FieldType::Text, 80}, {"NM_PES_MOT", FieldType::Text, 80},
    {"DC_OBS", FieldType::Text, 500},        {"QT_ESP", FieldType::Decimal, 3},
    {"PESO_BRU", FieldType::Decimal, 3},     {"PESO_LIQ", FieldType::Decimal, 3},
};

// Lists the open orders of the session's establishment. An order with no load order gets null in
// ID_ORD_CRG, which keeps the later columns in place.
Reply selOrdemFatu(const Request&, const Session* s, Store& store) {
    Recordset rs(kOpenOrderColumns);
    store.read([&](Connection& c) {
        forEachOpenOrder(c, s->company, s->establishment, [&rs](const OpenOrderView& o) {
            rs.row().integer(o.id).text(o.customer).text(o.establishmentName).text(o.nfTypeDescription);
            rs.date(o.generatedOn);
            if (o.loadOrder)
                rs.integer(*o.loadOrder);
            else
                rs.null();
            rs.text(o.carrier)
                .text(o.driver)
                .text(o.notes)
                .decimal(o.volumes)
                .decimal(o.grossWeight)
                .decimal(o.netWeight);
        });
    });
    return std::move(rs).finish();
}

// id_ord_crg is optional. When it is sent, it must equal the order's stored load order, and a
// request that names one for an order without one is refused as well.
Reply spCanOft(const Request& req, const Session* s, Store& store) {
    const std::int64_t orderId = req.requireWholeNumber("id_ord_fat");
    const auto loadOrder = req.optionalWholeNumber("id_ord_crg");
    requireRight(*s, store, "EMI001");
    store.write([&](Connection& c) {
        const OrderState order = requireOrder(c, *s, orderId);
        requireOpen(order);
        if (loadOrder && order.loadOrder != loadOrder) throw Refused(std::string(kLoadOrderMismatchText));
        // The order is marked cancelled with the session user and the current UTC time.
        setOrderStatus(c, orderId, OrderStatus::Cancelled, s->userCode, utcTimestamp());
    });
    return StatusDocument("sp_can_oft", "OK").finish();
}

// requireOrder only scopes the order to the session; the print header is read separately, and when
// it is missing the reply is also "not found".
Reply selImprOrdemFatu(const Request& req, const Session* s, Store& store) {
    const std::int64_t orderId = req.requireWholeNumber("ID_ORD_FAT");
    StatusDocument doc("sel_impr_ordem_fatu", "OK");
    store.read([&](Connection& c) {
        requireOrder(c, *s, orderId);
        const auto header = orderPrintHeader(c, orderId);
        if (!header) throw Refused(orderNotFoundText(orderId));
        // NR_CTRL_INT is sent as "0" when the order has no internal control number.
        doc.row("CABECALHO")
            .attr("RAZAO", header->customer)
            .attr("DT_EMS_NF", isoToBrDate(header->generatedOn))
            .attr("VENDEDOR", header->seller)
            .attr("NR_CTRL_INT", header->internalControl.empty() ? "0" : header->internalControl);
        // Quantity and unit price use the shortest form with three and four decimals, while money
        // values always carry two decimals.
        for (const OrderItemRow& i : orderItems(c, orderId))
            doc.row("ITEM")
                .decimalShortest("QTDE", i.quantity, 3)
                .decimalShortest("UNITARIO", i.unitPrice, 4)
                .attr("CD_PRO", i.productCode)
                .attr("DESCRICAO", i.description)
                .decimal("VL_DSC", i.discount, 2)
                .decimal("VL_IPI", i.ipiValue, 2)
                .decimal("VL_ICMS_RTD", i.icmsStValue, 2)
                .decimal("VL_DSC_ICMS", i.icmsDiscount, 2)
                .decimal("VL_FRT", i.freight, 2)
                .decimal("VL_DSP_ACS", i.otherExpenses, 2)
                .decimal("VL_SEG", i.insurance, 2);
        for (const InstallmentRow& p : orderInstallments(c, orderId))
            doc.row("PARCELA").attr("DT_PRL", isoToBrDate(p.dueDate)).decimal("VL_PRL", p.amount, 2);
    });
    return std::move(doc).finish();
}

// Wraps one text in a single OBS row of an "OK" status document.
Reply observationReply(std::string_view command, const std::string& text) {
    StatusDocument doc(command, "OK");
    doc.row("OBS").attr("OBSERVACAO", text);
    return std::move(doc).finish();
}

// The sales observations of the order, one line each.
Reply selecionaObsVndXOrd(const Request& req, const Session* s, Store& store) {
    const std::int64_t orderId = req.requireWholeNumber("Id_Ord_Fat");
    std::string text;
    store.read([&](Connection& c) {
        requireOrder(c, *s, orderId);
        // Lines are joined with '\n', and there is no trailing newline. An order without sale
        // observations answers an empty text.
        for (const std::string& line : saleObservationLines(c, orderId)) {
            if (!text.empty()) text += '\n';
            text += line;
        }
    });
    return observationReply("Seleciona_Obs_Vnd_X_Ord", text);
}

// The order's products whose stock is short, one line each; empty when everything is available.
Reply selecionaObsOrdXEst(const Request& req, const Session* s, Store& store) {
    const std::int64_t orderId = req.requireWholeNumber("Id_Ord_Fat");
    std::string text;
    store.read([&](Connection& c) {
        requireOrder(c, *s, orderId);
        for (const StockNeed& n : orderStockNeeds(c, s->company, s->establishment, orderId)) {
            // A product whose available stock covers what is required adds no line.
            if (n.available >= n.required) continue;
            if (!text.empty()) text += '\n';
            // Example: a need of 2000 against 500 in stock, both at three decimals, reads
            // "necessário 2, em estoque 0,5" if the shortest form drops the trailing zeros.
            text += "Produto " + n.productCode + " - " + n.description + ": necessário " +
                    brDecimalText(n.required, 3) + ", em estoque " + brDecimalText(n.available, 3);
        }
    });
    return observationReply("Seleciona_Obs_Ord_X_Est", text);
}

std::int64_t requireBrQuantity(const Request& req, std::string_view key) {
    const auto value = parseBrQuantity(req.requireText(key));
    if (!value) throw Refused(invalidValueText(key));
    return *value;
}

// Stores the order's notes as received (after URL decoding) and its volumes and weights.
Reply manutencaoOft(const Request& req, const Session* s, Store& store) {
    // All five fields are parsed before the right check, so an invalid value is refused first.
    const std::int64_t orderId = req.requireWholeNumber("ID_ORD_FAT");
    const std::string_view notes = req.requireText("DC_OBS");
    const std::int64_t volumes = requireBrQuantity(req, "QT_ESP");
    const std::int64_t gross = requireBrQuantity(req, "PESO_BRU");
    const std::int64_t net = requireBrQuantity(req, "PESO_LIQ");
    requireRight(*s, store, "EMI001");
    store.write([&](Connection& c) {
        // Only an open order of the session's establishment can be changed.
        requireOpen(requireOrder(c, *s, orderId));
        updateOrderDetails(c, orderId, notes, volumes, gross, net);
    });
    return StatusDocument("MANUTENCAO_OFT", "OK").finish();
}

// ---- Notas fiscais ----------------------------------------------------------------------------

Reply spGeraNf(const Request& req, const Session* s, Store& store, const ServerSettings& settings) {
    const std::int64_t orderId = req.requireWholeNumber("ID_ORD_FAT");
    requireRight(*s, store, "EMI001");
    // The write returns the number and series it used, so the reply can be built after the write
    // ends.
    const auto [number, series] = store.write([&](Connection& c) {
        const OrderState order = requireOrder(c, *s, orderId);
        requireOpen(order);
        // Every refusal comes before the number is taken: blocked sale, no items, then short
        // stock.
        if (orderHasBlockedSale(c, orderId)) throw Refused(std::string(kBlockedSaleText));
        if (!orderHasItems(c, orderId))
            throw Refused("A Ordem de Faturamento nº " + std::to_string(orderId) + " não tem itens.");
        for (const StockNeed& n : orderStockNeeds(c, s->company, s->establishment, orderId))
            if (n.available < n.required) throw Refused(std::string(kStockShortageText));
        // No number means the order's series is not registered for this establishment.
        const auto next = takeNextNfNumber(c, s->company, s->establishment, order.seriesCode);
        if (!next) throw Refused("Série " + order.seriesCode + " da Nota Fiscal não cadastrada.");
        // One timestamp is shared by the NF and the order's status change, while the issue date is
        // the server's own date from settings.today().
        const std::string now = utcTimestamp();
        insertNfFromOrder(c, NfIssue{orderId, *next, formatIsoDate(settings.today()), s->userCode, now});
        // The -1 moves the order's quantities out of stock, and spCanNf moves them back with +1.
        moveStockForOrder(c, s->company, s->establishment, orderId, -1);
        setOrderStatus(c, orderId, OrderStatus::Invoiced, s->userCode, now);
        return std::pair{*next, order.seriesCode};
    });
    StatusDocument doc("SP_GERA_NF", "OK");
    doc.row("NF").attr("ID_NF_TORVO", number);
    doc.row("SERIE").attr("CD_SER_NF", series);
    return std::move(doc).finish();
}

// The NF of the session's establishment with the series and number of the request.
NfState requireNf(Connection& c, const Session& s, std::string_view series, std::int64_t number) {
    auto nf = findNf(c, s.company, s.establishment, series, number);
    if (!nf) throw Refused(nfNotFoundText(number, series));
    return *nf;
}

void writeNfHeader(StatusDocument& doc, const NfHeader& h,
                   const std::vector<NfInstallmentRow>& installments) {
    // The installment loop and the chain after it add to this same CABECALHO row. QTDE_PARC gives
    // the client the count of numbered installment fields.
    doc.row("CABECALHO")
        .attr("Ent_Sai", h.entryExit)
        .attr("NatOper", h.operationNature)
        .attr("CFOP", h.cfop)
        .attr("RAZAO", h.customerName)
        .attr("IC_TIP_PES", h.personType)
        .attr("CGC_CPF", h.customerTaxId)
        .attr("DT_EMS_NF", isoToBrDate(h.issuedOn))
        .attr("ENDERECO", h.street)
        .attr("COMPLEMENTO", h.complement)
        .attr("BAIRRO", h.district)
        .attr("CEP", h.postalCode)
        .attr("MUNICIPIO", h.city)
        .attr("FONEFAX", h.phoneFax)
        .attr("UF", h.stateCode)
        .attr("INSC_EST", h.stateRegistration)
        .attr("QTDE_PARC", static_cast<std::int64_t>(installments.size()));
    for (const NfInstallmentRow& p : installments) {
        // Each installment's own number suffixes its keys. For example, installment 2 gives
        // NR_DOC2, DT_VNC_DOC2 and VL_PRN_DOC2.
        const std::string n = std::to_string(p.number);
        doc.attr("NR_DOC" + n, p.documentNumber)
            .attr("DT_VNC_DOC" + n, isoToBrDate(p.dueDate))
            .decimal("VL_PRN_DOC" + n, p.amount, 2);
    }
    doc.attr("DC_CND_PAG", h.paymentTerms)
        .attr("ENDERECO_COB", h.chargeStreet)
        .attr("COMPLEMENTO_COB", h.chargeComplement)
        .attr("BAIRRO_COB", h.chargeDistrict)
        .attr("CEP_COB", h.chargePostalCode)
        .attr("MUNICIPIO_COB", h.chargeCity)
        .attr("UF_COB", h.chargeState)
        .attr("ENDERECO_ETG", h.deliveryStreet)
        .attr("COMPLEMENTO_ETG", h.deliveryComplement)
        .attr("BAIRRO_ETG", h.deliveryDistrict)
        .attr("CEP_ETG", h.deliveryPostalCode)
        .attr("MUNICIPIO_ETG", h.deliveryCity)
        .attr("UF_ETG", h.deliveryState)
        .attr("DC_TRP", h.carrierName)
        .attr("IC_RESP_FRT", h.freightResponsibility)
        .attr("CD_PLC_VEI_TRP", h.vehiclePlate)
        .attr("UF_PLACA_TRP", h.plateState)
        .attr("NR_CGC_CPL_TRP", h.carrierTaxId)
        .attr("DC_LG_TRP", h.carrierStreet)
        .attr("NM_MUN_TRP", h.carrierCity)
        .attr("SG_UF_TRP", h.carrierState)
        .attr("CD_ICR_EST_TRP", h.carrierStateRegistration)
        .decimal("QT_ESP", h.volumes, 3)
        .decimal("PESO_BRU", h.grossWeight, 3)
        .decimal("PESO_LIQ", h.netWeight, 3)
        // No sale: empty rather than "0", which some layouts would print.
        .attr("ID_VND_DIR", h.saleReference)
        .attr("NR_PED_CLI", h.customerOrder)
        .attr("VENDEDOR", h.seller)
        .attr("DC_OBS", h.notes)
        .attr("ID_EMP_ZALT", h.company);
}

void writeNfTotals(StatusDocument& doc, const NfHeader& h) {
    doc.row("TOTAIS")
        .decimal("VALOR_BASE_ICMS", h.icmsBase, 2)
        .decimal("VALOR_ICMS", h.icmsValue, 2)
        .decimal("VALOR_BAS_ICMS_RTD", h.icmsStBase, 2)
        .decimal("VALOR_ICMS_RTD", h.icmsStValue, 2)
        .decimal("VALOR_TOTAL", h.productsTotal, 2)
        .decimal("VALOR_TOTAL_DESC", h.discountTotal, 2)
        .decimal("VALOR_FRETE", h.freightTotal, 2)
        .decimal("VALOR_SEGURO", h.insuranceTotal, 2)
        .decimal("VALOR_DES_ASC", h.otherExpensesTotal, 2)
        .decimal("VALOR_TOT_IPI", h.ipiTotal, 2)
        .decimal("VALOR_TOT_NF", h.nfTotal, 2)
        .decimal("VL_IMPOSTO_CREDITAR", h.taxCreditBase, 2);
    // Parameters of the print form, carrying the line counts for products and for services.
    doc.row("PARAMETROS").attr("QT_MAX_IT", h.itemLines).attr("QT_MAX_IT_NF_SRV", h.serviceLines);
}

// One ITEM row per NF line. IPI and AQ_IPI both carry ipiRate, and rates use the shortest form
// with two decimals.
void writeNfItem(StatusDocument& doc, const NfItemView& i) {
    doc.row("ITEM")
        .attr("IC_TP_CAD", i.itemType)
        .attr("CD_PRO", i.productCode)
        .attr("DESCRICAO", i.description)
        .attr("POS_NF", i.position)
        .attr("CL_FISCAL", i.fiscalClass)
        .attr("CFOP_ITEM", i.cfop)
        .attr("GF_AGRUP", i.fiscalGroup)
        .attr("ID_CLA_FIS", i.fiscalClassId)
        .attr("IC_ORI_PRO", i.origin)
        .attr("SIT_TRI", i.cst)
        .attr("UNIDADE", i.unit)
        .decimalShortest("QTDE", i.quantity, 3)
        .decimalShortest("VALOR_UN", i.unitPrice, 4)
        .decimal("VL_DSC", i.discount, 2)
        .decimalShortest("ICMS", i.icmsRate, 2)
        .decimalShortest("IPI", i.ipiRate, 2)
        .decimalShortest("AQ_IPI", i.ipiRate, 2)
        .decimal("VL_IPI", i.ipiValue, 2)
        .decimalShortest("PESO", i.unitWeight, 3)
        .decimalShortest("AQ_ISS", i.issRate, 2)
        .decimal("VL_ISS", i.issValue, 2)
        .decimal("VL_LIQ_IT", i.netValue, 2)
        .attr("DC_TXT_LEG_NF", i.legalText);
}

// The NF data document: header, totals, form parameters, then the items.
constexpr std::string_view kNfDataRights[] = {"EMI001", "EMI002"};

// Builds the document for printing a live NF. A cancelled NF is refused. So is an NF with no
// header or no items, which gets the not-found text.
Reply selGeraNf(const Request& req, const Session* s, Store& store) {
    const std::int64_t number = req.requireWholeNumber("ID_NF_TORVO");
    const std::string_view series = req.requireText("CD_SER_NF");
    // Holding either right in kNfDataRights is enough.
    requireAnyRight(*s, store, kNfDataRights);
    StatusDocument doc("sel_gera_nf", "OK");
    store.read([&](Connection& c) {
        const NfState nf = requireNf(c, *s, series, number);
        if (nf.status == NfStatus::Cancelled) throw Refused(nfCancelledText(number, series));
        const auto header = nfHeader(c, nf.id);
        if (!header) throw Refused(nfNotFoundText(number, series));
        writeNfHeader(doc, *header, nfInstallments(c, nf.id));
        writeNfTotals(doc, *header);
        // An NF always has items (generation refuses an order without any).
        if (forEachNfItem(c, nf.id, [&doc](const NfItemView& i) { writeNfItem(doc, i); }) == 0)
            throw Refused(nfNotFoundText(number, series));
    });
    return std::move(doc).finish();
}

constexpr Column kSeriesColumns[] = {{"DC_SER_NF", FieldType::Text, 60}, {"CD_SER_NF", FieldType::Text, 5}};

// Lists the series of the session's establishment through store.connection(); the establishment
// comes only from the session.
Reply selSerieNf(const Request&, const Session* s, Store& store) {
    Recordset rs(kSeriesColumns);
    for (const SeriesRow& r : nfSeries(store.connection(), s->company, s->establishment))
        rs.row().text(r.description).text(r.code);
    return std::move(rs).finish();
}

constexpr Column kReasonColumns[] = {{"DC_MOT_CAN", FieldType::Text, 80}, {"ID_MOT_CAN", FieldType::Integer}};

Reply selMotCan(const Request&, const Session* s, Store& store) {
    Recordset rs(kReasonColumns);
    for (const ReasonRow& r : cancellationReasons(store.connection(), s->company))
        rs.row().text(r.description).integer(r.id);
    return std::move(rs).finish();
}

constexpr Column kNfColumns[] = {{"DC_TIP_NF", FieldType::Text, 60},
                                 {"IC_TIP_NF", FieldType::Text, 2},
                                 {"DT_EMS_NF", FieldType::Date},
                                 {"NM_PES_CPL", FieldType::Text, 80}};

// The NF when it exists and is not cancelled; no row otherwise.
Reply selNf(const Request& req, const Session* s, Store& store) {
    const std::int64_t number = req.requireWholeNumber("ID_NF_TORVO");
    const std::string_view series = req.requireText("CD_SER_NF");
    Recordset rs(kNfColumns);
    store.read([&](Connection& c) {
        const auto nf = findNf(c, s->company, s->establishment, series, number);
        if (!nf || nf->status != NfStatus::Issued) return;
        if (const auto h = nfHeader(c, nf->id))
            rs.row().text(h->typeDescription).text(h->typeCode).date(h->issuedOn).text(h->customerName);
    });
    return std::move(rs).finish();
}

// Cancels a live NF. The type of the NF is the stored one; IC_TIP_NF of the request is not used.
Reply spCanNf(const Request& req, const Session* s, Store& store) {
    const std::int64_t number = req.requireWholeNumber("ID_NF_TORVO");
    const std::string_view series = req.requireText("CD_SER_NF");
    const std::int64_t reason = req.requireWholeNumber("id_mot_can");
    const std::string_view kind = req.requireText("Tipo_Can");
    // "C" reopens the order and "S" cancels it. Any other value is refused before the right check.
    if (kind != "S" && kind != "C") throw Refused(invalidValueText("Tipo_Can"));
    requireRight(*s, store, "EMI003");
    store.write([&](Connection& c) {
        // The NF must exist and must not be cancelled yet, and the reason must belong to the
        // session's company.
        const NfState nf = requireNf(c, *s, series, number);
        if (nf.status == NfStatus::Cancelled) throw Refused(nfCancelledText(number, series));
        if (!cancellationReasonExists(c, s->company, reason)) throw Refused(std::string(kReasonNotFoundText));
        const std::string now = utcTimestamp();
        // The first character of Tipo_Can is stored with the cancellation.
        cancelNf(c, nf.id, reason, s->userCode, now, kind[0]);
        // Stock goes back into the establishment with +1, undoing the -1 applied when the NF was
        // generated.
        moveStockForOrder(c, s->company, s->establishment, nf.orderId, +1);
        if (kind == "C") {
            setOrderStatus(c, nf.orderId, OrderStatus::Open, s->userCode, now);
        } else {
            setOrderStatus(c, nf.orderId, OrderStatus::Cancelled, s->userCode, now);
            // With "S", the order's sales are also blocked. spGeraNf then refuses to invoice that
            // order again.
            blockOrderSales(c, nf.orderId);
        }
    });
    return StatusDocument("sp_can_nf", "OK").finish();
}

} // namespace

// Request key names keep the exact case each command is registered with. Each session key must
// match the session's establishment, user or server.
void registerEmissionCommands(CommandRegistry& r, const ServerSettings& settings) {
    using F = SessionField;
    const SessionKey server{"ServerName", F::ServerName};
    r.add({"sel_ordem_fatu", &selOrdemFatu, Access::Session, {{"ID_ETB_ZALT", F::Establishment}, server}});
    r.add({"sp_can_oft", &spCanOft, Access::Session, {{"id_etb_zalt", F::Establishment}, server}});
    r.add({"sel_impr_ordem_fatu",
           &selImprOrdemFatu,
           Access::Session,
           {{"ID_ETB_ZALT", F::Establishment}, server}});
    r.add({"Seleciona_Obs_Vnd_X_Ord",
           &selecionaObsVndXOrd,
           Access::Session,
           {{"Id_Etb_Zalt", F::Establishment}, server}});
    r.add({"Seleciona_Obs_Ord_X_Est",
           &selecionaObsOrdXEst,
           Access::Session,
           {{"Id_Etb_Zalt", F::Establishment}, server}});
    r.add({"MANUTENCAO_OFT", &manutencaoOft, Access::Session, {{"ID_ETB_ZALT", F::Establishment}, server}});
    r.add({"SP_GERA_NF",
           [&settings](const Request& req, const Session* s, Store& store) {
               return spGeraNf(req, s, store, settings);
           },
           Access::Session,
           {{"ID_ETB_ZALT", F::Establishment}, {"ID_PES", F::User}, server}});
    r.add({"sel_gera_nf", &selGeraNf, Access::Session, {{"ID_ETB_ZALT", F::Establishment}, server}});
    // Only the server key is matched here; the establishment comes from the session.
    r.add({"SEL_SERIE_NF", &selSerieNf, Access::Session, {server}});
    r.add({"SEL_MOT_CAN", &selMotCan, Access::Session, {{"ID_ETB_ZALT", F::Establishment}, server}});
    r.add({"SEL_NF", &selNf, Access::Session, {{"ID_ETB_ZALT", F::Establishment}, server}});
    r.add({"sp_can_nf",
           &spCanNf,
           Access::Session,
           {{"ID_ETB_ZALT", F::Establishment}, {"id_pes_usu", F::User}, server}});
}

} // namespace zalt::backend
