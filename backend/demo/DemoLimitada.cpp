/*
 * Adds, for each target in kAlvos, a four-product catalogue, stock at its establishment and two
 * billing orders. Products go in once per company, even when a company has several targets.
 * insereOrdem picks the company's first customer of the wanted person type and compares its state
 * with the establishment's to choose CFOP and ICMS rate. It computes item totals, IPI, ICMS,
 * volumes and weights in fixed-point units and splits the total into monthly installments. It
 * inserts a sale and a load order before the billing order that carries their ids.
 */
#include "demo/DemoLimitada.h"

#include "demo/DemoShell.h"
#include "store/Database.h"
#include "store/EmissionStore.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace zalt::backend {

namespace {

constexpr int kMaximoDeParcelas = 12;

// One establishment per form of the family, with the form's installment limit (0: the form
// has no installment block; its orders still carry two and one installments).
struct Alvo {
    std::int64_t company, establishment;
    int installmentLimit;
};
// Companies 3601, 3881 and 4621 appear twice with different establishments; their catalogue is
// inserted once, but stock and orders are added for each establishment.
constexpr Alvo kAlvos[] = {
    {821, 8201, 4},   {3301, 3302, 0},  {3081, 3001, 4}, {3141, 3101, 4}, {3681, 3682, 9},
    {3601, 3602, 12}, {3601, 5282, 12}, {3881, 3801, 3}, {3881, 6001, 3}, {1521, 1502, 12},
    {4621, 7321, 6},  {4621, 4622, 6},  {541, 5401, 6},
};

constexpr std::string_view kTextoInox =
    "PRODUTO SUJEITO AO REGIME DE SUBSTITUIÇÃO TRIBUTÁRIA CONFORME PROTOCOLO ICMS 41/2008 E SUAS "
    "ALTERAÇÕES; IPI CALCULADO CONFORME TIPI VIGENTE, DECRETO 7.660/2011";
constexpr std::string_view kTextoTinta =
    "REDUÇÃO DA BASE DE CÁLCULO DO ICMS NOS TERMOS DO ARTIGO 51 DO REGULAMENTO DO ICMS, MANTIDO O "
    "CRÉDITO INTEGRAL DAS ENTRADAS";
constexpr std::string_view kObservacao =
    "Entregar no almoxarifado central, doca 3, de segunda a sexta-feira das 7h30 às 16h. Exigir a "
    "conferência dos volumes e o canhoto assinado pelo recebedor. Mercadoria frágil: não empilhar "
    "mais de quatro caixas. Pedido faturado conforme proposta comercial nº 2009/0117.";

struct Produto {
    std::string_view code, description, unit, fiscalClass, fiscalClassId;
    std::int64_t fiscalGroup, weight, ipiRate; // weight kg x1000, rate x100
    std::string_view legalText;
};
constexpr Produto kProdutos[] = {
    {"LIM-INOX", "CHAPA DE AÇO INOX 304 ESCOVADA 2 MM", "PC", "7219.33.00", "A", 1, 31000, 1000, kTextoInox},
    {"LIM-TINTA", "TINTA EPÓXI INDUSTRIAL CINZA 3,6 L", "GL", "3208.90.10", "B", 1, 4200, 500, kTextoTinta},
    {"LIM-CABO", "CABO DE AÇO GALVANIZADO 6 MM", "M", "7312.10.90", "C", 2, 150, 0, kTextoInox},
    {"LIM-LUVA", "LUVA NITRÍLICA DE PROTEÇÃO TAMANHO 9", "PR", "4015.19.00", "D", 3, 80, 0, ""},
};

// An item of an order: the product, its quantity (x1000) and unit price (x10000).
struct Linha {
    const Produto* produto;
    std::int64_t quantity, unitPrice;
};

// Quantity (x1000) times price (x10000) is scaled by 10^7, so dividing by 10^5 with half-up
// rounding gives cents: 1500 x 98000000 gives 1470000, R$ 14.700,00.
std::int64_t lineTotal(std::int64_t quantity, std::int64_t unitPrice) {
    return (quantity * unitPrice + 50000) / 100000;
}

// Rate 1000 is 10,00%: 1470000 cents gives (1470000000 + 5000) / 10000 = 147000, R$ 1.470,00.
std::int64_t percentOf(std::int64_t amount, std::int64_t rateX100) {
    return (amount * rateX100 + 5000) / 10000;
}

// The first customer of the company of that person type, with its state.
std::pair<std::int64_t, std::string> cliente(Connection& c, std::int64_t company,
                                             std::string_view personType) {
    Statement s =
        c.prepare("SELECT customer_id, state_code FROM customers WHERE company_code = ? AND person_type = ? "
                  "ORDER BY customer_id LIMIT 1");
    s.bindAll(company, personType);
    // No matching customer yields id 0 and an empty state.
    if (!s.step()) return {0, ""};
    return {s.integer(0), s.text(1)};
}

std::int64_t primeiro(Connection& c, std::string_view sql, std::int64_t company) {
    Statement s = c.prepare(sql);
    s.bindAll(company);
    return s.step() ? s.integer(0) : 0;
}

std::string estadoDoEstabelecimento(std::int64_t company, std::int64_t establishment) {
    for (const DemoEstablishment& e : demoEstablishments())
        if (e.company == company && e.establishment == establishment) return std::string(e.stateCode);
    // Establishments not in the demo list are treated as SP.
    return "SP";
}

// Due date i months after today, on a day every month has.
std::string vencimento(const Date& hoje, int meses) {
    // Today in month 11 with meses 3 gives m = 13, so month 2 of the next year; the day is capped
    // at 28.
    const int m = hoje.month - 1 + meses;
    return formatIsoDate(Date{hoje.year + m / 12, m % 12 + 1, std::min(hoje.day, 28)});
}

void insereOrdem(Connection& c, const Alvo& a, const Date& hoje, bool pessoa,
                 const std::vector<Linha>& linhas, int parcelas, std::string_view notas) {
    const auto [customer, customerUf] = cliente(c, a.company, pessoa ? "F" : "J");
    // Without a customer nothing is inserted for this order, neither sale nor load order.
    if (customer == 0) return;
    const std::string uf = estadoDoEstabelecimento(a.company, a.establishment);
    const bool mesmoEstado = customerUf == uf;
    // The same comparison chooses ICMS 17% for equal states and 12% otherwise, below.
    const std::string cfop = mesmoEstado ? "5102" : "6102";

    BillingOrderRecord r;
    r.company = a.company;
    r.establishment = a.establishment;
    r.customer = customer;
    r.nfType = "V";
    r.cfop = cfop;
    r.series = "1";
    r.generatedOn = formatIsoDate(hoje);
    r.notes = std::string(notas);
    std::int64_t total = 0;
    std::int64_t volumes = 0, peso = 0;
    int posicao = 0;
    for (const Linha& l : linhas) {
        OrderItemRecord item;
        ++posicao;
        item.productCode = std::string(l.produto->code);
        // Zero-padded to two digits: "01" to "09", then "10".
        item.position = (posicao < 10 ? "0" : "") + std::to_string(posicao);
        item.cst = "00";
        item.cfop = cfop;
        item.quantity = l.quantity;
        item.unitPrice = l.unitPrice;
        const std::int64_t valor = lineTotal(l.quantity, l.unitPrice);
        item.ipiRate = l.produto->ipiRate;
        item.ipiValue = percentOf(valor, item.ipiRate);
        item.icmsRate = mesmoEstado ? 1700 : 1200;
        item.icmsBase = valor;
        item.icmsValue = percentOf(valor, item.icmsRate);
        total += valor + item.ipiValue;
        // Whole units rounded up: 750 counts as 1 volume, 2250 as 3.
        volumes += (l.quantity + 999) / 1000;
        // Both factors are x1000, so the result stays kg x1000: 1500 x 31000 / 1000 = 46500, 46,5
        // kg.
        peso += l.quantity * l.produto->weight / 1000;
        r.items.push_back(item);
    }
    r.volumes = volumes * 1000;
    r.netWeight = peso;
    // Gross weight is net plus 6%, truncated.
    r.grossWeight = peso * 106 / 100;
    for (int i = 1; i <= parcelas; ++i)
        r.installments.push_back(
            {i, vencimento(hoje, i), total / parcelas + (i == 1 ? total % parcelas : 0)});
    r.paymentTerms = parcelas == 0 ? "À VISTA" : std::to_string(parcelas) + " PARCELAS MENSAIS";

    SaleRecord venda{a.company, a.establishment, customer, pessoa ? "" : "PC 2009/0117", "RENATA MOREIRA",
                     {}};
    // Sale and load order are inserted first because the billing order stores their ids.
    r.sales.push_back(insertSale(c, venda));
    const std::int64_t carrier = primeiro(
        c, "SELECT carrier_id FROM carriers WHERE company_code = ? ORDER BY carrier_id LIMIT 1", a.company);
    const std::int64_t driver = primeiro(
        c, "SELECT driver_id FROM drivers WHERE company_code = ? ORDER BY driver_id LIMIT 1", a.company);
    LoadOrderRecord carga;
    carga.company = a.company;
    carga.establishment = a.establishment;
    // Carrier and driver stay unset when the company has none.
    if (carrier) carga.carrier = carrier;
    if (driver) carga.driver = driver;
    carga.vehiclePlate = "MLT-4821";
    carga.plateState = uf;
    carga.freightResponsibility = "1";
    r.loadOrder = insertLoadOrder(c, carga);
    insertBillingOrder(c, r);
}

} // namespace

