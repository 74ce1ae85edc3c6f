/*
 * Fills address-label and sales demo data for the companies in kLabelCompanies. For each company
 * it reads the customers and products ordered by id. It turns customers into labels under customer
 * reasons and copies a fixed supplier table under supplier reasons. Then it adds one to three
 * sales lines per customer, drawn from a fixed-seed generator over the company's establishments
 * and products. A company without customers gets nothing; a company without products gets labels
 * but no sales.
 */
#include "demo/DemoLabels.h"

#include "store/Database.h"
#include "store/LabelStore.h"

#include <string>
#include <vector>

namespace zalt::backend {

namespace {

// The companies that get label data: 100 (the demo's main company) and 7 (another company).
constexpr std::int64_t kLabelCompanies[] = {100, 7};

struct Addressee {
    std::int64_t id;
    std::string name, street, complement, district, city, stateCode, postalCode;
};

// Ordering by id makes the label cycling and the generator's picks land on the same customers on
// every fill.
std::vector<Addressee> customersOf(Connection& c, std::int64_t company) {
    auto st =
        c.prepare("SELECT customer_id, name, street, complement, district, city, state_code, postal_code"
                  " FROM customers WHERE company_code = ? ORDER BY customer_id");
    st.bindAll(company);
    std::vector<Addressee> out;
    while (st.step())
        out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                       st.text(7)});
    return out;
}

std::vector<std::string> productsOf(Connection& c, std::int64_t company) {
    auto st = c.prepare("SELECT product_code FROM products WHERE company_code = ? ORDER BY product_code");
    st.bindAll(company);
    std::vector<std::string> out;
    while (st.step())
        out.push_back(st.text(0));
    return out;
}

// "Rua X, 123" as street and number; a street without ", " has no number.
LabelRecord labelOf(const Addressee& a, std::int64_t sequence) {
    LabelRecord l;
    l.sequence = sequence;
    l.name = a.name;
    l.code = std::to_string(a.id);
    // Splits at the last ", ": "Rua das Palmeiras, 410" gives street "Rua das Palmeiras" and
    // number "410"; without ", " the number is empty.
    const std::size_t comma = a.street.rfind(", ");
    l.street = comma == std::string::npos ? a.street : a.street.substr(0, comma);
    l.streetNumber = comma == std::string::npos ? "" : a.street.substr(comma + 2);
    l.complement = a.complement;
    l.district = a.district;
    l.city = a.city;
    l.stateCode = a.stateCode;
    l.country = "Brasil";
    // Eight-character codes get a hyphen, "13010000" becoming "13010-000"; any other length is
    // kept as stored.
    l.postalCode =
        a.postalCode.size() == 8 ? a.postalCode.substr(0, 5) + "-" + a.postalCode.substr(5) : a.postalCode;
    return l;
}

// Suppliers are not kept elsewhere: the supplier labels carry their own addressees.
const LabelRecord kSuppliers[] = {
    {0, "Papelaria e Suprimentos Horizonte Ltda.", "F-1021", "Rua Domingos de Morais", "1840", "Sala 3",
     "Vila Mariana", "São Paulo", "SP", "Brasil", "04010-100"},
    {0, "Transportadora e Logística Integrada do Vale do Paraíba Ltda.", "F-1022", "Avenida Independência",
     "0", "", "Centro", "Taubaté", "SP", "Brasil", "12010-000"},
    {0, "Embalagens Ponto Certo Ltda.", "F-1023", "Rodovia Anhanguera, Km 104", "0", "Galpão 7",
     "Distrito Industrial", "Campinas", "SP", "Brasil", "13065-900"},
    {0, "Gráfica Aliança Ltda.", "F-1024", "Rua dos Andradas", "522", "", "Centro", "Porto Alegre", "RS",
     "Brasil", "90020-007"},
    {0, "Química Industrial Minas Gerais Ltda.", "F-1025", "Avenida do Contorno", "6061", "10º andar",
     "Funcionários", "Belo Horizonte", "MG", "Brasil", "30110-035"},
    {0, "Metais Sul Comércio de Ferragens Ltda.", "F-1026", "Rua Voluntários da Pátria", "3120", "",
     "São Geraldo", "Porto Alegre", "RS", "Brasil", "90230-010"},
};

