/*
 * Generates the demo invoicing data deterministically. Each company's catalogue, cancellation
 * reasons, customers, carriers, drivers and sellers come from a generator seeded by its code. Each
 * establishment then gets note series, a form size, order plans turned into billing orders, and
 * stock sized from those orders. Issued plans are invoiced after insertion and one may be
 * cancelled, which consumes series numbers and moves stock. Prices are reais x10000, amounts
 * centavos, quantities and weights x1000, and rates percent x100.
 */
#include "demo/DemoEmission.h"

#include "demo/DemoRandom.h"
#include "demo/DemoShell.h"
#include "store/CheckDigits.h"
#include "store/Database.h"
#include "store/EmissionStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

namespace {

// ---- Deterministic choices ----------------------------------------------------------------------

constexpr std::uint64_t kSeed = 0x5A17E0155A0D1209ull;

// The company's generator depends only on its code, so every fill gives a company the same data.
// The establishment generator mixes both codes, giving each establishment a stream of its own.
Rng companyRng(std::int64_t company) {
    return Rng(kSeed ^ (static_cast<std::uint64_t>(company) * 0x9E3779B97F4A7C15ull));
}
Rng establishmentRng(std::int64_t company, std::int64_t establishment) {
    return Rng(kSeed ^ (static_cast<std::uint64_t>(company) << 24) ^
               (static_cast<std::uint64_t>(establishment) * 0xC2B2AE3D27D4EB4Full));
}

// ---- Dates --------------------------------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(const Date& d) {
    // Counts years from March, so January and February belong to the previous year and a leap day
    // is the last day of its counted year. For 1970-01-01: y=1969, era=4, yoe=369, doy=306,
    // doe=134685+92-3+306=135080, and 4*146097+135080-719468 = 0.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    // Rounds the era toward negative infinity for negative years. One 400-year era holds 146097
    // days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day within the March-based year: March 1 gives 0 and January 1 of the next calendar year
    // gives 306.
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Inverse of daysFromCivil. For z=11017: z becomes 730485, era=5, doe=0, yoe=0, doy=0, mp=0, so
// the result is day 1, month 3, year 2000.
Date civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    // The subtractions remove the leap days, so yoe stays within 0..399 even on an era's last day.
    // For doe=146096: (146096-100+4-1)/365 = 399.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(era * 400 + yoe) + (month <= 2 ? 1 : 0);
    return Date{year, month, day};
}

// Also called with negative counts for past dates, as in addDays(today, -5).
Date addDays(const Date& d, int days) {
    return civilFromDays(daysFromCivil(d) + days);
}

// The times fall between 11:00:00 and 20:59:59. The 16-byte buffer holds "T20:59:59Z" and its
// terminator, and the date part comes from formatIsoDate.
std::string timestamp(const Date& d, Rng& rng) {
    char time[16];
    std::snprintf(time, sizeof time, "T%02d:%02d:%02dZ", rng.between(11, 20), rng.between(0, 59),
                  rng.between(0, 59));
    return formatIsoDate(d) + time;
}

// ---- Places and names ---------------------------------------------------------------------------

struct City {
    std::string_view name, uf, cep, ddd; // cep: the first five digits
};

// uf selects the cities for cityNear. customerRecord appends three random digits to cep. phone
// puts ddd in brackets.
constexpr City kCities[] = {
    {"São Paulo", "SP", "04029", "11"},
    {"Campinas", "SP", "13023", "19"},
    {"Santos", "SP", "11015", "13"},
    {"Sorocaba", "SP", "18035", "15"},
    {"Ribeirão Preto", "SP", "14025", "16"},
    {"Guarulhos", "SP", "07090", "11"},
    {"São José dos Campos", "SP", "12243", "12"},
    {"Franca", "SP", "14403", "16"},
    {"Bauru", "SP", "17012", "14"},
    {"Jundiaí", "SP", "13201", "11"},
    {"Belo Horizonte", "MG", "30140", "31"},
    {"Contagem", "MG", "32041", "31"},
    {"Uberlândia", "MG", "38400", "34"},
    {"Juiz de Fora", "MG", "36015", "32"},
    {"Ipatinga", "MG", "35160", "31"},
    {"Montes Claros", "MG", "39400", "38"},
    {"Rio de Janeiro", "RJ", "20031", "21"},
    {"Niterói", "RJ", "24020", "21"},
    {"Duque de Caxias", "RJ", "25071", "21"},
    {"Volta Redonda", "RJ", "27260", "24"},
    {"Curitiba", "PR", "80420", "41"},
    {"Londrina", "PR", "86020", "43"},
    {"Maringá", "PR", "87013", "44"},
    {"Ponta Grossa", "PR", "84010", "42"},
    {"Cascavel", "PR", "85801", "45"},
    {"Florianópolis", "SC", "88015", "48"},
    {"Joinville", "SC", "89201", "47"},
    {"Blumenau", "SC", "89010", "47"},
    {"Criciúma", "SC", "88801", "48"},
    {"Lages", "SC", "88501", "49"},
    {"Chapecó", "SC", "89801", "49"},
    {"Porto Alegre", "RS", "90010", "51"},
    {"Caxias do Sul", "RS", "95020", "54"},
    {"Pelotas", "RS", "96015", "53"},
    {"Santa Maria", "RS", "97010", "55"},
    {"Passo Fundo", "RS", "99010", "54"},
    {"Canoas", "RS", "92010", "51"},
    {"Novo Hamburgo", "RS", "93510", "51"},
    {"Goiânia", "GO", "74015", "62"},
    {"Anápolis", "GO", "75024", "62"},
    {"Rio Verde", "GO", "75901", "64"},
    {"Campo Grande", "MS", "79002", "67"},
    {"Dourados", "MS", "79800", "67"},
    {"Salvador", "BA", "40015", "71"},
    {"Feira de Santana", "BA", "44001", "75"},
    {"Camaçari", "BA", "42800", "71"},
    {"Vitória da Conquista", "BA", "45000", "77"},
    {"Recife", "PE", "50030", "81"},
    {"Caruaru", "PE", "55002", "81"},
    {"Petrolina", "PE", "56302", "87"},
    {"Fortaleza", "CE", "60060", "85"},
    {"Juazeiro do Norte", "CE", "63010", "88"},
    {"Maracanaú", "CE", "61900", "85"},
    {"Brasília", "DF", "70040", "61"},
    {"Vitória", "ES", "29010", "27"},
};

constexpr std::string_view kStreets[] = {
    "Rua XV de Novembro",      "Avenida Brasil",
    "Rua Sete de Setembro",    "Rua Dom Pedro II",
    "Avenida Getúlio Vargas",  "Rua Tiradentes",
    "Rua Floriano Peixoto",    "Rua Marechal Deodoro",
    "Avenida Independência",   "Rua São José",
    "Rua Santos Dumont",       "Rua Rui Barbosa",
    "Rua Barão do Rio Branco", "Avenida Presidente Kennedy",
    "Rua Duque de Caxias",     "Rua José Bonifácio",
    "Avenida das Indústrias",  "Rua Coronel Joaquim Lopes",
    "Rua Padre Anchieta",      "Avenida Santos Dumont",
    "Rua Treze de Maio",       "Rua Voluntários da Pátria",
    "Avenida João Pessoa",     "Rua Benjamin Constant",
};
constexpr std::string_view kDistricts[] = {
    "Centro",        "Jardim América",  "Vila Nova",        "São José",      "Distrito Industrial",
    "Santa Cruz",    "Boa Vista",       "Jardim Primavera", "Vila Operária", "Cidade Nova",
    "Jardim Europa", "Vila Industrial", "Bela Vista",       "Santo Antônio", "Parque Industrial",
};
constexpr std::string_view kComplements[] = {"Sala 2", "Galpão 3", "Bloco B", "Loja 1", "Fundos", "2º andar"};

constexpr std::string_view kFirstNames[] = {
    "José",   "João",    "Antônio",   "Francisco", "Carlos",  "Paulo",  "Pedro",    "Lucas",    "Luiz",
    "Marcos", "Gabriel", "Rafael",    "Daniel",    "Marcelo", "Bruno",  "Eduardo",  "Rodrigo",  "Sérgio",
    "Maria",  "Ana",     "Francisca", "Adriana",   "Juliana", "Márcia", "Fernanda", "Patrícia", "Aline",
    "Sandra", "Camila",  "Cláudia",   "Letícia",   "Vanessa", "Simone", "Luciana",  "Renata",   "Beatriz",
};
constexpr std::string_view kSurnames[] = {
    "Silva",      "Santos",     "Oliveira", "Souza",     "Pereira",  "Costa",   "Rodrigues", "Almeida",
    "Nascimento", "Lima",       "Araújo",   "Fernandes", "Carvalho", "Gomes",   "Martins",   "Rocha",
    "Ribeiro",    "Alves",      "Monteiro", "Mendes",    "Barros",   "Freitas", "Barbosa",   "Pinto",
    "Moura",      "Cavalcanti", "Dias",     "Castro",    "Campos",   "Cardoso", "Teixeira",  "Vieira",
    "Nogueira",   "Moreira",    "Correia",  "Azevedo",   "Cunha",    "Machado", "Batista",   "Zanella",
    "Bertolini",  "Schmidt",    "Becker",   "Tomazi",    "Rossi",
};

// The middle and last names are both drawn from kSurnames, and the last is redrawn until it
// differs from the middle one. Each redraw consumes another generator value.
std::string personName(Rng& rng) {
    const std::string_view first = rng.pick(kFirstNames);
    const std::string_view middle = rng.pick(kSurnames);
    std::string_view last = rng.pick(kSurnames);
    while (last == middle)
        last = rng.pick(kSurnames);
    return std::string(first) + " " + std::string(middle) + " " + std::string(last);
}

// Returns pointers into the constexpr table, which stay valid for the whole program.
std::vector<const City*> citiesOf(std::string_view uf) {
    std::vector<const City*> out;
    for (const City& c : kCities)
        if (c.uf == uf) out.push_back(&c);
    return out;
}