void fillDemoLimitada(DemoContext& ctx) {
    Connection& c = ctx.c;
    std::set<std::int64_t> catalogos;
    for (const Alvo& a : kAlvos) {
        // insert reports true only the first time a company is seen, so its products are inserted
        // once.
        if (catalogos.insert(a.company).second)
            for (const Produto& p : kProdutos) {
                ProductRecord r;
                r.company = a.company;
                r.code = std::string(p.code);
                r.description = std::string(p.description);
                r.unit = std::string(p.unit);
                r.fiscalClass = std::string(p.fiscalClass);
                r.fiscalClassId = std::string(p.fiscalClassId);
                r.legalText = std::string(p.legalText);
                r.fiscalGroup = p.fiscalGroup;
                r.unitWeight = p.weight;
                insertProduct(c, r);
            }
        for (const Produto& p : kProdutos)
            setStock(c, a.company, a.establishment, p.code, 5000 * 1000);

        // Decimal quantities, an IPI of R$ 1.470,00 on the steel sheet, a repeated and an empty
        // legal text, the form's whole installment block and a long observation.
        const int limite = a.installmentLimit > 0 ? a.installmentLimit : 2;
        insereOrdem(c, a, ctx.today, false,
                    {{&kProdutos[0], 1500, 98000000},
                     {&kProdutos[1], 2250, 359000},
                     {&kProdutos[2], 750, 1200000},
                     {&kProdutos[3], 12000, 48000}},
                    limite, kObservacao);
        // One installment above the limit (the store keeps at most 12), for a person, without
        // observation.
        insereOrdem(c, a, ctx.today, true, {{&kProdutos[3], 3000, 48000}, {&kProdutos[1], 1500, 359000}},
                    std::min(limite + 1, kMaximoDeParcelas), "");
    }
}

} // namespace zalt::backend
