/*
 * Defines the demo companies, their establishments and the users derived from them, and writes
 * them to the database. buildUsers turns the two tables into one user list, which demoUsers builds
 * once and caches. demoLogins, demoUserCode, hashDemoPasswords and fillDemoShell all read that
 * list in the same order. hashDemoPasswords runs first, because fillDemoShell takes its result and
 * pairs hash i with user i. Tax ids, state registrations and phones come from deterministic digit
 * generators seeded by company and establishment, so every fill writes the same values.
 */
#include "demo/DemoShell.h"

#include "store/CheckDigits.h"
#include "store/Database.h"
#include "store/ShellStore.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

namespace zalt::backend {

namespace {

// One demo company. cpf selects whether taxRoot is completed as a CPF, with the row marked as not
// a legal entity, or as a CNPJ root plus a four-digit branch number; domain feeds each
// establishment's e-mail.
struct DemoCompany {
    std::int64_t code;
    std::string_view name;
    std::string_view serverName;
    std::string_view taxRoot; // 8 digits of a CNPJ root, or 9 digits of a CPF
    bool cpf;
    std::string_view domain;
};

// Every company code the client treats specially, plus 1 and 100 for "any other company".
constexpr DemoCompany kCompanies[] = {
    {1, "Sebastião Rodrigues Pereira", "ZALTSQL02", "391847265", true, "fazendasantaluzia.com.br"},
    {7, "Distribuidora Sete Colinas Ltda.", "ZALTSQL01", "07341259", false, "setecolinas.com.br"},
    {100, "Comercial Ribeiro & Filhos Ltda.", "ZALTSQL01", "10482736", false, "ribeirofilhos.com.br"},
    {141, "Laticínios Serra Azul Ltda.", "ZALTSQL01", "14120375", false, "serraazul.ind.br"},
    {541, "Metalúrgica Vale do Aço Ltda.", "ZALTSQL02", "54163208", false, "valedoaco.ind.br"},
    {761, "Cerâmica Ouro Branco Ltda.", "ZALTSQL02", "76109432", false, "ceramicaourobranco.com.br"},
    {821, "Madeireira Pinheiro Alto Ltda.", "ZALTSQL01", "82177604", false, "pinheiroalto.com.br"},
    {1361, "Indústria de Embalagens Paulista Ltda.", "ZALTSQL01", "13615829", false,
     "embalagenspaulista.com.br"},
    {1521, "BELCA MÓVEIS LTDA.", "ZALTSQL02", "15218470", false, "belcamoveis.com.br"},
    {1581, "Agropecuária Campo Verde Ltda.", "ZALTSQL01", "15813362", false, "campoverde.agr.br"},
    {2041, "Têxtil Vale do Itajaí Ltda.", "ZALTSQL02", "20419951", false, "textilitajai.com.br"},
    {2161, "Rede Gaúcha de Materiais de Construção Ltda.", "ZALTSQL03", "21614087", false,
     "redegaucha.com.br"},
    {2321, "Frigorífico Pantanal Ltda.", "ZALTSQL01", "23216648", false, "frigopantanal.com.br"},
    {2421, "Plásticos Recôncavo Ltda.", "ZALTSQL02", "24210573", false, "plasticosreconcavo.com.br"},
    {2541, "Gráfica e Editora Capibaribe Ltda.", "ZALTSQL01", "25417795", false, "graficacapibaribe.com.br"},
    {2801, "DLK COM. E REPRES. DE PEÇAS HIDRÁULICAS LTDA.", "ZALTSQL03", "28015136", false,
     "dlkhidraulica.com.br"},
    {3081, "Cooperativa Agroindustrial Norte Pioneiro", "ZALTSQL03", "30812264", false,
     "coopnortepioneiro.coop.br"},
    {3141, "Moinho Trigo de Ouro Ltda.", "ZALTSQL03", "31419027", false, "trigodeouro.com.br"},
    {3301, "Química Fluminense Ltda.", "ZALTSQL01", "33016418", false, "quimicafluminense.com.br"},
    {3601, "Vidraçaria Litoral Norte Ltda.", "ZALTSQL02", "36013950", false, "vidrolitoral.com.br"},
    {3681, "Calçados Franca Sul Ltda.", "ZALTSQL01", "36817731", false, "francasul.com.br"},
    {3881, "Autopeças Cerrado Ltda.", "ZALTSQL02", "38812046", false, "autopecascerrado.com.br"},
    {4621, "Bebidas Serra Gaúcha Ltda.", "ZALTSQL03", "46215589", false, "bebidasserragaucha.com.br"},
};

// One establishment row. A company's entries sit together in kEstablishments, because
// fillDemoShell numbers branches by consecutive runs; a company split into two runs would restart
// at branch 1.
struct DemoBranch {
    std::int64_t company;
    std::int64_t id;
    std::string_view branch;
    std::string_view shortName;
    std::string_view street, number, district, city, uf, cep, ddd;
};

// The first establishment of each company is its main one (the one its "admin" logs into).
constexpr DemoBranch kEstablishments[] = {
    {1, 101, "Fazenda Santa Luzia", "STA LUZIA", "Rodovia GO-174, Km 12", "s/n", "Zona Rural", "Rio Verde",
     "GO", "75901-970", "64"},
    {7, 701, "Matriz Belo Horizonte", "BH MATRIZ", "Avenida Amazonas", "4120", "Barro Preto",
     "Belo Horizonte", "MG", "30180-001", "31"},
    {7, 6001, "Filial Contagem", "CONTAGEM", "Rua Rio Comprido", "860", "Cinco", "Contagem", "MG",
     "32010-030", "31"},
    {100, 100, "Matriz São Paulo", "SP MATRIZ", "Rua Vergueiro", "2045", "Vila Mariana", "São Paulo", "SP",
     "04101-000", "11"},
    {100, 5281, "Filial Campinas", "CAMPINAS", "Avenida John Boyd Dunlop", "3300", "Jardim Ipaussurama",
     "Campinas", "SP", "13060-905", "19"},
    {100, 5282, "Filial Santos", "SANTOS", "Avenida Conselheiro Nébias", "756", "Boqueirão", "Santos", "SP",
     "11045-002", "13"},
    {100, 6001, "Filial Sorocaba", "SOROCABA", "Avenida General Osório", "1420", "Vila Barcelona", "Sorocaba",
     "SP", "18060-501", "15"},
    {141, 1401, "Matriz Juiz de Fora", "JUIZ DE FORA", "Avenida Brasil", "5300", "Mariano Procópio",
     "Juiz de Fora", "MG", "36080-060", "32"},
    {541, 5401, "Matriz Ipatinga", "IPATINGA", "Avenida Pedro Linhares Gomes", "3900", "Industrial",
     "Ipatinga", "MG", "35160-290", "31"},
    {541, 5281, "Filial Timóteo", "TIMOTEO", "Avenida Acesita", "1250", "Centro-Norte", "Timóteo", "MG",
     "35180-010", "31"},
    {761, 7601, "Matriz Criciúma", "CRICIUMA", "Rodovia Luiz Rosso", "2100", "Primeira Linha", "Criciúma",
     "SC", "88804-000", "48"},
    {761, 6001, "Filial Tubarão", "TUBARAO", "Avenida Marcolino Martins Cabral", "1800", "Vila Moema",
     "Tubarão", "SC", "88705-001", "48"},
    {761, 5282, "Filial Içara", "ICARA", "Rua Marcos Rovaris", "455", "Centro", "Içara", "SC", "88820-000",
     "48"},
    {761, 5281, "Filial Urussanga", "URUSSANGA", "Rua Barão do Rio Branco", "310", "Centro", "Urussanga",
     "SC", "88840-000", "48"},
    {821, 8201, "Matriz Lages", "LAGES", "Avenida Presidente Vargas", "1520", "Coral", "Lages", "SC",
     "88523-000", "49"},
    {1361, 1301, "Matriz Guarulhos", "GUARULHOS", "Rodovia Presidente Dutra, Km 225", "s/n", "Itapegica",
     "Guarulhos", "SP", "07034-000", "11"},
    {1521, 1502, "Matriz Bento Gonçalves", "BENTO", "Rua Marechal Deodoro", "180", "Centro",
     "Bento Gonçalves", "RS", "95700-000", "54"},
    {1581, 1501, "Matriz Uberlândia", "UBERLANDIA", "Avenida Rondon Pacheco", "4600", "Tibery", "Uberlândia",
     "MG", "38405-142", "34"},
    {2041, 2001, "Matriz Blumenau", "BLUMENAU", "Rua Itajaí", "3455", "Vorstadt", "Blumenau", "SC",
     "89015-200", "47"},
    {2161, 3341, "Loja Porto Alegre", "POA", "Avenida Assis Brasil", "3940", "São Sebastião", "Porto Alegre",
     "RS", "91060-000", "51"},
    {2161, 3381, "Loja Canoas", "CANOAS", "Avenida Guilherme Schell", "5340", "Centro", "Canoas", "RS",
     "92310-000", "51"},
    {2161, 3382, "Loja Novo Hamburgo", "NOVO HAMBURGO", "Avenida Nações Unidas", "2200", "Rio Branco",
     "Novo Hamburgo", "RS", "93310-000", "51"},
    {2161, 3383, "Loja Caxias do Sul", "CAXIAS", "Rua Sinimbu", "1850", "Centro", "Caxias do Sul", "RS",
     "95020-002", "54"},
    {2161, 3384, "Loja Pelotas", "PELOTAS", "Avenida Bento Gonçalves", "3100", "Centro", "Pelotas", "RS",
     "96015-140", "53"},
    {2161, 3385, "Loja Santa Maria", "SANTA MARIA", "Rua do Acampamento", "560", "Centro", "Santa Maria",
     "RS", "97050-003", "55"},
    {2161, 3390, "Loja Passo Fundo", "PASSO FUNDO", "Avenida Brasil Oeste", "800", "Centro", "Passo Fundo",
     "RS", "99010-001", "54"},
    {2161, 5282, "Centro de Distribuição Gravataí", "GRAVATAI CD", "Avenida Dorival Cândido Luz de Oliveira",
     "5000", "São Vicente", "Gravataí", "RS", "94045-000", "51"},
    {2161, 6001, "Loja Rio Grande", "RIO GRANDE", "Rua Marechal Floriano", "420", "Centro", "Rio Grande",
     "RS", "96200-380", "53"},
    {2321, 2301, "Matriz Campo Grande", "CAMPO GRANDE", "Avenida Gury Marques", "7200", "Universitário",
     "Campo Grande", "MS", "79073-000", "67"},
    {2421, 3621, "Matriz Camaçari", "CAMACARI", "Via Atlântica, Polo Industrial", "1000", "Polo Petroquímico",
     "Camaçari", "BA", "42810-000", "71"},
    {2421, 3622, "Filial Feira de Santana", "FEIRA", "Avenida Eduardo Fróes da Mota", "2700", "Sobradinho",
     "Feira de Santana", "BA", "44021-215", "75"},
    {2541, 2501, "Matriz Recife", "RECIFE", "Rua da Aurora", "1175", "Boa Vista", "Recife", "PE", "50050-000",
     "81"},
    {2541, 6001, "Filial Olinda", "OLINDA", "Avenida Getúlio Vargas", "1300", "Bairro Novo", "Olinda", "PE",
     "53030-010", "81"},
    {2541, 5282, "Filial Jaboatão", "JABOATAO", "Avenida Barreto de Menezes", "800", "Prazeres",
     "Jaboatão dos Guararapes", "PE", "54330-900", "81"},
    {2541, 5281, "Filial Caruaru", "CARUARU", "Avenida Agamenon Magalhães", "444", "Maurício de Nassau",
     "Caruaru", "PE", "55014-000", "81"},
    {2801, 4081, "Matriz Curitiba", "CURITIBA", "Rua João Bettega", "3500", "Portão", "Curitiba", "PR",
     "81070-000", "41"},
    {2801, 4082, "Filial São José dos Pinhais", "SJP", "Avenida Rui Barbosa", "2600", "Centro",
     "São José dos Pinhais", "PR", "83005-000", "41"},
    {2801, 5281, "Filial Araucária", "ARAUCARIA", "Avenida das Araucárias", "1200", "Thomaz Coelho",
     "Araucária", "PR", "83707-000", "41"},
    {3081, 3001, "Matriz Londrina", "LONDRINA", "Avenida Tiradentes", "6200", "Jardim Rosicler", "Londrina",
     "PR", "86072-000", "43"},
    {3081, 5282, "Unidade Cornélio Procópio", "CORNELIO", "Rua Minas Gerais", "1050", "Centro",
     "Cornélio Procópio", "PR", "86300-000", "43"},
    {3141, 3101, "Matriz Ponta Grossa", "PONTA GROSSA", "Avenida Visconde de Taunay", "1900", "Ronda",
     "Ponta Grossa", "PR", "84051-000", "42"},
    {3301, 3302, "Matriz Duque de Caxias", "DUQUE DE CAXIAS", "Rodovia Washington Luiz", "3300",
     "Jardim Primavera", "Duque de Caxias", "RJ", "25085-000", "21"},
    {3601, 3602, "Matriz Fortaleza", "FORTALEZA", "Avenida Bezerra de Menezes", "2450", "São Gerardo",
     "Fortaleza", "CE", "60325-004", "85"},
    {3601, 5282, "Filial Maracanaú", "MARACANAU", "Avenida Carlos Jereissati", "1200", "Distrito Industrial",
     "Maracanaú", "CE", "61939-140", "85"},
    {3681, 3682, "Matriz Franca", "FRANCA", "Avenida Major Nicácio", "2300", "São José", "Franca", "SP",
     "14401-135", "16"},
    {3681, 6001, "Filial Ribeirão Preto", "RIBEIRAO", "Avenida Presidente Vargas", "1200", "Jardim América",
     "Ribeirão Preto", "SP", "14020-260", "16"},
    {3881, 3801, "Matriz Goiânia", "GOIANIA", "Avenida Anhanguera", "5110", "Setor Central", "Goiânia", "GO",
     "74043-010", "62"},
    {3881, 6001, "Filial Anápolis", "ANAPOLIS", "Avenida Brasil Sul", "2900", "Jundiaí", "Anápolis", "GO",
     "75110-770", "62"},
    {4621, 7321, "Matriz Garibaldi", "GARIBALDI", "Rua Buarque de Macedo", "2800", "Centro", "Garibaldi",
     "RS", "95720-000", "54"},
    {4621, 4622, "Filial Farroupilha", "FARROUPILHA", "Rua Júlio de Castilhos", "1650", "Centro",
     "Farroupilha", "RS", "95170-000", "54"},
};

// The four rights that each admin and each branch user receive; company 100's admin role lists the
// same four by index.
constexpr std::string_view kAllRights[] = {"EMI001", "EMI002", "EMI003", "EMI005"};

// Role users of company 100: one with every right, one per right, one without any.
struct DemoRole {
    std::string_view login;
    std::string_view password;
    std::vector<std::string_view> rights;
};

// Built once on the first call and returned by reference. Its order is the order in which company
// 100's main-establishment users are created, which fixes their codes as 10001 to 10006.
const std::vector<DemoRole>& company100Roles() {
    static const std::vector<DemoRole> roles = {
        {"admin", "zalt-admin", {kAllRights[0], kAllRights[1], kAllRights[2], kAllRights[3]}},
        {"faturista", "zalt-faturista", {"EMI001"}},
        {"reimpressao", "zalt-reimpressao", {"EMI002"}},
        {"cancelamento", "zalt-cancelamento", {"EMI003"}},
        {"cheques", "zalt-cheques", {"EMI005"}},
        {"consulta", "zalt-consulta", {}},
    };
    return roles;
}

// Twelve full names, handed out by buildUsers with a stride of five. Five and twelve share no
// factor, so twelve users in a row get twelve different names before any repeats.
constexpr std::string_view kPeople[] = {
    "Maria Aparecida Souza",   "José Roberto Almeida",   "Ana Paula Ferreira",      "Carlos Eduardo Lima",
    "Fernanda Cristina Rocha", "Luiz Fernando Martins",  "Juliana Santos Oliveira", "Paulo César Ribeiro",
    "Patrícia Gomes Barbosa",  "Marcelo Henrique Costa", "Adriana Lopes Cardoso",   "Ricardo Alves Pinto",
};

struct DemoUser {
    DemoLogin login;
    std::int64_t code;
    std::string fullName;
};

// Walks companies in kCompanies order and, for each, its establishments in kEstablishments order;
// the first establishment found is the main one. seq restarts per company and code is company*100
// + seq. Company 7 gets admin with code 701 and filial6001 with code 702. Company 100 gets its six
// role users, 10001 to 10006, and then its branch users from 10007.
std::vector<DemoUser> buildUsers() {
    std::vector<DemoUser> users;
    for (const DemoCompany& co : kCompanies) {
        int seq = 0;
        auto add = [&](std::int64_t etb, std::string_view login, std::string_view password,
                       std::vector<std::string_view> rights) {
            ++seq;
            DemoUser u;
            u.code = co.code * 100 + seq;
            // The index counts every user built so far across all companies: the first user gets
            // entry 3, the second 8, the third (13 mod 12) 1.
            u.fullName = std::string(kPeople[(users.size() * 5 + 3) % std::size(kPeople)]);
            // rights is moved into the login, so each user owns its own copy of the list.
            u.login = DemoLogin{co.code, etb, std::string(login), std::string(password), std::move(rights)};
            users.push_back(std::move(u));
        };
        bool main = true;
        for (const DemoBranch& e : kEstablishments) {
            if (e.company != co.code) continue;
            if (main) {
                // Only company 100's main establishment gets the role users; every other main
                // establishment gets a single admin with all four rights.
                if (co.code == 100) {
                    for (const DemoRole& r : company100Roles())
                        add(e.id, r.login, r.password, r.rights);
                } else {
                    add(e.id, "admin", "zalt-admin", {std::begin(kAllRights), std::end(kAllRights)});
                }
                main = false;
            } else {
                // Every non-main establishment gets one user named after its id, such as
                // filial6001, with the shared branch password and all four rights.
                add(e.id, "filial" + std::to_string(e.id), "zalt-filial",
                    {std::begin(kAllRights), std::end(kAllRights)});
            }
        }
    }
    return users;
}

// A function-local static, so the list is built once and every caller sees the same order; hashes
// and user rows depend on that order matching.
const std::vector<DemoUser>& demoUsers() {
    static const std::vector<DemoUser> users = buildUsers();
    return users;
}

// Argon2id is slow by design, and the demo users share a handful of passwords: each distinct
// password is hashed once, on a core of its own, and its hash (salt included) stored for every user
// who has it. A demo login still verifies a real hash of the interactive cost.
std::vector<std::string> hashAll(const std::vector<DemoUser>& users, const HashCost& cost) {
    // Distinct passwords in first-seen order; the users built above have seven, so seven threads
    // run. These views point into users, which outlives this call.
    std::vector<std::string_view> passwords;
    for (const DemoUser& u : users)
        if (std::find(passwords.begin(), passwords.end(), u.login.password) == passwords.end())
            passwords.push_back(u.login.password);
    std::vector<std::string> hashOfPassword(passwords.size());
    // Each thread writes only its own index of both vectors, so no two threads touch the same
    // element.
    std::vector<std::exception_ptr> failures(passwords.size());
    {
        // std::jthread joins in its destructor, so leaving this block waits for every hash; the
        // results are read only after that.
        std::vector<std::jthread> pool;
        for (std::size_t i = 0; i < passwords.size(); ++i)
            pool.emplace_back([&, i] {
                try {
                    hashOfPassword[i] = hashPassword(passwords[i], cost);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
    }
    // Once all threads have joined, the first failure in password order is rethrown and no hashes
    // are returned.
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    std::vector<std::string> hashes;
    // Each user gets the hash computed for its password, so users sharing a password store
    // identical strings, salt included; the result lines up index for index with users.
    for (const DemoUser& u : users) {
        const auto at = std::find(passwords.begin(), passwords.end(), u.login.password) - passwords.begin();
        hashes.push_back(hashOfPassword[static_cast<std::size_t>(at)]);
    }
    return hashes;
}

// The same seed gives the same digits on every run. The seed is spread by a multiply and add, then
// each digit comes from one 64-bit linear congruential step, using bits from 33 upward modulo 10.
// Unsigned arithmetic wraps modulo 2^64, which these steps rely on.
std::string digitsOf(std::int64_t seed, int count) {
    std::string s;
    std::uint64_t x = static_cast<std::uint64_t>(seed) * 2654435761u + 97;
    for (int i = 0; i < count; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        s += static_cast<char>('0' + (x >> 33) % 10);
    }
    return s;
}

// Seven generated digits after a fixed 3, formatted as (DD) 3XXX-XXXX; fillDemoShell seeds the fax
// one above the phone's seed.
std::string phone(std::string_view ddd, std::int64_t seed) {
    const std::string d = digitsOf(seed, 7);
    return "(" + std::string(ddd) + ") 3" + d.substr(0, 3) + "-" + d.substr(3, 4);
}

// SP gets twelve digits in four dot-separated groups of three; every other state gets nine digits
// in three groups. The digits are only generated, and no check digit is computed.
std::string stateRegistration(std::string_view uf, std::int64_t seed) {
    if (uf == "SP") {
        const std::string d = digitsOf(seed, 12);
        return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "." + d.substr(9, 3);
    }
    const std::string d = digitsOf(seed, 9);
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3);
}

// Linear lookup by code. An establishment whose company is missing from kCompanies throws
// std::logic_error instead of writing a row without its company.
const DemoCompany& companyOf(std::int64_t code) {
    for (const DemoCompany& c : kCompanies)
        if (c.code == code) return c;
    throw std::logic_error("demo establishment of an unknown company");
}

// Left-pads with zeros to four characters, e.g. 2 becomes 0002, for the branch part appended to a
// CNPJ root.
std::string padded4(int n) {
    std::string s = std::to_string(n);
    return std::string(4 - s.size(), '0') + s;
}

} // namespace

// One copy of each demo user's login, in demoUsers order, built on first use.
const std::vector<DemoLogin>& demoLogins() {
    static const std::vector<DemoLogin> logins = [] {
        std::vector<DemoLogin> out;
        for (const DemoUser& u : demoUsers())
            out.push_back(u.login);
        return out;
    }();
    return logins;
}

// Company, id, city and state of every establishment, in table order.
const std::vector<DemoEstablishment>& demoEstablishments() {
    static const std::vector<DemoEstablishment> list = [] {
        std::vector<DemoEstablishment> out;
        for (const DemoBranch& e : kEstablishments)
            out.push_back({e.company, e.id, e.city, e.uf});
        return out;
    }();
    return list;
}

// Linear search by company and login. demoUserCode(7, "admin") gives 701, while an unknown pair
// gives 0.
std::int64_t demoUserCode(std::int64_t company, std::string_view login) {
    for (const DemoUser& u : demoUsers())
        if (u.login.company == company && u.login.login == login) return u.code;
    return 0;
}

// Writes companies first, then establishments, then users and their rights, so each row's company
// and establishment exist before the rows that name them. passwordHashes must come from
// hashDemoPasswords: at(i) throws std::out_of_range if the list is shorter than the user list.
void fillDemoShell(DemoContext& ctx, const std::vector<std::string>& passwordHashes) {
    for (const DemoCompany& co : kCompanies)
        insertCompany(ctx.c, CompanyRow{co.code, std::string(co.name), std::string(co.serverName)});

    std::int64_t previousCompany = -1;
    int branch = 0;
    for (const DemoBranch& e : kEstablishments) {
        const DemoCompany& co = companyOf(e.company);
        // branch is the establishment's place in its company's run of entries and restarts at 1
        // when the company changes. Company 100's entries 100, 5281, 5282 and 6001 get 1 to 4, so
        // the first is built from root 10482736 followed by 0001.
        branch = e.company == previousCompany ? branch + 1 : 1;
        previousCompany = e.company;

        EstablishmentRow row;
        row.company = e.company;
        row.id = e.id;
        row.branchName = std::string(e.branch);
        row.shortName = std::string(e.shortName);
        row.legalName = std::string(co.name);
        row.legalEntity = !co.cpf;
        // A CPF company passes its nine-digit root alone, with no branch number; a CNPJ company
        // passes root plus the padded branch to cnpjWithCheckDigits.
        row.taxId = co.cpf ? cpfWithCheckDigits(co.taxRoot)
                           : cnpjWithCheckDigits(std::string(co.taxRoot) + padded4(branch));
        // The seed company*10000 + id keeps values stable across fills, e.g. 76001 for company 7's
        // establishment 6001; the fax uses the next seed.
        row.stateRegistration = stateRegistration(e.uf, e.company * 10000 + e.id);
        row.street = std::string(e.street);
        row.streetNumber = std::string(e.number);
        row.district = std::string(e.district);
        row.city = std::string(e.city);
        row.stateCode = std::string(e.uf);
        row.postalCode = std::string(e.cep);
        row.phone = phone(e.ddd, e.company * 10000 + e.id);
        row.fax = phone(e.ddd, e.company * 10000 + e.id + 1);
        // Ids such as 6001 repeat across companies, but each pairs with its own company's domain.
        row.email = "fiscal." + std::to_string(e.id) + "@" + std::string(co.domain);
        insertEstablishment(ctx.c, row);
    }

    const auto& users = demoUsers();
    // Hash i belongs to user i because both lists come from demoUsers in the same order. A user
    // with no rights, such as company 100's consulta, gets no grants.
    for (std::size_t i = 0; i < users.size(); ++i) {
        const DemoUser& u = users[i];
        insertUser(ctx.c, UserRow{u.code, u.login.company, u.login.establishment, u.login.login, u.fullName,
                                  passwordHashes.at(i)});
        for (std::string_view right : u.login.rights)
            grantRight(ctx.c, u.code, right);
    }
}

// Hashes every demo user's password, one entry per user in demoUsers order, as fillDemoShell
// expects; this is the slow step.
std::vector<std::string> hashDemoPasswords(const HashCost& cost) {
    return hashAll(demoUsers(), cost);
}

} // namespace zalt::backend