// A city of the given state is chosen when the percentInState draw hits; otherwise any city is
// chosen, which may still be in that state. The chance draw happens only when the state has cities
// in kCities, so a state with none consumes one draw fewer.
const City& cityNear(std::string_view uf, Rng& rng, int percentInState) {
    const auto local = citiesOf(uf);
    if (!local.empty() && rng.chance(percentInState)) return *local[rng.next() % local.size()];
    return rng.pick(kCities);
}

// SP numbers have 12 digits in four dotted groups, such as 123.456.789.012. Other states have 9
// digits in three groups, such as 123.456.789.
std::string stateRegistration(std::string_view uf, Rng& rng) {
    if (uf == "SP") {
        const std::string d = rng.digits(12);
        return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "." + d.substr(9, 3);
    }
    const std::string d = rng.digits(9);
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3);
}

// Eight digits follow the area code, led by 9 when mobile is set and 3 otherwise, such as "(11)
// 9123-4567". Person customers get the mobile form.
std::string phone(std::string_view ddd, bool mobile, Rng& rng) {
    const std::string d = rng.digits(7);
    return "(" + std::string(ddd) + ") " + (mobile ? "9" : "3") + d.substr(0, 3) + "-" + d.substr(3, 4);
}

// Twelve base digits: a root start of 10 to 97, six random digits and branch 0001.
// cnpjWithCheckDigits adds the check digits.
std::string cnpj(Rng& rng) {
    return cnpjWithCheckDigits(std::to_string(rng.between(10, 97)) + rng.digits(6) + "0001");
}
// Nine base digits: 100 to 989 followed by six random digits, before cpfWithCheckDigits adds the
// check digits.
std::string cpf(Rng& rng) {
    return cpfWithCheckDigits(std::to_string(rng.between(100, 989)) + rng.digits(6));
}

// ---- Product lines ------------------------------------------------------------------------------

enum class Line { Construction, Food, Industry, Consumer };

// A product, or one product per variant ("<description> <variant>"), the price and weight growing by
// a step from one variant to the next.
struct Family {
    std::string_view description;
    std::array<std::string_view, 4> variants;
    std::string_view unit, ncm, cst;
    // Variant v costs price + v*priceStep and weighs weight + v*weightStep. For example, the
    // 10,0MM rebar (v=2) is 13.90+2*10.50 = 34.90 reais and 2.9+2*2.4 = 7.7 kg.
    double price, priceStep;   // reais
    double weight, weightStep; // kg
    // For example, 500 is 5 % and 1500 is 15 %.
    int ipiRate;               // % x100
    bool fractional = false;   // sold by kg, m, m2, m3...
    bool service = false;
};

// clang-format off
constexpr Family kConstruction[] = {
    {"CIMENTO PORTLAND CP II-E-32 SACO 50KG", {}, "SC", "2523.29.10", "60", 26.90, 0, 50, 0, 0},
    {"ARGAMASSA COLANTE AC-I SACO 20KG", {}, "SC", "3214.90.00", "00", 8.90, 0, 20, 0, 0},
    {"VERGALHÃO CA-50 BARRA 12M", {"6,3MM", "8,0MM", "10,0MM", "12,5MM"}, "BR", "7214.20.00", "00", 13.90, 10.50, 2.9, 2.4, 0},
    {"TUBO PVC SOLDÁVEL BARRA 6M", {"20MM", "25MM", "32MM", "50MM"}, "BR", "3917.23.00", "10", 9.80, 6.20, 1.1, 0.6, 500},
    {"TINTA ACRÍLICA FOSCA LATA 18L", {"BRANCO NEVE", "PÉROLA", "AREIA", "CONCRETO"}, "LT", "3208.10.10", "10", 189.90, 6.00, 24, 0, 500},
    {"AREIA MÉDIA LAVADA", {}, "M3", "2505.10.00", "00", 95.00, 0, 1500, 0, 0, true},
    {"PEDRA BRITADA Nº 1", {}, "M3", "2517.10.00", "00", 88.00, 0, 1450, 0, 0, true},
    {"TIJOLO CERÂMICO 8 FUROS 9X19X19CM", {}, "MIL", "6904.10.00", "00", 380.00, 0, 2400, 0, 0, true},
    {"PISO CERÂMICO PEI-4", {"45X45 BEGE", "45X45 CINZA", "60X60 BRANCO", "33X33 MARFIM"}, "M2", "6908.90.00", "00", 24.90, 3.10, 17.5, 0.5, 0, true},
    {"TELHA DE FIBROCIMENTO 2,44X1,10M 6MM", {}, "PC", "6811.40.00", "00", 39.90, 0, 24, 0, 0},
    {"CAIXA D'ÁGUA DE POLIETILENO 1000L", {}, "PC", "3925.10.00", "10", 289.00, 0, 22, 0, 500},
    {"FIO FLEXÍVEL 750V ROLO 100M", {"1,5MM2", "2,5MM2", "4,0MM2", "6,0MM2"}, "RL", "8544.49.00", "00", 62.00, 38.00, 1.8, 1.1, 500},
    {"DISJUNTOR MONOPOLAR CURVA C", {"10A", "20A", "32A"}, "PC", "8536.20.00", "00", 9.50, 1.20, 0.12, 0, 1000},
    {"REGISTRO DE GAVETA BRUTO 3/4", {}, "PC", "8481.80.99", "00", 24.50, 0, 0.35, 0, 500},
    {"TORNEIRA DE PAREDE CROMADA 1/2", {}, "PC", "8481.80.19", "00", 38.90, 0, 0.4, 0, 1000},
    {"BACIA SANITÁRIA COM CAIXA ACOPLADA BRANCA", {}, "PC", "6910.10.00", "00", 219.00, 0, 32, 0, 500},
    {"PARAFUSO SEXTAVADO ZINCADO CENTO", {"1/4 X 1", "5/16 X 2", "3/8 X 3"}, "CT", "7318.15.00", "00", 14.00, 9.00, 0.9, 0.8, 500},
    {"PREGO COM CABEÇA 18X27", {}, "KG", "7317.00.90", "00", 9.80, 0, 1, 0, 0, true},
    {"CAL HIDRATADA CH-III SACO 20KG", {}, "SC", "2522.20.00", "00", 10.50, 0, 20, 0, 0},
    {"MANTA ASFÁLTICA 3MM ROLO 10M2", {}, "RL", "6807.10.00", "00", 129.00, 0, 36, 0, 500},
    {"IMPERMEABILIZANTE ACRÍLICO BALDE 18KG", {}, "BD", "3214.90.00", "10", 149.00, 0, 18, 0, 500},
    {"CARRINHO DE MÃO CAÇAMBA METÁLICA 60L", {}, "PC", "8716.80.00", "00", 119.00, 0, 12, 0, 0},
    {"VIGA DE EUCALIPTO TRATADO 6X12CM 6M", {}, "PC", "4403.99.00", "00", 79.00, 0, 38, 0, 0},
    {"PORTA DE MADEIRA MACIÇA 80X210CM", {}, "PC", "4418.20.00", "00", 259.00, 0, 28, 0, 0},
    {"VIDRO TEMPERADO INCOLOR 8MM", {}, "M2", "7007.19.00", "00", 189.00, 0, 20, 0, 0, true},
    {"ESPELHO LAPIDADO 4MM", {}, "M2", "7009.91.00", "00", 145.00, 0, 10, 0, 0, true},
    {"SERVIÇO DE ENTREGA E DESCARGA", {}, "UN", "", "41", 45.00, 0, 0, 0, 0, false, true},
    {"MÃO DE OBRA DE ASSENTAMENTO DE PISO", {}, "M2", "", "41", 18.00, 0, 0, 0, 0, false, true},
    {"CORTE E DOBRA DE VERGALHÃO", {}, "KG", "", "41", 1.20, 0, 0, 0, 0, false, true},
    {"LOCAÇÃO DE BETONEIRA 400L - DIÁRIA", {}, "DI", "", "41", 60.00, 0, 0, 0, 0, false, true},
};

