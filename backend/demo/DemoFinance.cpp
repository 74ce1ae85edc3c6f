/*
 * Fills the financial demo data in two passes. First it grants establishments to the demo logins.
 * Then, for each distinct company of the demo establishments, it adds five shared customers and
 * gives every customer of the company a business type and code. Last, it inserts financial
 * documents at each of the company's establishments. A per-company Rng supplies codes, dates,
 * amounts and agencies. The receivable control number is read once from the store and keeps
 * counting across companies.
 */
#include "demo/DemoFinance.h"

#include "demo/DemoRandom.h"
#include "demo/DemoShell.h"
#include "store/CheckDigits.h"
#include "store/Database.h"
#include "store/EmissionStore.h"
#include "store/FinanceStore.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

namespace zalt::backend {

namespace {

// Goes through std::chrono sys_days, so negative counts move backward and month and year borders
// roll over correctly; one day back from the first of a month gives the last day of the previous
// month.
std::string isoPlusDays(const Date& d, int days) {
    using namespace std::chrono;
    const sys_days base{year{d.year} / month{static_cast<unsigned>(d.month)} /
                        day{static_cast<unsigned>(d.day)}};
    const year_month_day r{base + std::chrono::days{days}};
    return formatIsoDate(Date{static_cast<int>(r.year()), static_cast<int>(static_cast<unsigned>(r.month())),
                              static_cast<int>(static_cast<unsigned>(r.day()))});
}

// Customers every company has, so that a search for "Aurora" finds several (one of them a person,
// one with "&" and one with "%" in the name) and a search for "Ltda" finds most customers.
struct NamedCustomer {
    std::string_view name;
    bool person;
    std::string_view street, district, city, uf, cep;
    // When set, the customer also gets a separate charge address, filled in by addSharedCustomers.
    bool chargedElsewhere;
};
constexpr NamedCustomer kSharedNames[] = {
    {"Ferragens Aurora Ltda.", false, "Rua das Palmeiras, 410", "Centro", "Campinas", "SP", "13010000",
     false},
    {"Aurora & Filhos Comércio Ltda.", false, "Avenida Brasil, 1200", "Jardim América", "Sorocaba", "SP",
     "18035000", true},
    {"Supermercado Nova Aurora Ltda.", false, "Rua XV de Novembro, 88", "Centro", "Santos", "SP", "11010150",
     false},
    {"Auto Peças 100% Aurora Ltda.", false, "Avenida Independência, 3021", "Vila Nova", "Jundiaí", "SP",
     "13201000", false},
    {"Aurora Batista dos Santos", true, "Rua Tiradentes, 57", "Vila Rica", "São Paulo", "SP", "04110020",
     false},
};

constexpr std::string_view kBusinessTypes[] = {"Comércio", "Indústria", "Serviços", "Atacado"};

struct DocumentKind {
    std::string_view source;
    std::int64_t type;
    std::string_view reference; // receipts and other collection documents: what they refer to
};
// Indexed by the company's running document number modulo ten, so the kinds repeat in this order;
// collection numbers start with R for type 12 and C for the other types.
constexpr DocumentKind kKinds[] = {
    {kSourceReceivable, 1, ""},
    {kSourceCollection, 12,
     "Prestação de serviços de manutenção preventiva dos equipamentos, conforme contrato"},
    {kSourceReceivable, 262, ""},
    {kSourceReceivable, 201, ""},
    {kSourceCollection, 12, "Aluguel do galpão"},
    {kSourceCollection, 341, "Renegociação de saldo em aberto"},
    {kSourceReceivable, 202, ""},
    {kSourceCollection, 361, "Cheque devolvido reapresentado"},
    {kSourceReceivable, 203, ""},
    {kSourceCollection, 342, "Acordo de pagamento"},
};

// Chosen by document number modulo three.
constexpr std::int64_t kBanks[] = {1016, 1084, 1095};

std::vector<std::int64_t> addSharedCustomers(Connection& c, std::int64_t company) {
    std::vector<std::int64_t> ids;
    int n = 0;
    for (const NamedCustomer& k : kSharedNames) {
        ++n;
        CustomerRecord r;
        r.company = company;
        r.name = std::string(k.name);
        r.personType = k.person ? "F" : "J";
        // Company 100 and n=1 give root "10001". A person's root is padded with '1' to nine digits
        // ("1111" + "10005" for n=5). A company's root is padded with '2' to eight digits plus
        // "0001", giving "222100010001", before check digits are appended. Roots longer than the
        // pad width are not cut.
        const std::string root = std::to_string(company * 100 + n);
        r.taxId = k.person
                      ? cpfWithCheckDigits(std::string(9 - std::min<std::size_t>(9, root.size()), '1') + root)
                      : cnpjWithCheckDigits(std::string(8 - std::min<std::size_t>(8, root.size()), '2') +
                                            root + "0001");
        // Company 100, n=1 gives "1" + "100037" + "1" = "11000371".
        r.stateRegistration = k.person ? "ISENTO" : "1" + std::to_string(company * 1000 + n * 37) + "1";
        r.street = std::string(k.street);
        r.district = std::string(k.district);
        r.postalCode = std::string(k.cep);
        r.city = std::string(k.city);
        r.stateCode = std::string(k.uf);
        // n runs 1 to 5, so the numbers end in 0111 to 0115.
        r.phoneFax = "(11) 3555-01" + std::to_string(10 + n);
        if (k.chargedElsewhere) {
            r.chargeStreet = "Rua Boa Vista, 254";
            r.chargeComplement = "Depto. Financeiro";
            r.chargeDistrict = "Centro";
            r.chargePostalCode = "01014001";
            r.chargeCity = "São Paulo";
            r.chargeState = "SP";
        }
        // The returned ids keep the order of kSharedNames.
        ids.push_back(insertCustomer(c, r));
    }
    return ids;
}

} // namespace

void fillDemoFinance(DemoContext& ctx) {
    Connection& c = ctx.c;
    // A std::set removes repeated companies and yields them in ascending order, so each company is
    // filled once and in a stable order.
    std::set<std::int64_t> companies;
    for (const DemoEstablishment& e : demoEstablishments())
        companies.insert(e.company);

    // Branches: the administrators see every establishment of their company; at company 100 the
    // billing clerk sees the head office and Campinas; everyone else only the one the login opens.
    for (const DemoLogin& l : demoLogins()) {
        const std::int64_t user = demoUserCode(l.company, l.login);
        if (l.login == "admin") {
            for (const DemoEstablishment& e : demoEstablishments())
                if (e.company == l.company) grantEstablishment(c, user, e.company, e.establishment);
        } else if (l.company == 100 && l.login == "faturista") {
            // Only establishment 5281 is granted here to this login; every other non-admin login
            // gets no grant in this loop.
            grantEstablishment(c, user, 100, 5281);
        }
    }

    // Taken once and incremented only for receivables, so control numbers stay consecutive across
    // all companies.
    std::int64_t control = nextControlNumber(c);
    for (const std::int64_t company : companies) {
        // Every value below comes from this generator in draw order, so adding, removing or
        // reordering a seq call changes all later values of that company.
        Rng seq(0xF1A7CE0000000000ull ^ static_cast<std::uint64_t>(company));
        const std::vector<std::int64_t> shared = addSharedCustomers(c, company);
        // Shared customers come first, so document numbers 0 to 4 go to them.
        std::vector<std::int64_t> customers(shared);
        int index = 0;
        for (const CustomerBrief& k : companyCustomers(c, company)) {
            // The index counts every customer, shared ones included, so business types cycle
            // through the four kinds. Company 3601 gets codes "C601" plus four drawn digits.
            setCustomerFinanceData(
                c, k.id,
                k.person ? std::string_view("Pessoa Física")
                         : kBusinessTypes[static_cast<std::size_t>(index) % std::size(kBusinessTypes)],
                "C" + std::to_string(company % 1000) + seq.digits(4));
            ++index;
            // Shared ids are already at the front and are not appended twice.
            if (std::find(shared.begin(), shared.end(), k.id) == shared.end()) customers.push_back(k.id);
        }

        // Runs across all establishments of the company and restarts at zero for the next company.
        int documentNo = 0;
        for (const DemoEstablishment& e : demoEstablishments()) {
            if (e.company != company) continue;
            // At company 100, establishment 100 gets 16 documents and its other establishments 8
            // each; every other establishment gets 6.
            const int count = company == 100 ? (e.establishment == 100 ? 16 : 8) : 6;
            for (int i = 0; i < count; ++i, ++documentNo) {
                const DocumentKind& kind = kKinds[static_cast<std::size_t>(documentNo) % std::size(kKinds)];
                FinanceDocumentRecord r;
                r.source = std::string(kind.source);
                r.company = company;
                r.establishment = e.establishment;
                r.type = kind.type;
                // Never empty, because the five shared customers are always present.
                r.customer = customers[static_cast<std::size_t>(documentNo) % customers.size()];
                const int issuedAgo = seq.between(0, 75);
                r.issuedOn = isoPlusDays(ctx.today, -issuedAgo);
                const int installment = 1 + documentNo % 3;
                // Installment is 1 to 3. With documentNo 7, installment 2 falls due 60 days after
                // issue.
                r.dueOn = isoPlusDays(ctx.today, -issuedAgo + 30 * installment);
                // A whole part from 150 to 25000 times 100, plus a drawn 0 to 99 fraction.
                r.amount = seq.between(150, 25000) * 100 + seq.between(0, 99);
                if (kind.source == kSourceReceivable) {
                    r.controlNumber = control++;
                    r.nfNumber = std::to_string(3000 + documentNo);
                    // documentNo 7 gives NF "3007" and number "3007/2".
                    r.number = r.nfNumber + "/" + std::to_string(installment);
                } else {
                    // Establishment 5281 with documentNo 1, a type 12 collection, gives
                    // "R5281-101".
                    r.number = (kind.type == 12 ? "R" : "C") + std::to_string(e.establishment) + "-" +
                               std::to_string(100 + documentNo);
                    r.reference = std::string(kind.reference);
                }
                r.dailyInterest = 33;
                r.fineRate = 200;
                // Only every fourth document carries 350 in other expenses.
                r.otherExpenses = documentNo % 4 == 0 ? 350 : 0;
                r.bankId = kBanks[static_cast<std::size_t>(documentNo) % std::size(kBanks)];
                r.bankAgency = seq.digits(4);
                insertFinanceDocument(c, r);
            }
        }
    }
}

} // namespace zalt::backend