void fillCompany(DemoContext& ctx, std::int64_t company) {
    Connection& c = ctx.c;
    const std::vector<Addressee> customers = customersOf(c, company);
    // Returns before any reason, label or sale is inserted.
    if (customers.empty()) return;
    std::uint64_t seed = 0x5EED0000u + static_cast<std::uint64_t>(company);
    // A linear congruential step on the per-company seed; the high bits are reduced modulo n, so
    // results run from 0 to n-1 and depend on the order of calls.
    auto next = [&seed](int n) { // a small fixed-seed generator
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };

    // Customer reasons: 35 labels (two laser sheets), 5 (a dot-matrix group of four and one more),
    // one with none, and one whose labels are past their lifetime.
    struct LabelReason {
        const char* text;
        int labels;
        int ageDays;
    };
    const LabelReason customerReasons[] = {
        {"MALA DIRETA DE NATAL", 35, 2},
        {"CATÁLOGO 2010", 5, 5},
        {"CONVITE FEIRA & EXPOSIÇÃO", 0, 0},
        {"PESQUISA DE SATISFAÇÃO", 4, 20},
    };
    for (const LabelReason& r : customerReasons) {
        const std::int64_t id = insertLabelReason(c, company, "C", r.text);
        for (int i = 0; i < r.labels; ++i)
            insertLabel(c, id, labelOf(customers[static_cast<std::size_t>(i) % customers.size()], i + 1),
                        addDays(ctx.today, -r.ageDays));
    }
    const std::int64_t cotacao = insertLabelReason(c, company, "F", "COTAÇÃO DE PREÇOS");
    std::int64_t sequence = 0;
    // Each supplier row is copied and numbered 1 to 6, dated one day back.
    for (LabelRecord s : kSuppliers) {
        s.sequence = ++sequence;
        insertLabel(c, cotacao, s, addDays(ctx.today, -1));
    }
    const std::int64_t devolucao = insertLabelReason(c, company, "F", "DEVOLUÇÃO DE AMOSTRAS");
    for (int i = 0; i < 2; ++i) {
        // Takes the third and fourth suppliers, renumbered 1 and 2 under this reason.
        LabelRecord s = kSuppliers[i + 2];
        s.sequence = i + 1;
        insertLabel(c, devolucao, s, ctx.today);
    }

    // Sales over the company's branches and its customers' cities.
    std::vector<std::int64_t> branches;
    auto st = c.prepare(
        "SELECT establishment_id FROM establishments WHERE company_code = ? ORDER BY establishment_id");
    st.bindAll(company);
    while (st.step())
        branches.push_back(st.integer(0));
    const std::vector<std::string> products = productsOf(c, company);
    // Labels are already inserted at this point; only the sales lines are skipped.
    if (products.empty()) return;
    for (const Addressee& a : customers) {
        cityId(c, a.stateCode, a.city);
        // Draw order per line is establishment, product, day, amount, quantity; reordering these
        // calls changes every later value.
        const int lines = 1 + next(3);
        for (int i = 0; i < lines; ++i) {
            SaleLine s;
            s.company = company;
            s.establishment = branches[static_cast<std::size_t>(next(static_cast<int>(branches.size())))];
            s.customer = a.id;
            s.product = products[static_cast<std::size_t>(next(static_cast<int>(products.size())))];
            s.soldOn = addDays(ctx.today, -next(120));
            s.amount = 5000 + next(500000);      // 50,00 to 5.049,99
            s.quantity = 1000 * (1 + next(200)); // 1 to 200 units
            insertSaleLine(c, s);
        }
    }
}

} // namespace

void fillDemoLabels(DemoContext& ctx) {
    for (std::int64_t company : kLabelCompanies)
        fillCompany(ctx, company);
}

} // namespace zalt::backend