// The fields are positional as Family declares them. Entries that stop before fractional and
// service take the defaults, false for both. An entry whose variants are all empty yields a single
// product.
constexpr Family kFood[] = {
    {"LEITE UHT CAIXA 12X1L", {"INTEGRAL", "DESNATADO", "SEMIDESNATADO"}, "CX", "0401.20.10", "20", 26.40, 0.60, 12.4, 0, 0},
    {"QUEIJO", {"MUSSARELA PEÇA", "PRATO PEÇA", "MINAS FRESCAL"}, "KG", "0406.10.10", "20", 18.90, 2.50, 1, 0, 0, true},
    {"MANTEIGA COM SAL 200G CAIXA 24UN", {}, "CX", "0405.10.00", "00", 98.00, 0, 5.2, 0, 0},
    {"IOGURTE DE MORANGO 170G CAIXA 24UN", {}, "CX", "0403.10.00", "00", 31.20, 0, 4.3, 0, 0},
    {"FARINHA DE TRIGO FARDO 10X1KG", {"TIPO 1", "INTEGRAL", "PARA PIZZA"}, "FD", "1101.00.10", "20", 21.50, 1.80, 10.1, 0, 0},
    {"FARINHA DE TRIGO ESPECIAL SACO 50KG", {}, "SC", "1101.00.10", "20", 78.00, 0, 50, 0, 0},
    {"FARELO DE TRIGO SACO 40KG", {}, "SC", "2302.30.10", "40", 22.00, 0, 40, 0, 0},
    {"MISTURA PARA BOLO 400G CAIXA 12UN", {"CHOCOLATE", "BAUNILHA"}, "CX", "1901.20.00", "00", 27.60, 0, 5, 0, 0},
    {"CERVEJA PILSEN", {"LATA 350ML CX 12UN", "LONG NECK 355ML CX 24UN", "GARRAFA 600ML CX 24UN"}, "CX", "2203.00.00", "10", 18.90, 22.00, 4.5, 6, 1000},
    {"REFRIGERANTE 2L FARDO 6UN", {"GUARANÁ", "COLA", "LARANJA"}, "FD", "2202.10.00", "10", 19.80, 0, 12.5, 0, 400},
    {"ÁGUA MINERAL SEM GÁS 500ML FARDO 12UN", {}, "FD", "2201.10.00", "10", 9.60, 0, 6.3, 0, 0},
    {"VINHO TINTO SECO CABERNET SAUVIGNON 750ML CX 6UN", {}, "CX", "2204.21.00", "10", 162.00, 0, 8.2, 0, 1000},
    {"SUCO DE UVA INTEGRAL 1L CAIXA 6UN", {}, "CX", "2009.61.00", "00", 54.00, 0, 7, 0, 0},
    {"CARNE BOVINA RESFRIADA", {"CONTRAFILÉ", "PICANHA", "ALCATRA", "COSTELA"}, "KG", "0201.30.00", "20", 19.90, 4.00, 1, 0, 0, true},
    {"CARCAÇA BOVINA CASADA RESFRIADA", {}, "KG", "0201.20.20", "20", 7.90, 0, 1, 0, 0, true},
    {"CHARQUE BOVINO CAIXA 5KG", {}, "CX", "0210.20.00", "20", 74.50, 0, 5.1, 0, 0},
    {"SOJA EM GRÃOS SACO 60KG", {}, "SC", "1201.90.00", "40", 46.00, 0, 60, 0, 0},
    {"MILHO EM GRÃOS SACO 60KG", {}, "SC", "1005.90.10", "40", 21.00, 0, 60, 0, 0},
    {"TRIGO EM GRÃOS SACO 60KG", {}, "SC", "1001.99.00", "40", 28.00, 0, 60, 0, 0},
    {"CAFÉ ARÁBICA CRU EM GRÃOS SACO 60KG", {}, "SC", "0901.11.10", "40", 290.00, 0, 60, 0, 0},
    {"RAÇÃO SACO 40KG", {"BOVINOS DE CORTE", "AVES DE POSTURA", "SUÍNOS EM CRESCIMENTO"}, "SC", "2309.90.90", "40", 42.00, 3.00, 40, 0, 0},
    {"SAL MINERAL PARA BOVINOS SACO 30KG", {}, "SC", "2309.90.90", "40", 58.00, 0, 30, 0, 0},
    {"ADUBO NPK 04-14-08 SACO 50KG", {}, "SC", "3105.20.00", "40", 64.00, 0, 50, 0, 0},
    {"SEMENTE DE MILHO HÍBRIDO SACO 20KG", {}, "SC", "1005.10.00", "40", 265.00, 0, 20, 0, 0},
    {"ARAME FARPADO ROLO 500M", {}, "RL", "7313.00.00", "00", 189.00, 0, 25, 0, 500},
    {"ÓLEO DE SOJA REFINADO 900ML CAIXA 20UN", {}, "CX", "1507.90.11", "20", 52.00, 0, 18.5, 0, 0},
    {"AÇÚCAR CRISTAL FARDO 10X1KG", {}, "FD", "1701.99.00", "20", 17.90, 0, 10.1, 0, 0},
    {"ARROZ AGULHINHA TIPO 1 FARDO 6X5KG", {}, "FD", "1006.30.21", "20", 58.00, 0, 30.2, 0, 0},
    {"FEIJÃO CARIOCA TIPO 1 FARDO 10X1KG", {}, "FD", "0713.33.19", "20", 42.00, 0, 10.1, 0, 0},
    {"CAFÉ TORRADO E MOÍDO 500G CAIXA 20UN", {}, "CX", "0901.21.00", "00", 128.00, 0, 10.4, 0, 0},
    {"OVOS BRANCOS CAIXA 30 DÚZIAS", {}, "CX", "0407.21.00", "40", 64.00, 0, 22, 0, 0},
};

constexpr Family kIndustry[] = {
    {"CHAPA DE AÇO CARBONO SAE 1020", {"3,00X1200X3000MM", "4,75X1200X3000MM", "6,30X1500X3000MM"}, "PC", "7208.51.00", "00", 389.00, 210.00, 85, 60, 500},
    {"BARRA CHATA DE AÇO SAE 1020 6M", {"1/2X1/8", "1X3/16", "2X1/4"}, "BR", "7214.99.10", "00", 24.00, 28.00, 3, 7, 500},
    {"CANTONEIRA DE AÇO ABAS IGUAIS 6M", {"1X1/8", "2X3/16"}, "BR", "7216.21.00", "00", 36.00, 48.00, 7, 14, 500},
    {"TUBO INDUSTRIAL REDONDO 6M", {"1 POL", "2 POL"}, "BR", "7306.30.00", "00", 58.00, 64.00, 9, 10, 500},
    {"CILINDRO HIDRÁULICO DUPLA AÇÃO", {"50X300MM", "63X400MM", "80X500MM"}, "PC", "8412.21.10", "00", 890.00, 420.00, 9, 5, 500},
    {"MANGUEIRA HIDRÁULICA 2 TRAMAS", {"1/4 POL", "3/8 POL", "1/2 POL"}, "M", "4009.42.10", "00", 18.50, 6.50, 0.4, 0.15, 1500, true},
    {"CONEXÃO HIDRÁULICA JIC 37 GRAUS", {"1/4 POL", "1/2 POL"}, "PC", "7307.99.00", "00", 12.80, 9.20, 0.1, 0.1, 500},
    {"BOMBA HIDRÁULICA DE ENGRENAGENS 20CC", {}, "PC", "8413.60.19", "00", 1240.00, 0, 6.5, 0, 0},
    {"VÁLVULA DIRECIONAL 4/3 VIAS 24VCC", {}, "PC", "8481.20.90", "00", 980.00, 0, 4.2, 0, 500},
    {"ÓLEO HIDRÁULICO ISO VG 68 BALDE 20L", {}, "BD", "2710.19.32", "60", 189.00, 0, 18.5, 0, 0},
    {"PASTILHA DE FREIO DIANTEIRA", {"GOL/PARATI", "PALIO/UNO", "CORSA/CELTA"}, "JG", "8708.30.90", "10", 42.00, 4.00, 0.9, 0, 500},
    {"FILTRO DE ÓLEO", {"PSL55", "PSL140", "PSL315"}, "PC", "8421.23.00", "10", 14.50, 2.50, 0.3, 0, 0},
    {"AMORTECEDOR DIANTEIRO CORSA/CELTA", {}, "PC", "8708.80.00", "10", 138.00, 0, 2.8, 0, 500},
    {"CORREIA DENTADA 127 DENTES", {}, "PC", "4010.39.00", "10", 46.00, 0, 0.2, 0, 500},
    {"VELA DE IGNIÇÃO JOGO 4UN", {}, "JG", "8511.10.00", "10", 39.60, 0, 0.25, 0, 500},
    {"SODA CÁUSTICA EM ESCAMAS SACO 25KG", {}, "SC", "2815.11.00", "00", 78.00, 0, 25, 0, 0},
    {"ÁCIDO SULFÚRICO 98% BOMBONA 50L", {}, "BB", "2807.00.10", "00", 145.00, 0, 92, 0, 0},
    {"HIPOCLORITO DE SÓDIO 12% BOMBONA 50L", {}, "BB", "2828.90.11", "00", 89.00, 0, 60, 0, 0},
    {"SULFATO DE ALUMÍNIO SACO 25KG", {}, "SC", "2833.22.00", "00", 52.00, 0, 25, 0, 0},
    {"ÁLCOOL ETÍLICO 70% GALÃO 5L", {}, "GL", "2207.10.90", "00", 32.00, 0, 4.5, 0, 0},
    {"POLIETILENO DE ALTA DENSIDADE SACO 25KG", {}, "SC", "3901.20.29", "00", 142.00, 0, 25, 0, 500},
    {"POLIPROPILENO HOMOPOLÍMERO SACO 25KG", {}, "SC", "3902.10.20", "00", 138.00, 0, 25, 0, 500},
    {"FILME STRETCH 500MM X 25 MICRAS", {}, "KG", "3920.10.99", "00", 11.80, 0, 1, 0, 1500, true},
    {"CAIXA DE PAPELÃO ONDULADO", {"30X20X15CM", "40X30X25CM", "60X40X40CM"}, "UN", "4819.10.00", "00", 1.845, 1.20, 0.25, 0.2, 0},
    {"SACO PLÁSTICO 40X60CM MILHEIRO", {}, "MIL", "3923.21.90", "00", 96.00, 0, 9, 0, 1500},
    {"BOBINA DE PAPEL KRAFT 80G/M2", {}, "KG", "4804.39.10", "00", 4.35, 0, 1, 0, 0, true},
    {"ETIQUETA ADESIVA 100X50MM ROLO 1000UN", {}, "RL", "4821.10.00", "00", 28.90, 0, 0.6, 0, 1500},
};

constexpr Family kConsumer[] = {
    {"GUARDA-ROUPA 6 PORTAS MDF", {"BRANCO", "CARVALHO", "TABACO"}, "PC", "9403.60.00", "00", 689.00, 40.00, 92, 0, 500},
    {"CÔMODA 4 GAVETAS MDF", {"BRANCO", "CASTANHO"}, "PC", "9403.60.00", "00", 289.00, 20.00, 38, 0, 500},
    {"MESA DE JANTAR 6 LUGARES TAMPO DE VIDRO", {}, "PC", "9403.60.00", "00", 749.00, 0, 55, 0, 500},
    {"CADEIRA ESTOFADA ASSENTO EM CORINO", {}, "PC", "9401.61.00", "00", 129.00, 0, 7.5, 0, 500},
    {"RACK PARA TV 1,80M", {}, "PC", "9403.60.00", "00", 319.00, 0, 42, 0, 500},
    {"CAMA DE CASAL MDF 1,38M", {}, "PC", "9403.50.00", "00", 459.00, 0, 48, 0, 500},
    {"SOFÁ 3 LUGARES EM SUEDE", {}, "PC", "9401.61.00", "00", 1190.00, 0, 58, 0, 500},
    {"POLTRONA RECLINÁVEL EM CORINO", {}, "PC", "9401.71.00", "00", 699.00, 0, 35, 0, 500},
    {"COLCHÃO DE ESPUMA D33 CASAL", {}, "PC", "9404.21.00", "00", 399.00, 0, 14, 0, 0},
    {"ESTANTE DE AÇO 6 PRATELEIRAS", {}, "PC", "9403.20.00", "00", 219.00, 0, 26, 0, 500},
    {"MALHA PENTEADA 30/1 100% ALGODÃO", {"BRANCA", "PRETA", "AZUL MARINHO"}, "KG", "6006.22.00", "00", 32.50, 1.50, 1, 0, 0, true},
    {"BRIM SARJA 100% ALGODÃO", {"CÁQUI", "AZUL ROYAL"}, "M", "5209.32.00", "00", 14.90, 0.80, 0.3, 0, 0, true},
    {"TOALHA DE BANHO 70X135CM 100% ALGODÃO", {}, "DZ", "6302.60.00", "00", 238.00, 0, 6, 0, 0},
    {"JOGO DE LENÇOL CASAL PERCAL 200 FIOS", {}, "JG", "6302.31.00", "00", 119.00, 0, 1.4, 0, 0},
    {"FRONHA 50X70CM PERCAL", {}, "PC", "6302.31.00", "00", 14.90, 0, 0.15, 0, 0},
    {"CAMISETA MALHA GOLA CARECA", {"P", "M", "G", "GG"}, "DZ", "6109.10.00", "00", 156.00, 6.00, 2.2, 0.2, 0},
    {"MEIA SOCIAL ALGODÃO", {}, "DZ", "6115.95.00", "00", 54.00, 0, 0.6, 0, 0},
    {"CINTO DE COURO MASCULINO", {}, "PC", "4203.30.00", "00", 39.90, 0, 0.25, 0, 0},
    {"SAPATO SOCIAL MASCULINO EM COURO", {"PRETO", "MARROM"}, "PR", "6403.59.90", "00", 149.00, 0, 1.1, 0, 0},
    {"BOTA DE SEGURANÇA BICO DE AÇO Nº", {"38", "40", "42"}, "PR", "6403.40.00", "00", 89.00, 0, 1.6, 0.1, 0},
    {"TÊNIS ESPORTIVO ADULTO", {}, "PR", "6404.11.00", "00", 119.00, 0, 0.9, 0, 0},
    {"SANDÁLIA FEMININA EM COURO", {}, "PR", "6403.99.90", "00", 79.00, 0, 0.5, 0, 0},
    {"PAPEL SULFITE A4 75G CAIXA 10 RESMAS", {}, "CX", "4802.56.10", "00", 159.00, 0, 25, 0, 0},
    {"CADERNO UNIVERSITÁRIO 10 MATÉRIAS", {}, "PC", "4820.20.00", "00", 12.90, 0, 0.8, 0, 0},
    {"AGENDA EXECUTIVA 2010", {}, "PC", "4820.10.00", "00", 24.90, 0, 0.6, 0, 0},
    {"IMPRESSÃO DE FOLHETO A4 4X4 CORES", {}, "MIL", "4911.10.90", "00", 320.00, 0, 5, 0, 0},
    {"CARTÃO DE VISITA 4X1 CORES", {}, "MIL", "4911.10.90", "00", 95.00, 0, 1.2, 0, 0},
    {"ENVELOPE SACO KRAFT 24X34CM CAIXA 250UN", {}, "CX", "4817.10.00", "00", 68.00, 0, 5.5, 0, 0},
    {"CALENDÁRIO DE MESA PERSONALIZADO 2010", {}, "PC", "4910.00.00", "00", 6.90, 0, 0.2, 0, 0},
    {"LIVRO CAPA DURA 200 PÁGINAS", {}, "PC", "4901.99.00", "40", 48.00, 0, 0.6, 0, 0},
};
// clang-format on

struct CompanyProfile {
    std::int64_t company;
    Line line;
    bool manufacturer; // sells its own production (CFOP x101) rather than goods bought for resale (x102)
};

// A company missing from this table gets the fallback of profileOf: construction, with goods
// bought for resale.
constexpr CompanyProfile kProfiles[] = {
    {1, Line::Food, true},           {7, Line::Construction, false},   {100, Line::Construction, false},
    {141, Line::Food, true},         {541, Line::Industry, true},      {761, Line::Construction, true},
    {821, Line::Construction, true}, {1361, Line::Industry, true},     {1521, Line::Consumer, true},
    {1581, Line::Food, false},       {2041, Line::Consumer, true},     {2161, Line::Construction, false},
    {2321, Line::Food, true},        {2421, Line::Industry, true},     {2541, Line::Consumer, true},
    {2801, Line::Industry, false},   {3081, Line::Food, false},        {3141, Line::Food, true},
    {3301, Line::Industry, true},    {3601, Line::Construction, true}, {3681, Line::Consumer, true},
    {3881, Line::Industry, false},   {4621, Line::Food, true},
};

CompanyProfile profileOf(std::int64_t company) {
    for (const CompanyProfile& p : kProfiles)
        if (p.company == company) return p;
    return {company, Line::Construction, false};
}

std::span<const Family> familiesOf(Line line) {
    switch (line) {
    case Line::Construction:
        return kConstruction;
    case Line::Food:
        return kFood;
    case Line::Industry:
        return kIndustry;
    case Line::Consumer:
        return kConsumer;
    }
    // Not reached for a valid Line value; it gives the function a return on every path.
    return kConstruction;
}

// Customers' trades, by the line of the company that sells to them.
std::span<const std::string_view> tradesOf(Line line) {
    // The arrays are static, so the spans returned below stay valid after the call.
    static constexpr std::string_view construction[] = {
        "Materiais de Construção",  "Construtora", "Depósito",
        "Engenharia e Construções", "Ferragens",   "Home Center"};
    static constexpr std::string_view food[] = {"Supermercados", "Mercearia",   "Distribuidora de Alimentos",
                                                "Panificadora",  "Restaurante", "Atacadista",
                                                "Agropecuária"};
    static constexpr std::string_view industry[] = {
        "Indústria Metalúrgica", "Usinagem",  "Máquinas e Equipamentos", "Auto Peças", "Oficina Mecânica",
        "Manutenção Industrial", "Embalagens"};
    static constexpr std::string_view consumer[] = {"Magazine",  "Móveis", "Confecções", "Calçados",
                                                    "Papelaria", "Lojas",  "Tecidos"};
    switch (line) {
    case Line::Construction:
        return construction;
    case Line::Food:
        return food;
    case Line::Industry:
        return industry;
    case Line::Consumer:
        return consumer;
    }
    // Not reached for a valid Line value; it gives the function a return on every path.
    return construction;
}

// Chooses the legal text by CST: 10 and 60 share one text, while 20 and 40 each have their own.
// Any other CST, 00 included, gets an empty string.
std::string legalTextOf(std::string_view cst) {
    if (cst == "10" || cst == "60") return "ICMS retido por substituição tributária conforme RICMS.";
    if (cst == "20") return "Base de cálculo do ICMS reduzida conforme RICMS.";
    if (cst == "40") return "Operação isenta do ICMS conforme RICMS.";
    return "";
}

// The fiscal item as the orders use it.
struct Product {
    std::string code, cst;
    // Reais x10000: 26.90 reais is stored as 269000.
    std::int64_t price = 0;  // x10000
    // Kilograms x1000: 2.9 kg is stored as 2900.
    std::int64_t weight = 0; // kg x1000
    int ipiRate = 0;
    bool fractional = false, service = false;
};

// llround rounds to the nearest integer, with halves away from zero, so a product that lands just
// below an integer by binary error, as 1.845 x 10000 may, still gives 18450.
std::int64_t scaled(double value, double factor) {
    return static_cast<std::int64_t>(std::llround(value * factor));
}

// Writes the company's catalogue (services only where a layout prints them) and returns it. Each
// distinct NCM gets a group number of its own, in catalogue order.
std::vector<Product> insertCatalogue(Connection& c, std::int64_t company, Line line, bool withServices) {
    std::vector<Product> out;
    std::map<std::string_view, int> groups;
    // The prefix follows Line's enum order: construction codes start with 1, food with 2, industry
    // with 3 and consumer with 4.
    const int prefix = static_cast<int>(line) + 1;
    int familyNo = 0;
    for (const Family& f : familiesOf(line)) {
        // Counted before the service skip, so a family keeps the same code whether or not services
        // are written.
        ++familyNo;
        if (f.service && !withServices) continue;
        for (int v = 0; v < 4; ++v) {
            // Slot 0 always runs, giving the bare description when a family has no variants. Later
            // slots stop at the first empty one.
            if (v > 0 && f.variants[static_cast<std::size_t>(v)].empty()) break;
            const std::string_view variant = f.variants[static_cast<std::size_t>(v)];
            ProductRecord r;
            r.company = company;
            // code = prefix*100000 + family*100 + variant+1. The fifth food family's second
            // variant gives 2*100000 + 500 + 2 = 200502.
            r.code = std::to_string(prefix * 100000 + familyNo * 100 + v + 1);
            r.description = std::string(f.description) + (variant.empty() ? "" : " " + std::string(variant));
            r.itemType = f.service ? "S" : "P";
            r.unit = std::string(f.unit);
            r.fiscalClass = std::string(f.ncm);
            r.fiscalClassId = std::string(f.ncm);
            // emplace keeps an existing entry, so a repeated NCM reuses its number, and a new NCM
            // gets groups.size()+1. In construction, 3214.90.00 of family 2 gets group 2, and
            // family 21 reuses it. Services without an NCM get group 0. The map's keys view the
            // constexpr tables.
            r.fiscalGroup =
                f.ncm.empty() ? 0 : groups.emplace(f.ncm, static_cast<int>(groups.size()) + 1).first->second;
            // Only the first variant of a family whose NCM starts with 85 gets origin "2". In
            // construction these are the 1,5MM2 wire and the 10A breaker.
            r.origin = f.ncm.starts_with("85") && v == 0 ? "2" : "0"; // an imported item among the electrics
            // For example, the 50MM PVC pipe (v=3) weighs 1.1+3*0.6 = 2.9 kg, stored as 2900.
            r.unitWeight = scaled(f.weight + f.weightStep * v, 1000);
            r.legalText = f.service ? "" : legalTextOf(f.cst);
            insertProduct(c, r);
            // The price is set only on the returned Product, not on the record inserted above. The
            // orders read the price, weight, IPI rate and flags from here.
            out.push_back(Product{r.code, std::string(f.cst), scaled(f.price + f.priceStep * v, 10000),
                                  r.unitWeight, f.ipiRate, f.fractional, f.service});
        }
    }
    return out;
}

// ---- Company data -------------------------------------------------------------------------------

struct CustomerRef {
    std::int64_t id = 0;
    std::string uf;
    bool person = false;
};
struct CarrierRef {
    std::int64_t id = 0;
    std::string uf;
};

struct CompanyData {
    CompanyProfile profile{};
    std::string homeUf;
    std::vector<Product> products;
    std::vector<CustomerRef> customers;
    std::vector<CarrierRef> carriers;
    std::vector<std::int64_t> drivers;
    std::vector<std::string> sellers;
    // Ids of the inserted cancellation reasons, in kReasons order. The demo cancellation uses
    // reasons[1].
    std::vector<std::int64_t> reasons;
};

// Inserted for each company, in this order.
constexpr std::string_view kReasons[] = {
    "Erro nos dados cadastrais do destinatário",
    "Erro no preço ou na quantidade dos itens",
    "Erro no cálculo dos impostos",
    "Natureza da operação ou CFOP incorretos",
    "Mercadoria não embarcada",
    "Desistência do cliente",
    "Nota fiscal emitida em duplicidade",
};

// The first surname goes into every form, and the second only into the forms that show two.
// Repeated names are possible here; customerRecord redraws until the name is new for the company.
std::string companyCustomerName(Line line, Rng& rng) {
    const std::string trade(rng.pick(tradesOf(line)));
    const std::string a(rng.pick(kSurnames));
    std::string b(rng.pick(kSurnames));
    while (b == a)
        b = std::string(rng.pick(kSurnames));
    switch (rng.between(0, 3)) {
    case 0:
        return trade + " " + a + " Ltda.";
    case 1:
        return a + " & " + b + " " + trade + " Ltda.";
    case 2:
        return trade + " " + a + " Ltda. - ME";
    default:
        return "Comercial " + a + " " + b + " Ltda.";
    }
}

std::string address(Rng& rng) {
    return std::string(rng.pick(kStreets)) + ", " + std::to_string(rng.between(12, 3980));
}

CustomerRecord customerRecord(std::int64_t company, Line line, std::string_view homeUf, bool person,
                              std::set<std::string>& names, Rng& rng) {
    CustomerRecord r;
    r.company = company;
    // The whole name is redrawn until the company's set accepts it. Every redraw consumes
    // generator values and shifts all the draws that follow.
    do {
        r.name = person ? personName(rng) : companyCustomerName(line, rng);
    } while (!names.insert(r.name).second);
    // A 70 % draw picks a city of the home state; otherwise any city is picked. The customer's
    // registration, CEP and phone all follow this city.
    const City& city = cityNear(homeUf, rng, 70);
    r.personType = person ? "F" : "J";
    r.taxId = person ? cpf(rng) : cnpj(rng);
    // Person customers get "ISENTO". Companies get a registration in the format of their city's
    // state.
    r.stateRegistration = person ? "ISENTO" : stateRegistration(city.uf, rng);
    r.street = address(rng);
    r.complement = !person && rng.chance(40) ? std::string(rng.pick(kComplements)) : "";
    r.district = std::string(rng.pick(kDistricts));
    // The city's five digits plus three random ones: eight digits with no hyphen.
    r.postalCode = std::string(city.cep) + rng.digits(3);
    r.city = std::string(city.name);
    r.stateCode = std::string(city.uf);
    r.phoneFax = phone(city.ddd, person, rng);
    if (!person && rng.chance(35)) { // billed at the head office
        r.chargeStreet = address(rng);
        r.chargeComplement = "Depto. Financeiro";
        r.chargeDistrict = std::string(rng.pick(kDistricts));
        r.chargePostalCode = std::string(city.cep) + rng.digits(3);
        r.chargeCity = r.city;
        r.chargeState = r.stateCode;
    }
    if (!person && rng.chance(30)) { // delivered to a warehouse or a building site
        // Asks cityNear for a city of the customer's own state, which has at least the customer's
        // city in kCities. The site's city and CEP may differ from the customer's.
        const City& site = cityNear(city.uf, rng, 100);
        r.deliveryStreet = address(rng);
        r.deliveryComplement = rng.chance(50) ? "Galpão 2" : "Obra";
        r.deliveryDistrict = std::string(rng.pick(kDistricts));
        r.deliveryPostalCode = std::string(site.cep) + rng.digits(3);
        r.deliveryCity = std::string(site.name);
        r.deliveryState = std::string(site.uf);
    }
    return r;
}

std::string carrierName(Rng& rng) {
    const std::string a(rng.pick(kSurnames));
    switch (rng.between(0, 3)) {
    case 0:
        return "Transportadora " + a + " Ltda.";
    case 1:
        return "Expresso " + a + " Transportes Ltda.";
    case 2:
        return "Rodoviário " + a + " & Filhos Ltda.";
    default:
        return a + " Cargas e Encomendas Ltda.";
    }
}

CompanyData makeCompany(Connection& c, std::int64_t company, std::string_view homeUf) {
    // Every value of the company's data comes from this one generator, in the order of the
    // statements below. Adding, removing or moving a draw changes everything generated after it.
    Rng rng = companyRng(company);
    CompanyData d;
    d.profile = profileOf(company);
    d.homeUf = std::string(homeUf);
    // Only the stores of company 2161 print a services area on their notas fiscais.
    d.products = insertCatalogue(c, company, d.profile.line, company == 2161);

    for (std::string_view reason : kReasons)
        d.reasons.push_back(insertCancellationReason(c, company, reason));

    std::set<std::string> names;
    // Company 100 gets 18 customers and the others 12. Every third customer (i=2,5,8…) is a
    // person, giving 6 and 4 persons respectively.
    const int customers = company == 100 ? 18 : 12;
    for (int i = 0; i < customers; ++i) {
        const bool person = i % 3 == 2;
        const CustomerRecord r = customerRecord(company, d.profile.line, homeUf, person, names, rng);
        // Keeps the id, state and kind, so planOrder can pick a customer of the plan's kind and
        // derive the CFOP direction from the state.
        d.customers.push_back({insertCustomer(c, r), r.stateCode, person});
    }

    // Three carriers: the first has a highway address and the others a street address.
    for (int i = 0; i < 3; ++i) {
        const City& city = cityNear(homeUf, rng, 80);
        CarrierRecord r{company,
                        carrierName(rng),
                        cnpj(rng),
                        stateRegistration(city.uf, rng),
                        i == 0 ? "Rodovia BR-116, Km " + std::to_string(rng.between(10, 480)) : address(rng),
                        std::string(city.name),
                        std::string(city.uf)};
        d.carriers.push_back({insertCarrier(c, r), r.stateCode});
    }
    for (int i = 0; i < 4; ++i)
        d.drivers.push_back(insertDriver(c, company, personName(rng)));
    for (int i = 0; i < 3; ++i)
        d.sellers.push_back(personName(rng));
    return d;
}

// ---- NF types, series and forms -----------------------------------------------------------------

struct DemoNfType {
    char code;
    std::string_view description, entryExit, nature;
    int cfop; // last three digits; the first says inside/outside the state and entry/exit
    // Used instead of cfop when the company sells its own production.
    int cfopManufacturer;
};

// "D" is the type the client keeps from being rebilled at cancellation (a return to a supplier).
constexpr DemoNfType kNfTypes[] = {
    {'V', "VENDA", "S", "VENDA DE MERCADORIA", 102, 101},
    {'B', "BONIFICAÇÃO", "S", "REMESSA EM BONIFICAÇÃO", 910, 910},
    {'R', "REMESSA P/ DEMONSTRAÇÃO", "S", "REMESSA PARA DEMONSTRAÇÃO", 912, 912},
    {'D', "DEVOLUÇÃO DE COMPRA", "S", "DEVOLUÇÃO DE COMPRA", 202, 201},
    {'E', "DEVOLUÇÃO DE VENDA", "E", "DEVOLUÇÃO DE VENDA", 202, 201},
};

// An unknown code falls back to the first type, V.
const DemoNfType& nfType(char code) {
    for (const DemoNfType& t : kNfTypes)
        if (t.code == code) return t;
    return kNfTypes[0];
}

// Item lines (and service lines) of the pre-printed form each establishment prints on; 0 = any.
struct FormLines {
    std::int64_t company, establishment;
    int itemLines, serviceLines;
};
// Searched in order and the first match wins, where 0 matches any value. Company 2161's rows per
// establishment therefore come first. Rows with company 0 match that establishment in any company.
// An unlisted pair gets 20 item lines and no service lines.
constexpr FormLines kForms[] = {
    {2161, 3341, 14, 6}, {2161, 3381, 14, 4}, {2161, 3382, 14, 4}, {2161, 3384, 14, 4}, {2161, 3385, 14, 4},
    {2161, 3383, 18, 0}, {7, 0, 20, 0},       {1361, 0, 10, 0},    {141, 0, 10, 0},     {761, 0, 10, 0},
    {2041, 0, 15, 0},    {2321, 0, 16, 0},    {1581, 0, 12, 0},    {2801, 0, 12, 0},    {2421, 0, 15, 0},
    {1521, 0, 18, 0},    {821, 0, 12, 0},     {3301, 0, 16, 0},    {3881, 0, 10, 0},    {0, 6001, 10, 0},
    {3081, 0, 15, 0},    {3141, 0, 15, 0},    {0, 5282, 20, 0},    {3601, 0, 20, 0},    {0, 5281, 20, 0},
    {3681, 0, 12, 0},    {4621, 0, 15, 0},    {541, 0, 15, 0},
};

FormLines formOf(std::int64_t company, std::int64_t establishment) {
    for (const FormLines& f : kForms)
        if ((f.company == 0 || f.company == company) &&
            (f.establishment == 0 || f.establishment == establishment))
            return f;
    return {company, establishment, 20, 0};
}

// These companies and establishments keep whole quantities in their generated orders; their orders
// with decimal quantities are the ones of DemoLimitada.cpp.
bool wholeQuantitiesOnly(std::int64_t company, std::int64_t establishment) {
    // Checked against both the company and the establishment, so establishments 5281 and 5282 keep
    // whole quantities whichever company they belong to.
    return company == 821 || company == 3681 || company == 3601 || establishment == 5281 ||
           establishment == 5282;
}

// ---- Taxes --------------------------------------------------------------------------------------

int internalIcmsRate(std::string_view uf) {
    // Rates are percent x100: 1900 is 19 %.
    if (uf == "RJ") return 1900;
    if (uf == "SP" || uf == "MG" || uf == "PR") return 1800;
    return 1700;
}

// Within one state the internal rate applies. From SP, MG, RJ, PR, SC or RS to any state outside
// that list the rate is 7 %; every other interstate case is 12 %. So SP to BA gives 700, BA to SP
// gives 1200 and SP to RJ gives 1200.
int icmsRate(std::string_view from, std::string_view to) {
    if (from == to) return internalIcmsRate(from);
    static constexpr std::string_view southSoutheast[] = {"SP", "MG", "RJ", "PR", "SC", "RS"};
    const auto in = [](std::string_view uf) {
        return std::find(std::begin(southSoutheast), std::end(southSoutheast), uf) !=
               std::end(southSoutheast);
    };
    return in(from) && !in(to) ? 700 : 1200;
}

// Rounds half up for non-negative amounts: 1234 centavos at 1800 gives (2221200+5000)/10000 = 222.
std::int64_t percentOf(std::int64_t amount, std::int64_t rateX100) {
    return (amount * rateX100 + 5000) / 10000;
}

// A quantity x1000 times a price x10000 is x10^7, and dividing by 10^5 gives centavos rounded half
// up. For example, 2.5 units (2500) at 13.90 (139000): (347500000+50000)/100000 = 3475 centavos.
std::int64_t lineTotal(std::int64_t quantity, std::int64_t unitPrice) {
    return (quantity * unitPrice + 50000) / 100000;
}

// ---- Orders -------------------------------------------------------------------------------------

struct OrderPlan {
    char type = 'V';
    // Regular goods asked for. chooseProducts gives fewer when the pool is smaller, and service
    // lines come on top.
    int items = 1;
    // 0 means no installment rows; for a sale, 0 is paid up front.
    int installments = 0;
    bool observation = false; // a sale with observations
    bool shortage = false;    // a product the stock cannot cover
    bool notes = false;       // notes, volumes and weights filled in
    bool fractional = false;  // products sold in fractions first
    bool person = false;      // a customer with a CPF
    bool freight = false;     // freight (and maybe insurance) charged on the items
    bool services = false;    // service items too (company 2161)
    int discountPercent = 0;
    bool issued = false;
    bool cancelled = false; // issued, then cancelled without rebilling
};

// Company 100 / establishment 100, the main demo login: every case side by side.
std::vector<OrderPlan> mainEstablishmentPlans() {
    // Open orders are listed first. The issued ones are appended after them with issued set, so
    // they take the later positions and dates.
    std::vector<OrderPlan> p = {
        {.type = 'V', .items = 1, .installments = 0},
        {.type = 'V', .items = 40, .installments = 12, .notes = true, .freight = true},
        {.type = 'V', .items = 5, .installments = 3, .observation = true},
        {.type = 'V', .items = 3, .installments = 1, .shortage = true},
        {.type = 'V', .items = 8, .installments = 2, .discountPercent = 5},
        {.type = 'B', .items = 2},
        {.type = 'R', .items = 4, .notes = true},
        {.type = 'V', .items = 12, .installments = 6, .notes = true, .freight = true},
        {.type = 'V', .items = 2, .installments = 1, .person = true},
        {.type = 'D', .items = 3},
        {.type = 'E', .items = 2},
        {.type = 'V', .items = 20, .installments = 4},
        {.type = 'V', .items = 6, .installments = 9, .discountPercent = 3},
        {.type = 'V', .items = 4, .installments = 2, .observation = true, .notes = true},
        {.type = 'V', .items = 10, .installments = 5},
        {.type = 'V', .items = 7, .installments = 3, .fractional = true},
        {.type = 'V', .items = 1, .installments = 1, .person = true},
        {.type = 'V', .items = 15, .installments = 8, .freight = true},
        {.type = 'V', .items = 3, .installments = 0, .person = true},
        {.type = 'V', .items = 9, .installments = 10, .notes = true},
    };
    const std::vector<OrderPlan> issued = {
        {.type = 'V', .items = 3, .installments = 2},
        {.type = 'V', .items = 12, .installments = 4, .notes = true, .freight = true},
        {.type = 'V', .items = 1, .person = true},
        {.type = 'V', .items = 25, .installments = 12, .notes = true},
        {.type = 'B', .items = 2},
        {.type = 'R', .items = 3},
        {.type = 'D', .items = 2},
        {.type = 'E', .items = 1},
        {.type = 'V', .items = 4, .installments = 3, .cancelled = true},
    };
    // Taken by value, so the issued list itself stays unmarked.
    for (OrderPlan plan : issued) {
        plan.issued = true;
        p.push_back(plan);
    }
    return p;
}

// Any other establishment: six open orders and three notas fiscais, varied by its place in the list.
std::vector<OrderPlan> establishmentPlans(std::size_t index, bool services, Rng& rng) {
    // The last plan's type cycles B, R, D, E with the establishment's position in the list.
    static constexpr char kOtherTypes[] = {'B', 'R', 'D', 'E'};
    // Braced initializers run left to right, so the between calls draw in the order they are
    // written and the data stay reproducible. Designated initializers must also follow OrderPlan's
    // member order.
    std::vector<OrderPlan> p = {
        {.type = 'V', .items = 1, .installments = 0, .person = true},
        {.type = 'V',
         .items = rng.between(3, 12),
         .installments = rng.between(1, 4),
         .notes = true,
         .services = services},
        {.type = 'V',
         .items = rng.between(2, 8),
         .installments = rng.between(2, 12),
         .observation = index % 2 == 0},
        {.type = index % 2 ? 'R' : 'B', .items = rng.between(1, 4)},
        {.type = 'V',
         .items = index % 4 == 0 ? rng.between(20, 40) : rng.between(4, 15),
         .installments = rng.between(0, 6),
         .freight = true,
         .services = services,
         .discountPercent = 2},
        {.type = 'V',
         .items = rng.between(2, 6),
         .installments = rng.between(1, 3),
         .shortage = index % 3 == 1},
        {.type = 'V',
         .items = rng.between(3, 10),
         .installments = rng.between(1, 3),
         .services = services,
         .issued = true},
        {.type = 'V',
         .items = rng.between(10, 30),
         .installments = rng.between(5, 12),
         .notes = true,
         .issued = true},
        {.type = kOtherTypes[index % 4], .items = rng.between(1, 4), .issued = true},
    };
    return p;
}

// planOrder picks one of these for a plan with notes.
constexpr std::string_view kOrderNotes[] = {
    "Mercadoria conferida e embalada pelo setor de expedição.",
    "Carregar na doca 2. Conferir os lacres antes da saída.",
    "Entrega programada para o período da manhã.",
    "Material frágil: manusear com cuidado e não empilhar.",
    "Pedido faturado conforme proposta comercial aprovada.",
    "Conferir 100% dos volumes & lacres no carregamento.",
    "Volumes identificados com o número da ordem de faturamento.",
};

// planOrder takes one to three consecutive entries, wrapping past the end of the table.
constexpr std::string_view kObservations[] = {
    "Entregar somente em horário comercial, das 8h às 17h.",
    "Descarga por conta do cliente.",
    "Cliente solicita que a nota fiscal acompanhe o boleto.",
    "Confirmar o endereço de entrega por telefone antes do embarque.",
    "Pedido com preço especial aprovado pela gerência comercial.",
    "Mercadoria deve seguir paletizada e filmada.",
    "Não aceitar devolução sem autorização do vendedor.",
    "Cliente não recebe mercadoria aos sábados.",
};

// Quantities x1000: 500 is 0.5 and 12500 is 12.5.
constexpr std::int64_t kFractions[] = {500, 1500, 2250, 3750, 12500, 7125, 850, 25500};

// A fractional product takes a kFractions quantity when fractions are allowed and either the plan
// prefers them or a 40 % draw hits. That draw happens only when it is needed. Other products are
// sized by price: from 500 reais, 1 to 4 units; from 50 reais, 1 to 20 units; cheaper ones, a
// pack-like count. All results are x1000.
std::int64_t quantityFor(const Product& p, bool allowFraction, bool preferFraction, Rng& rng) {
    if (p.fractional && allowFraction && (preferFraction || rng.chance(40))) return rng.pick(kFractions);
    if (p.price >= 500 * 10000) return rng.between(1, 4) * 1000;
    if (p.price >= 50 * 10000) return rng.between(1, 20) * 1000;
    static constexpr int kCheap[] = {5, 10, 12, 20, 24, 30, 40, 50, 60, 100};
    return rng.pick(kCheap) * 1000;
}

// The unit price of the order: the list price within 4 %, to the centavo (to the tenth of a centavo
// below R$ 10, as packaging is priced).
std::int64_t priceFor(const Product& p, Rng& rng) {
    // Moves the list price by up to ±40 per mille, truncating. For example, 26.90 (269000) with
    // +12 gives 269000*1012/1000 = 272228.
    const std::int64_t raw = p.price * (1000 + rng.between(-40, 40)) / 1000;
    // Rounds to a step of 100 (one centavo at x10000) from 10 reais, or 10 below that. 272228
    // becomes (272228+50)/100*100 = 272200, that is 27.22. The result is never below one step.
    const std::int64_t step = p.price >= 10 * 10000 ? 100 : 10;
    return std::max<std::int64_t>(step, (raw + step / 2) / step * step);
}

// The taxes of one line, from the establishment's state to the customer's.
void computeTaxes(OrderItemRecord& item, const Product& p, std::string_view fromUf, std::string_view toUf) {
    // Must run after the discount, freight, insurance and other expenses are set, since the ICMS
    // base adds them.
    const std::int64_t line = lineTotal(item.quantity, item.unitPrice);
    // Services carry only ISS, at 5 % of the line, and return before any IPI or ICMS field is set.
    if (p.service) {
        item.issRate = 500;
        item.issValue = percentOf(line, item.issRate);
        return;
    }
    const std::int64_t base = line - item.discount + item.freight + item.insurance + item.otherExpenses;
    item.ipiRate = p.ipiRate;
    // IPI is charged on the line minus its discount, without freight or other charges.
    item.ipiValue = percentOf(line - item.discount, item.ipiRate);
    item.icmsRate = icmsRate(fromUf, toUf);
    // Only CST 00, 10 and 20 set a base here, so any other CST leaves icmsBase as the record had
    // it.
    if (p.cst == "00" || p.cst == "10") item.icmsBase = base;
    // For example, a base of 30000 becomes 20000.
    if (p.cst == "20") item.icmsBase = base * 2 / 3; // a third off the base
    item.icmsValue = percentOf(item.icmsBase, item.icmsRate);
    if (p.cst == "10") { // the seller retains the ICMS of the buyer's resale (40 % added value)
        // For example, a base of 10000 with IPI 500 gives 14700. Within SP at 18 %, that is 2646
        // minus the 1800 already charged, so 846 is retained. A negative difference is clamped to
        // 0.
        item.icmsStBase = (base + item.ipiValue) * 140 / 100;
        item.icmsStValue =
            std::max<std::int64_t>(0, percentOf(item.icmsStBase, internalIcmsRate(toUf)) - item.icmsValue);
    }
}

// The amount the order invoices, as the nota fiscal will total it.
std::int64_t orderTotal(const std::vector<OrderItemRecord>& items) {
    // Each line adds its IPI, retained ICMS, freight, other expenses and insurance, and subtracts
    // its discount and icmsDiscount. Own ICMS and ISS are not added.
    std::int64_t total = 0;
    for (const OrderItemRecord& i : items)
        total += lineTotal(i.quantity, i.unitPrice) - i.discount + i.ipiValue + i.icmsStValue -
                 i.icmsDiscount + i.freight + i.otherExpenses + i.insurance;
    return total;
}

// Spreads `amount` over the product lines in proportion to their value (the last takes the rest).
template <class Field>
void spread(std::vector<OrderItemRecord>& items, const std::vector<const Product*>& products,
            std::int64_t amount, Field field) {
    // Service lines are left out of both the base and the shares.
    std::int64_t goods = 0;
    std::size_t last = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!products[i]->service) {
            goods += lineTotal(items[i].quantity, items[i].unitPrice);
            last = i;
        }
    // An order with only services, or with goods worth 0, gets none of the amount.
    if (goods == 0) return;
    std::int64_t given = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (products[i]->service) continue;
        // Shares are truncated, and the last good line takes the rest, so the shares sum exactly
        // to amount. For example, 100 spread over lines of 333 and 667 gives 100*333/1000 = 33,
        // then 100-33 = 67.
        const std::int64_t share =
            i == last ? amount - given : amount * lineTotal(items[i].quantity, items[i].unitPrice) / goods;
        items[i].*field = share;
        given += share;
    }
}

// For example, 3 gives "30/60/90 DIAS" and 6 gives "6 PARCELAS MENSAIS, A 1ª EM 30 DIAS".
std::string paymentTerms(int installments) {
    if (installments == 0) return "À VISTA";
    if (installments == 1) return "30 DIAS";
    if (installments <= 4) {
        std::string s;
        for (int i = 1; i <= installments; ++i)
            s += (i > 1 ? "/" : "") + std::to_string(30 * i);
        return s + " DIAS";
    }
    return std::to_string(installments) + " PARCELAS MENSAIS, A 1ª EM 30 DIAS";
}

struct EstablishmentContext {
    std::int64_t company = 0, establishment = 0;
    std::string uf;
    bool secondSeries = false;
    bool wholeOnly = false;
    // Points into fillDemoEmission's map, whose node stays in place while the establishment is
    // filled.
    const CompanyData* data = nullptr;
    // The catalogue's goods minus the scarce one, as pointers into data's products.
    std::vector<const Product*> regular; // goods any order may take
    std::vector<const Product*> services;
    // Kept out of regular, so only a shortage plan puts it into an order.
    const Product* scarce = nullptr; // the good only the shortage orders take
};

struct PlannedOrder {
    OrderPlan plan;
    BillingOrderRecord record;
    std::vector<SaleRecord> sales;
    LoadOrderRecord loadOrder;
    Date issuedOn{};
};

std::vector<const Product*> chooseProducts(const EstablishmentContext& e, const OrderPlan& plan, Rng& rng) {
    std::vector<const Product*> pool = e.regular;
    // A shuffle that swaps each position with a random later one, or with itself. Each swap
    // consumes one draw from the establishment's generator.
    for (std::size_t i = 0; i < pool.size(); ++i) // shuffle
        std::swap(pool[i], pool[i + rng.next() % (pool.size() - i)]);
    if (plan.fractional && !e.wholeOnly)
        std::stable_partition(pool.begin(), pool.end(), [](const Product* p) { return p->fractional; });
    pool.resize(std::min<std::size_t>(pool.size(), static_cast<std::size_t>(plan.items)));
    // The shortage plan replaces its last chosen good with the scarce one, so the item count stays
    // the same.
    if (plan.shortage) pool.back() = e.scarce;
    // Adds one service, and with a 50 % draw also the next one in the list. Neither counts toward
    // the plan's items.
    if (plan.services && !e.services.empty()) {
        const std::size_t first = rng.next() % e.services.size();
        pool.push_back(e.services[first]);
        if (e.services.size() > 1 && rng.chance(50))
            pool.push_back(e.services[(first + 1) % e.services.size()]);
    }
    return pool;
}

PlannedOrder planOrder(const EstablishmentContext& e, const OrderPlan& plan, const Date& generatedOn,
                       Rng& rng) {
    const CompanyData& d = *e.data;
    PlannedOrder o;
    o.plan = plan;
    BillingOrderRecord& r = o.record;

    std::vector<const CustomerRef*> candidates;
    for (const CustomerRef& c : d.customers)
        if (c.person == plan.person) candidates.push_back(&c);
    // Only customers of the plan's kind, person or company, are candidates.
    const CustomerRef& customer = *candidates[rng.next() % candidates.size()];

    const DemoNfType& type = nfType(plan.type);
    const bool sameState = customer.uf == e.uf;
    // The CFOP's first digit is 1 or 2 for an entry inside or outside the state, and 5 or 6 for an
    // exit. For example, a V sale to another state gives 6*1000+102 = 6102 for a reseller and 6101
    // for a manufacturer.
    const int direction = type.entryExit == "E" ? (sameState ? 1 : 2) : (sameState ? 5 : 6);
    const int cfop = direction * 1000 + (d.profile.manufacturer ? type.cfopManufacturer : type.cfop);

    r.company = e.company;
    r.establishment = e.establishment;
    r.customer = customer.id;
    r.nfType = std::string(1, plan.type);
    r.cfop = std::to_string(cfop);
    // Bonus (B) and demonstration (R) shipments go on series 2 only where the establishment has
    // one; every other case uses series 1.
    r.series = (plan.type == 'B' || plan.type == 'R') && e.secondSeries ? "2" : "1";
    r.generatedOn = formatIsoDate(generatedOn);
    // Only company 1361 gets an internal control number, on a 60 % draw; otherwise "0".
    r.internalControl =
        e.company == 1361 && rng.chance(60) ? std::to_string(rng.between(400000, 499999)) : "0";

    const std::vector<const Product*> products = chooseProducts(e, plan, rng);
    int line = 0;
    for (const Product* p : products) {
        OrderItemRecord item;
        item.productCode = p->code;
        ++line;
        // Positions are two digits: "01" to "09", then "10" onward.
        item.position = (line < 10 ? "0" : "") + std::to_string(line);
        item.cst = p->cst;
        item.cfop = r.cfop;
        // A service line uses 5933 inside the state or 6933 outside it. In a sale, a CST 10 good
        // gets x401 from a manufacturer or x403 otherwise, and a CST 60 good gets x405.
        if (p->service) {
            item.cfop = std::to_string(sameState ? 5933 : 6933);
        } else if (plan.type == 'V' && (p->cst == "10" || p->cst == "60")) {
            item.cfop = std::to_string(direction * 1000 +
                                       (p->cst == "10" ? (d.profile.manufacturer ? 401 : 403) : 405));
        }
        item.quantity = quantityFor(*p, !e.wholeOnly, plan.fractional, rng);
        // The scarce good asks for 6 to 20 units, more than the stock set for it later, which
        // creates the shortage.
        if (p == e.scarce) item.quantity = rng.between(6, 20) * 1000;
        item.unitPrice = priceFor(*p, rng);
        // A discountPercent of 5 becomes a rate of 500 on the line total. Services get no
        // discount.
        if (!p->service)
            item.discount = percentOf(lineTotal(item.quantity, item.unitPrice), plan.discountPercent * 100);
        r.items.push_back(item);
    }
    // Freight of 80 to 450 reais, in centavos, spread over the goods. A 30 % draw adds insurance
    // of 10 to 60 reais.
    if (plan.freight) {
        spread(r.items, products, rng.between(80, 450) * 100, &OrderItemRecord::freight);
        if (rng.chance(30)) spread(r.items, products, rng.between(10, 60) * 100, &OrderItemRecord::insurance);
    }
    if (rng.chance(10)) spread(r.items, products, rng.between(5, 40) * 100, &OrderItemRecord::otherExpenses);
    for (std::size_t i = 0; i < r.items.size(); ++i)
        computeTaxes(r.items[i], *products[i], e.uf, customer.uf);

    // A plan with notes always fills volumes and weights, and other orders do so on a 40 % draw.
    if (plan.notes || rng.chance(40)) {
        std::int64_t volumes = 0, net = 0;
        for (std::size_t i = 0; i < r.items.size(); ++i) {
            if (products[i]->service) continue;
            // Each line counts its quantity rounded up to whole units: 2500 gives 3 volumes.
            volumes += (r.items[i].quantity + 999) / 1000;
            // quantity x1000 times weight x1000, divided by 1000, is kilograms x1000. For example,
            // 2500 * 2900 / 1000 = 7250, which is 7.25 kg.
            net += r.items[i].quantity * products[i]->weight / 1000;
        }
        // Capped at 9999 volumes, then stored x1000. The gross weight is the net plus 6 %.
        r.volumes = std::min<std::int64_t>(volumes, 9999) * 1000;
        r.netWeight = net;
        r.grossWeight = net * 106 / 100;
    }
    if (plan.notes) r.notes = std::string(rng.pick(kOrderNotes));

    const std::int64_t total = orderTotal(r.items);
    const int n = plan.installments;
    for (int i = 1; i <= n; ++i) {
        // The first installment takes the remainder: 100001 over 3 gives 33335, 33333 and 33333.
        // The due dates fall 30, 60, 90… days after generation.
        const std::int64_t amount = total / n + (i == 1 ? total % n : 0);
        r.installments.push_back({i, formatIsoDate(addDays(generatedOn, 30 * i)), amount});
    }
    // Payment terms are written only for sales (V).
    r.paymentTerms = plan.type == 'V' ? paymentTerms(n) : "";

    // A 25 % draw splits the order into two sales. Observations go only on the first sale.
    const int sales = rng.chance(25) ? 2 : 1;
    for (int i = 0; i < sales; ++i) {
        SaleRecord s;
        s.company = e.company;
        s.establishment = e.establishment;
        s.customer = customer.id;
        // A company customer gets an order reference such as "PC 12345" or "OC-12345", and a
        // person customer an empty one.
        s.customerOrder = customer.person ? "" : (rng.chance(50) ? "PC " : "OC-") + rng.digits(5);
        s.seller = d.sellers[rng.next() % d.sellers.size()];
        if (plan.observation && i == 0) {
            const int lines = rng.between(1, 3);
            const std::size_t first = rng.next() % std::size(kObservations);
            for (int k = 0; k < lines; ++k)
                s.observations.emplace_back(
                    kObservations[(first + static_cast<std::size_t>(k)) % std::size(kObservations)]);
        }
        o.sales.push_back(std::move(s));
    }

    const CarrierRef& carrier = d.carriers[rng.next() % d.carriers.size()];
    // The plate is three letters, a hyphen and four digits.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string plate;
    for (int i = 0; i < 3; ++i)
        plate += kLetters[rng.next() % 26];
    // The last field is "1" whenever the plan charges freight, otherwise "1" on a 60 % draw and
    // "2" in the remaining cases.
    o.loadOrder = LoadOrderRecord{e.company,
                                  e.establishment,
                                  carrier.id,
                                  d.drivers[rng.next() % d.drivers.size()],
                                  plate + "-" + rng.digits(4),
                                  carrier.uf,
                                  plan.freight || rng.chance(60) ? "1" : "2"};
    return o;
}

// A nonzero code for the preferred login wins. Otherwise the first demo login listed for this
// company and establishment is used, and failing that the company's admin.
std::int64_t loginUser(std::int64_t company, std::int64_t establishment, std::string_view preferred) {
    if (const std::int64_t u = demoUserCode(company, preferred); u != 0) return u;
    for (const DemoLogin& l : demoLogins())
        if (l.company == company && l.establishment == establishment) return demoUserCode(company, l.login);
    return demoUserCode(company, "admin");
}

void fillEstablishment(Connection& c, const DemoEstablishment& etb, std::size_t index, const CompanyData& d,
                       const Date& today) {
    // Every value of the establishment comes from this generator, in the order of the statements
    // below, after the company's data has been made.
    Rng rng = establishmentRng(etb.company, etb.establishment);
    EstablishmentContext e;
    e.company = etb.company;
    e.establishment = etb.establishment;
    e.uf = std::string(etb.stateCode);
    // Company 100's establishments, and every establishment at an even position in the list, get a
    // second series.
    e.secondSeries = etb.company == 100 || index % 2 == 0;
    e.wholeOnly = wholeQuantitiesOnly(etb.company, etb.establishment);
    e.data = &d;
    // Splits the catalogue into goods and services. The pointers refer to d.products, which must
    // not be resized afterwards.
    for (const Product& p : d.products)
        (p.service ? e.services : e.regular).push_back(&p);
    // The last good in catalogue order becomes the scarce one. For construction this is the 4MM
    // mirror, since the services after it go to the services list.
    e.scarce = e.regular.back();
    e.regular.pop_back();

    // Series 1 gets a random value of 1200 to 8800 and series 2 a value of 10 to 400. Both are
    // drawn before any plan.
    insertNfSeries(c, e.company, e.establishment, "1", "Série 1 - Vendas e devoluções",
                   rng.between(1200, 8800));
    if (e.secondSeries)
        insertNfSeries(c, e.company, e.establishment, "2", "Série 2 - Remessas e bonificações",
                       rng.between(10, 400));
    const FormLines form = formOf(e.company, e.establishment);
    setNfForm(c, e.company, e.establishment, form.itemLines, form.serviceLines);

    const bool main = e.company == 100 && e.establishment == 100;
    // The main login gets the fixed list. Every other establishment gets nine plans varied by its
    // position and by whether its company has services.
    const std::vector<OrderPlan> plans =
        main ? mainEstablishmentPlans() : establishmentPlans(index, !e.services.empty(), rng);
    std::vector<PlannedOrder> orders;
    int issuedSoFar = 0;
    const int issuedCount = static_cast<int>(
        std::count_if(plans.begin(), plans.end(), [](const OrderPlan& p) { return p.issued; }));
    for (const OrderPlan& plan : plans) {
        // Open orders are generated 0 to 5 days before today.
        Date generated = addDays(today, -rng.between(0, 5));
        Date issuedOn{};
        if (plan.issued) { // oldest first, so that the numbers follow the dates
            // Notes are spaced two days apart, ending two days before today. With 9 issued plans,
            // the first is dated today−18 and the last today−2, so numbers taken in this order
            // follow the dates. Each such order is generated 0 to 2 days before its note.
            issuedOn = addDays(today, -2 * (issuedCount - issuedSoFar++));
            generated = addDays(issuedOn, -rng.between(0, 2));
        }
        orders.push_back(planOrder(e, plan, generated, rng));
        // Open orders keep a default issuedOn.
        orders.back().issuedOn = issuedOn;
    }

    // Stock: twice what the orders take, plus some; the scarce good less than its orders ask.
    std::map<std::string, std::int64_t> demand;
    // The smallest quantity any order asks of the scarce good.
    std::int64_t scarceAsked = 0;
    for (const PlannedOrder& o : orders)
        for (const OrderItemRecord& i : o.record.items) {
            if (i.productCode == e.scarce->code)
                scarceAsked = scarceAsked == 0 ? i.quantity : std::min(scarceAsked, i.quantity);
            else
                demand[i.productCode] += i.quantity;
        }
    // operator[] yields 0 for a good no order asked for, so that good gets only the random 20 to
    // 400 units.
    for (const Product* p : e.regular)
        setStock(c, e.company, e.establishment, p->code, 2 * demand[p->code] + rng.between(20, 400) * 1000);
    setStock(c, e.company, e.establishment, e.scarce->code,
             scarceAsked > 0 ? scarceAsked / 2000 * 1000 : rng.between(2, 30) * 1000);

    // The main establishment attributes its notes to its faturista login; the others go to
    // loginUser's fallbacks.
    const std::int64_t user = loginUser(e.company, e.establishment, main ? "faturista" : "");
    for (PlannedOrder& o : orders) {
        // The load order and the sales are inserted first, so the billing order record carries
        // their ids.
        o.record.loadOrder = insertLoadOrder(c, o.loadOrder);
        for (const SaleRecord& s : o.sales)
            o.record.sales.push_back(insertSale(c, s));
        const std::int64_t orderId = insertBillingOrder(c, o.record);
        if (!o.plan.issued) continue;

        // As SP_GERA_NF does it: next number of the series, the order copied, stock out, order invoiced.
        const std::int64_t number = *takeNextNfNumber(c, e.company, e.establishment, o.record.series);
        const std::string at = timestamp(o.issuedOn, rng);
        const std::int64_t nfId =
            insertNfFromOrder(c, NfIssue{orderId, number, formatIsoDate(o.issuedOn), user, at});
        // -1 takes the order's quantities out of stock. A cancellation puts them back with +1.
        moveStockForOrder(c, e.company, e.establishment, orderId, -1);
        setOrderStatus(c, orderId, OrderStatus::Invoiced, user, at);
        if (!o.plan.cancelled) continue;

        // As sp_can_nf with "S" does it: no new billing of the order's sales.
        const std::string cancelledAt = timestamp(addDays(o.issuedOn, 1), rng);
        const std::int64_t canceller = loginUser(e.company, e.establishment, main ? "cancelamento" : "");
        cancelNf(c, nfId, d.reasons[1], canceller, cancelledAt, 'S');
        moveStockForOrder(c, e.company, e.establishment, orderId, +1);
        setOrderStatus(c, orderId, OrderStatus::Cancelled, canceller, cancelledAt);
        blockOrderSales(c, orderId);
    }
}

} // namespace

void fillDemoEmission(DemoContext& ctx) {
    Connection& c = ctx.c;
    // Inserted once for all companies, before any order refers to a type.
    for (const DemoNfType& t : kNfTypes)
        insertNfType(c, std::string(1, t.code), t.description, t.entryExit, t.nature);

    // std::map keeps each CompanyData at a fixed address, which the establishment's context and
    // its product pointers rely on.
    std::map<std::int64_t, CompanyData> companies;
    const auto& establishments = demoEstablishments();
    for (std::size_t i = 0; i < establishments.size(); ++i) {
        const DemoEstablishment& e = establishments[i];
        auto it = companies.find(e.company);
        // A company's data is made when the first of its establishments in list order appears,
        // with that establishment's state as the home state.
        if (it == companies.end())
            it = companies.emplace(e.company, makeCompany(c, e.company, e.stateCode)).first;
        // i is the position in the whole establishment list, which drives the second series and
        // the plan variations.
        fillEstablishment(c, e, i, it->second, ctx.today);
    }
}

} // namespace zalt::backend
