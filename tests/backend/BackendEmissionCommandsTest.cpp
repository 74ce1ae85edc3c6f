// The emission commands over HTTP: reply shapes and fields, the transactions' effects, the refusals.

#include "BackendEmissionTestSupport.h"

#include "commands/EmissionCommands.h"
#include "commands/Guards.h"
#include "commands/Registry.h"
#include "session/Request.h"

#include <gmock/gmock.h>

#include <map>
#include <set>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace zalt::backend::test {
namespace {

// Drives the billing-order and NF emission commands end to end through HTTP requests built as key
// lists, then checks the XML replies with pugixml and the stored state through the store's read
// and write callbacks. Small helpers build a command's keys, index listed rows by order id and
// collect element or attribute names. Each test creates orders with makeOrder, usually generates
// an NF with generate, then compares reply status text against the expected strings. Tests that
// change state end by reading the store again, so a refused request is shown to leave orders Open
// and NFs Issued. listKeys builds the ready-list request for the client's establishment.
Keys listKeys(const TestClient& cl) {
    return {{"comando", "sel_ordem_fatu"}, {"ID_ETB_ZALT", cl.etb()}, {"ServerName", cl.serverName()}};
}

// Indexes the rows of a list reply by their ID_ORD_FAT attribute; a repeated id keeps the later
// row, and a row without the attribute lands under the empty key. The nodes are pugixml handles
// into the reply's document, so the map is usable only while r lives.
std::map<std::string, pugi::xml_node> listed(const HttpReply& r) {
    std::map<std::string, pugi::xml_node> out;
    for (pugi::xml_node row : rows(r))
        out[row.attribute("ID_ORD_FAT").value()] = row;
    return out;
}
// Deleted so that a call with a PassingReply fails to compile instead of being indexed; only
// HttpReply arguments reach the overload above.
std::map<std::string, pugi::xml_node> listed(PassingReply) = delete;

// Whether the list of orders holds `order`.
bool lists(const HttpReply& r, const std::string& order) {
    return listed(r).count(order) > 0;
}

// The children of PRINCIPAL, by element name.
std::vector<std::string> childNames(const HttpReply& r) {
    std::vector<std::string> out;
    for (pugi::xml_node n : element(r).children())
        out.emplace_back(n.name());
    return out;
}

// Fails the test once for each attribute of n whose name equals an earlier one after both are
// upper-cased, for example VL_ISS next to Vl_Iss; only names are compared, never values.
void expectNoCaseTwins(pugi::xml_node n) {
    std::set<std::string> seen;
    for (pugi::xml_attribute a : n.attributes()) {
        std::string upper = a.name();
        // The cast to unsigned char keeps std::toupper defined for bytes above 127, such as those
        // of accented UTF-8 characters, which are negative where char is signed.
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // insert reports false for a name already in the set, which is the case-only twin.
        EXPECT_TRUE(seen.insert(upper).second) << "two attributes named " << upper << " in " << n.name();
    }
}

// Fixture for every TEST_F here; it adds nothing to BackendEmissionTest, whose makeOrder,
// generate, get, store and seed_ the tests use.
class BackendEmissionCommandsTest : public BackendEmissionTest {};

// ---- sel_ordem_fatu -----------------------------------------------------------------------------

TEST_F(BackendEmissionCommandsTest, ReadyListShowsOpenOrdersOfTheEstablishmentWithEveryField) {
    // Four orders cover the list's filter: an open order, an open order with no load order, an
    // order already invoiced, and one seeded in establishment 6001 instead of the client's own.
    const auto open = makeOrder();
    const auto withoutLoad = makeOrder({.withLoadOrder = false});
    const auto invoiced = makeOrder();
    // Generation must succeed here, or the invoiced order would still be open and the exclusion
    // check below would fail for the wrong reason.
    ASSERT_EQ(generate(invoiced).status, "OK");
    const auto other = store().write([](Connection& c) {
        const EmissionSeed s = seedEmission(c, 100, 6001);
        return test::makeOrder(c, s);
    });

    auto r = get(listKeys(client()));
    ASSERT_TRUE(r->parsed);
    auto byId = listed(*r);
    // ASSERT on the open order because the checks below index byId by it, and std::map operator[]
    // on a missing id would insert an empty node.
    ASSERT_TRUE(byId.count(std::to_string(open)));
    EXPECT_TRUE(byId.count(std::to_string(withoutLoad)));
    // Invoiced orders and orders of another establishment are left out, while a missing load order
    // does not hide an open order.
    EXPECT_FALSE(byId.count(std::to_string(invoiced)));
    EXPECT_FALSE(byId.count(std::to_string(other)));

    pugi::xml_node row = byId[std::to_string(open)];
    // ElementsAre checks names and their order, so an added, dropped or moved attribute fails
    // here.
    EXPECT_THAT(attributeNames(row),
                ElementsAre("ID_ORD_FAT", "NM_PES_CPL", "NM_RDU", "DC_TIP_NF", "DT_GER_OFT", "ID_ORD_CRG",
                            "TRANSPORTADORA", "NM_PES_MOT", "DC_OBS", "QT_ESP", "PESO_BRU", "PESO_LIQ"));
    EXPECT_STREQ(row.attribute("NM_PES_CPL").value(), "Comércio de Ferragens São João Ltda");
    EXPECT_STREQ(row.attribute("DC_TIP_NF").value(), "Venda de teste");
    EXPECT_STREQ(row.attribute("DT_GER_OFT").value(), "20/12/2009");
    EXPECT_EQ(row.attribute("ID_ORD_CRG").value(), std::to_string(seed_.loadOrder));
    EXPECT_STREQ(row.attribute("TRANSPORTADORA").value(), "Transportes Rápido Paulista Ltda");
    EXPECT_STREQ(row.attribute("NM_PES_MOT").value(), "José Carlos da Silva");
    EXPECT_STREQ(row.attribute("DC_OBS").value(), "Entregar no período da manhã");
    // Quantity and weights are written with a dot and exactly three decimals.
    EXPECT_STREQ(row.attribute("QT_ESP").value(), "3.000");
    EXPECT_STREQ(row.attribute("PESO_BRU").value(), "12.500");
    EXPECT_STREQ(row.attribute("PESO_LIQ").value(), "11.750");
    EXPECT_FALSE(byId[std::to_string(withoutLoad)].attribute("ID_ORD_CRG")); // null: left out
}

// ---- sel_impr_ordem_fatu ------------------------------------------------------------------------

TEST_F(BackendEmissionCommandsTest, OrderPrintDocumentHasHeaderItemsAndInstallments) {
    // Two items and three installments must give one CABECALHO, then two ITEM, then three PARCELA
    // children, in that order.
    const auto order = makeOrder({.items = 2, .installments = 3});
    auto r = get({{"comando", "sel_impr_ordem_fatu"},
                  {"ID_ETB_ZALT", etb()},
                  {"ID_ORD_FAT", std::to_string(order)},
                  {"ServerName", serverName()}});
    ASSERT_EQ(statusOf(*r), "OK");
    EXPECT_STREQ(element(*r).name(), "PRINCIPAL");
    EXPECT_THAT(childNames(*r), ElementsAre("CABECALHO", "ITEM", "ITEM", "PARCELA", "PARCELA", "PARCELA"));
    pugi::xml_node h = element(*r).child("CABECALHO");
    EXPECT_THAT(attributeNames(h), ElementsAre("RAZAO", "DT_EMS_NF", "VENDEDOR", "NR_CTRL_INT"));
    EXPECT_STREQ(h.attribute("DT_EMS_NF").value(), "20/12/2009");
    EXPECT_STREQ(h.attribute("VENDEDOR").value(), "Maria Aparecida Souza");
    EXPECT_STREQ(h.attribute("NR_CTRL_INT").value(), "4711");
    pugi::xml_node item = element(*r).child("ITEM");
    EXPECT_THAT(attributeNames(item),
                ElementsAre("QTDE", "UNITARIO", "CD_PRO", "DESCRICAO", "VL_DSC", "VL_IPI", "VL_ICMS_RTD",
                            "VL_DSC_ICMS", "VL_FRT", "VL_DSP_ACS", "VL_SEG"));
    // Item numbers keep their own precision: the quantity has no trailing zeros and the unit price
    // keeps four decimals, unlike the three-decimal weights of the list.
    EXPECT_STREQ(item.attribute("QTDE").value(), "2.5");
    EXPECT_STREQ(item.attribute("UNITARIO").value(), "12.3456");
    EXPECT_STREQ(item.attribute("CD_PRO").value(), "TP01");
    EXPECT_STREQ(item.attribute("VL_IPI").value(), "23.15");
    // child returns the first PARCELA, so only the first installment's due date and value are
    // checked.
    pugi::xml_node p = element(*r).child("PARCELA");
    EXPECT_STREQ(p.attribute("DT_PRL").value(), "25/01/2010");
    EXPECT_STREQ(p.attribute("VL_PRL").value(), "100.01");
}

// ---- Observations -------------------------------------------------------------------------------

TEST_F(BackendEmissionCommandsTest, ObservationRepliesAlwaysCarryTheFirstChild) {
    // One order has two observations on its sale and the other has no sale at all, so the reply
    // for a missing sale can be checked too.
    const auto withObs =
        makeOrder({.observations = {"Cliente pede nota com pedido", "Não aceitar devolução"}});
    const auto without = makeOrder({.withSale = false});
    // Sends an observation command with the mixed-case key spelling that everyCommand also uses
    // for these two commands.
    auto obs = [&](const char* cmd, std::int64_t order) {
        return get({{"comando", cmd},
                    {"Id_Etb_Zalt", etb()},
                    {"Id_Ord_Fat", std::to_string(order)},
                    {"ServerName", serverName()}});
    };
    auto r = obs("Seleciona_Obs_Vnd_X_Ord", withObs);
    ASSERT_EQ(statusOf(*r), "OK");
    // Several observations come back in one OBSERVACAO attribute, joined by a newline.
    EXPECT_STREQ(element(*r).first_child().attribute("OBSERVACAO").value(),
                 "Cliente pede nota com pedido\nNão aceitar devolução");
    r = obs("Seleciona_Obs_Vnd_X_Ord", without);
    ASSERT_EQ(statusOf(*r), "OK");
    // Presence is asserted first because pugixml reads an absent attribute as an empty value, so
    // the EXPECT below alone could not tell the two apart.
    ASSERT_TRUE(element(*r).first_child().attribute("OBSERVACAO"));
    EXPECT_STREQ(element(*r).first_child().attribute("OBSERVACAO").value(), "");

    // Stock: nothing short, then a product short.
    r = obs("Seleciona_Obs_Ord_X_Est", withObs);
    ASSERT_EQ(statusOf(*r), "OK");
    // With enough stock the command still answers OK with an empty observation rather than an
    // error.
    EXPECT_STREQ(element(*r).first_child().attribute("OBSERVACAO").value(), "");
    // Stock is held in thousandths: 1500 is 1,5 units of TP02 against the 2,5 the order needs, so
    // TP02 becomes short and the observation names it with both amounts in comma form.
    store().write([&](Connection& c) { setStock(c, 100, 100, "TP02", 1500); });
    r = obs("Seleciona_Obs_Ord_X_Est", withObs);
    EXPECT_STREQ(element(*r).first_child().attribute("OBSERVACAO").value(),
                 "Produto TP02 - Parafuso sextavado 2 mm: necessário 2,5, em estoque 1,5");
    // And generation refuses the order while the stock is short, changing nothing.
    auto g = generate(withObs);
    // The refusal comes back as the status text itself, and the read below shows the order is
    // still Open after the refused generation.
    EXPECT_EQ(g.status, kStockShortageText);
    EXPECT_EQ(store().read([&](Connection& c) { return findOrder(c, 100, 100, withObs)->status; }),
              OrderStatus::Open);
}

// ---- MANUTENCAO_OFT -----------------------------------------------------------------------------

Keys maintenanceKeys(const TestClient& cl, const std::string& order, const std::string& notes,
                     const std::string& qt = "1.234,500", const std::string& gross = "10,5",
                     const std::string& net = "9") {
    // Defaults are valid Brazilian-form numbers: 1.234,500 for QT_ESP, then 10,5 and 9 for the
    // weights, which the list later shows as 1234.500, 10.500 and 9.000. The command key is
    // spelled COMANDO here, not the lower-case comando of other requests.
    return {{"COMANDO", "MANUTENCAO_OFT"},
            {"ID_ETB_ZALT", cl.etb()},
            {"ID_ORD_FAT", order},
            {"ServerName", cl.serverName()},
            {"DC_OBS", notes},
            {"QT_ESP", qt},
            {"PESO_BRU", gross},
            {"PESO_LIQ", net}};
}

// Reads an order's notes by scanning the open orders under the keys 100, 100; the sentinel <not
// listed> survives when the order is not among them, so it never equals a typed note.
std::string storedNotes(Store& store, std::int64_t order) {
    std::string notes = "<not listed>";
    store.read([&](Connection& c) {
        forEachOpenOrder(c, 100, 100, [&](const OpenOrderView& o) {
            if (o.id == order) notes = std::string(o.notes);
        });
    });
    return notes;
}

TEST_F(BackendEmissionCommandsTest, MaintenanceStoresTheNoteExactlyAsTyped) {
    const auto order = makeOrder();
    // The notes mix characters with meaning in URLs, in SQL and in XML, a literal percent
    // sequence, a newline and an empty note; each must come back byte for byte.
    const std::vector<std::string> notes = {
        "50% & x = y + z # ação",
        "Linha 1\nLinha 2 com || e | e %25 literal",
        "O'Brien \"aspas\"; DROP TABLE billing_orders; --",
        "",
    };
    // Each pass overwrites the previous note, and the last pass stores the empty note, so an empty
    // DC_OBS is stored and listed as empty rather than refused.
    for (const std::string& note : notes) {
        auto r = get(maintenanceKeys(client(), std::to_string(order), note));
        ASSERT_EQ(statusOf(*r), "OK") << note;
        EXPECT_EQ(storedNotes(store(), order), note);
        auto list = get(listKeys(client()));
        // The list is checked as well as the store, so the note must also survive being written as
        // an XML attribute.
        EXPECT_EQ(listed(*list)[std::to_string(order)].attribute("DC_OBS").value(), note);
    }
    // Every pass sent the default quantity and weights, so the final row shows them reformatted,
    // for example 1.234,500 as 1234.500.
    auto list = get(listKeys(client()));
    auto row = listed(*list)[std::to_string(order)];
    EXPECT_STREQ(row.attribute("QT_ESP").value(), "1234.500");
    EXPECT_STREQ(row.attribute("PESO_BRU").value(), "10.500");
    EXPECT_STREQ(row.attribute("PESO_LIQ").value(), "9.000");
}

// U+FFFF is valid UTF-8 but not an XML character (a conforming parser refuses the whole document):
// the note is stored as received and the list carries U+FFFD in its place.
TEST_F(BackendEmissionCommandsTest, ANoteCharacterXmlCannotCarryIsListedAsAReplacement) {
    const auto order = makeOrder();
    const std::string note = "antes\xEF\xBF\xBF"
                             "depois";
    // The stored bytes must equal the sent bytes, so any replacement happens only when the list is
    // written.
    ASSERT_EQ(statusOf(*get(maintenanceKeys(client(), std::to_string(order), note))), "OK");
    EXPECT_EQ(storedNotes(store(), order), note);

    auto list = get(listKeys(client()));
    // parsed being true shows the list is still a well-formed document with this note inside; the
    // raw body is printed on failure.
    ASSERT_TRUE(list->parsed) << list->body;
    EXPECT_EQ(listed(*list)[std::to_string(order)].attribute("DC_OBS").value(),
              std::string("antes\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                          "depois"));
}

TEST_F(BackendEmissionCommandsTest, MaintenanceRefusesQuantitiesNotInTheShownForm) {
    const auto order = std::to_string(makeOrder());
    // Each value breaks the form differently: a dot read as a decimal point, four decimals, a
    // two-digit group after a dot, a sign, an exponent, more than the largest accepted value, a
    // space separator, letters, and no digit before the comma.
    for (const char* bad :
         {"", "1.5", "1,2345", "12.34,5", "-1", "1e3", "10.000.000,000", "1 234", "abc", ",5"}) {
        auto r = get(maintenanceKeys(client(), order, "x", bad));
        // The refusal names the key QT_ESP as it was sent.
        EXPECT_EQ(statusOf(*r), invalidValueText("QT_ESP")) << bad;
    }
    // The note x sent with every bad quantity was never stored, so a bad quantity refuses the
    // whole maintenance before any write.
    EXPECT_EQ(storedNotes(store(), std::stoll(order)), "Entregar no período da manhã");
}

TEST(BackendEmissionQuantity, ParsesTheBrazilianForm) {
    // parseBrQuantity yields the amount in thousandths: 1.234,500 gives 1234500, 0,5 gives 500 and
    // 12 gives 12000; a result that tests false means refusal.
    EXPECT_EQ(parseBrQuantity("1.234,500"), 1234500);
    // 9.999.999,999 is the largest value accepted; 10.000.000 below is refused even without
    // decimals.
    EXPECT_EQ(parseBrQuantity("9.999.999,999"), 9999999999);
    EXPECT_EQ(parseBrQuantity("0,5"), 500);
    EXPECT_EQ(parseBrQuantity("12"), 12000);
    // Dot grouping is optional: 1234,5 without dots gives the same 1234500 as 1.234,500.
    EXPECT_EQ(parseBrQuantity("1234,5"), 1234500);
    // Once dots are used, each group after the first needs exactly three digits and the first at
    // most three, so 1.23,5 and 1234.567,0 fail; a comma needs at least one digit after it.
    EXPECT_FALSE(parseBrQuantity("1.23,5"));
    EXPECT_FALSE(parseBrQuantity("1234.567,0"));
    EXPECT_FALSE(parseBrQuantity("10.000.000"));
    EXPECT_FALSE(parseBrQuantity("1,"));
}

// ---- SP_GERA_NF and sel_gera_nf -----------------------------------------------------------------

TEST_F(BackendEmissionCommandsTest, GenerationNumbersPerSeriesAndInvoicesTheOrder) {
    // Two orders in series T2 and one in T1 show that numbering is kept apart per series.
    const auto a = makeOrder({.series = "T2"});
    const auto b = makeOrder({.series = "T2"});
    const auto c1 = makeOrder({.series = "T1"});
    auto r = get(geraNfKeys(client(), std::to_string(a)));
    ASSERT_EQ(statusOf(*r), "OK");
    // The generation reply has exactly an NF child followed by a SERIE child.
    EXPECT_THAT(childNames(*r), ElementsAre("NF", "SERIE"));
    // The first T2 NF is 100 and the next 101, while T1 starts at 1, so each series continues from
    // its own counter in the seeded store.
    EXPECT_EQ(generated(*r).number, "100");
    EXPECT_EQ(generated(*r).series, "T2");
    EXPECT_EQ(generate(b).number, "101");
    EXPECT_EQ(generate(c1).number, "1");

    // Stock starts at 1'000'000'000 thousandths per product; a, b and c1 each take 2500, leaving
    // 999'992'500, which c1's stock needs must show.
    store().read([&](Connection& c) {
        EXPECT_EQ(findOrder(c, 100, 100, a)->status, OrderStatus::Invoiced);
        // liveNfOfOrder finds the order's NF here; after a cancellation, as the rebilling test
        // shows, it finds nothing.
        const auto nf = liveNfOfOrder(c, a);
        ASSERT_TRUE(nf);
        EXPECT_EQ(nf->number, 100);
        // Stock taken out: 3 items of 2.5 each, one per product.
        for (const StockNeed& n : orderStockNeeds(c, 100, 100, c1))
            EXPECT_EQ(n.available, 1'000'000'000 - 2500 * 3) << n.productCode; // a, b and c1 take 2.5 each
    });
    // An invoiced order no longer appears on the ready list.
    EXPECT_FALSE(lists(*get(listKeys(client())), std::to_string(a)));
}

TEST_F(BackendEmissionCommandsTest, NfDocumentCarriesEveryFieldTheLayoutsRead) {
    // Three product items, two installments and one service item; the service is the fourth ITEM.
    const auto order = makeOrder({.items = 3, .installments = 2, .withService = true});
    const Generated g = generate(order);
    ASSERT_EQ(g.status, "OK");
    auto r = get(selGeraNfKeys(client(), g.number, g.series));
    ASSERT_EQ(statusOf(*r), "OK");
    EXPECT_STREQ(element(*r).name(), "PRINCIPAL");
    EXPECT_THAT(childNames(*r),
                ElementsAre("CABECALHO", "TOTAIS", "PARAMETROS", "ITEM", "ITEM", "ITEM", "ITEM"));
    // Case-only twins are checked in every child alike: header, totals, parameters and items.
    for (pugi::xml_node n : element(*r).children())
        expectNoCaseTwins(n);

    pugi::xml_node h = element(*r).child("CABECALHO");
    const std::vector<std::string> headerFields = {"Ent_Sai",
                                                   "NatOper",
                                                   "CFOP",
                                                   "RAZAO",
                                                   "IC_TIP_PES",
                                                   "CGC_CPF",
                                                   "DT_EMS_NF",
                                                   "ENDERECO",
                                                   "COMPLEMENTO",
                                                   "BAIRRO",
                                                   "CEP",
                                                   "MUNICIPIO",
                                                   "FONEFAX",
                                                   "UF",
                                                   "INSC_EST",
                                                   "QTDE_PARC",
                                                   "NR_DOC1",
                                                   "DT_VNC_DOC1",
                                                   "VL_PRN_DOC1",
                                                   "NR_DOC2",
                                                   "DT_VNC_DOC2",
                                                   "VL_PRN_DOC2",
                                                   "DC_CND_PAG",
                                                   "ENDERECO_COB",
                                                   "COMPLEMENTO_COB",
                                                   "BAIRRO_COB",
                                                   "CEP_COB",
                                                   "MUNICIPIO_COB",
                                                   "UF_COB",
                                                   "ENDERECO_ETG",
                                                   "COMPLEMENTO_ETG",
                                                   "BAIRRO_ETG",
                                                   "CEP_ETG",
                                                   "MUNICIPIO_ETG",
                                                   "UF_ETG",
                                                   "DC_TRP",
                                                   "IC_RESP_FRT",
                                                   "CD_PLC_VEI_TRP",
                                                   "UF_PLACA_TRP",
                                                   "NR_CGC_CPL_TRP",
                                                   "DC_LG_TRP",
                                                   "NM_MUN_TRP",
                                                   "SG_UF_TRP",
                                                   "CD_ICR_EST_TRP",
                                                   "QT_ESP",
                                                   "PESO_BRU",
                                                   "PESO_LIQ",
                                                   "ID_VND_DIR",
                                                   "NR_PED_CLI",
                                                   "VENDEDOR",
                                                   "DC_OBS",
                                                   "ID_EMP_ZALT"};
    // ElementsAreArray compares the full ordered list, so any header attribute not named here
    // fails the test.
    EXPECT_THAT(attributeNames(h), ElementsAreArray(headerFields));
    // Only a subset is checked by value; NR_DOC1 shows an installment document number is the NF
    // number followed by /1.
    const std::map<std::string, std::string> headerValues = {{"Ent_Sai", "S"},
                                                             {"NatOper", "VENDA DE MERCADORIA"},
                                                             {"CFOP", "5102"},
                                                             {"IC_TIP_PES", "J"},
                                                             {"CGC_CPF", "11222333000181"},
                                                             {"DT_EMS_NF", "25/12/2009"},
                                                             {"CEP", "01310100"},
                                                             {"UF", "SP"},
                                                             {"QTDE_PARC", "2"},
                                                             {"NR_DOC1", g.number + "/1"},
                                                             {"DT_VNC_DOC2", "25/02/2010"},
                                                             {"VL_PRN_DOC2", "100.02"},
                                                             {"DC_CND_PAG", "30/60 dias"},
                                                             {"ENDERECO_COB", "Av. Paulista, 900"},
                                                             {"CEP_ETG", "05275000"},
                                                             {"DC_TRP", "Transportes Rápido Paulista Ltda"},
                                                             {"IC_RESP_FRT", "1"},
                                                             {"CD_PLC_VEI_TRP", "ABC-1234"},
                                                             {"NR_CGC_CPL_TRP", "04252011000110"},
                                                             {"QT_ESP", "3.000"},
                                                             {"PESO_BRU", "12.500"},
                                                             {"NR_PED_CLI", "PC-889"},
                                                             {"VENDEDOR", "Maria Aparecida Souza"},
                                                             {"ID_EMP_ZALT", "100"}};
    for (const auto& [name, value] : headerValues)
        EXPECT_EQ(h.attribute(name.c_str()).value(), value) << name;
    // The direct seller id only has to be present and non-empty, not any given value.
    EXPECT_FALSE(std::string(h.attribute("ID_VND_DIR").value()).empty());

    // Totals: 3 products of 2.5 x 12.3456 = 30.864 -> 30.86 each; the service 2 x 50.
    pugi::xml_node t = element(*r).child("TOTAIS");
    // VALOR_TOTAL 192.58 is 3 x 30.86 plus the 100.00 service; VALOR_ICMS 162.00 is 18% of the
    // 900.00 base; VALOR_ICMS_RTD 5.40 is 18% of 30.00; VL_IMPOSTO_CREDITAR 189.58 equals
    // VALOR_TOTAL less the 3.00 discount.
    const std::map<std::string, std::string> totals = {
        {"VALOR_BASE_ICMS", "900.00"}, {"VALOR_ICMS", "162.00"},   {"VALOR_BAS_ICMS_RTD", "30.00"},
        {"VALOR_ICMS_RTD", "5.40"},    {"VALOR_TOTAL", "192.58"},  {"VALOR_TOTAL_DESC", "3.00"},
        {"VALOR_FRETE", "6.00"},       {"VALOR_SEGURO", "1.20"},   {"VALOR_DES_ASC", "0.90"},
        {"VALOR_TOT_IPI", "69.45"},    {"VALOR_TOT_NF", "271.03"}, {"VL_IMPOSTO_CREDITAR", "189.58"}};
    // The size check plus the twelve value checks mean TOTAIS carries exactly these attributes and
    // no others.
    EXPECT_EQ(attributeNames(t).size(), totals.size());
    for (const auto& [name, value] : totals)
        EXPECT_EQ(t.attribute(name.c_str()).value(), value) << name;

    pugi::xml_node p = element(*r).child("PARAMETROS");
    EXPECT_STREQ(p.attribute("QT_MAX_IT").value(), "30");
    EXPECT_STREQ(p.attribute("QT_MAX_IT_NF_SRV").value(), "5");

    // child returns the first ITEM, product TP01, so the layout check applies to it only.
    pugi::xml_node item = element(*r).child("ITEM");
    EXPECT_THAT(attributeNames(item),
                ElementsAre("IC_TP_CAD", "CD_PRO", "DESCRICAO", "POS_NF", "CL_FISCAL", "CFOP_ITEM",
                            "GF_AGRUP", "ID_CLA_FIS", "IC_ORI_PRO", "SIT_TRI", "UNIDADE", "QTDE", "VALOR_UN",
                            "VL_DSC", "ICMS", "IPI", "AQ_IPI", "VL_IPI", "PESO", "AQ_ISS", "VL_ISS",
                            "VL_LIQ_IT", "DC_TXT_LEG_NF"));
    // PESO keeps three decimals while IPI and AQ_IPI give the rate as 7.5, with no trailing zeros.
    const std::map<std::string, std::string> itemValues = {
        {"IC_TP_CAD", "P"}, {"CD_PRO", "TP01"}, {"GF_AGRUP", "2"}, {"QTDE", "2.5"},   {"VALOR_UN", "12.3456"},
        {"ICMS", "18"},     {"IPI", "7.5"},     {"AQ_IPI", "7.5"}, {"PESO", "0.125"}, {"VL_LIQ_IT", "29.86"}};
    for (const auto& [name, value] : itemValues)
        EXPECT_EQ(item.attribute(name.c_str()).value(), value) << name;
    // The service item is written after the products, so last_child finds it; its 5.00 ISS is 5%
    // of its 100.00 net value.
    pugi::xml_node service = element(*r).last_child();
    EXPECT_STREQ(service.attribute("IC_TP_CAD").value(), "S");
    EXPECT_STREQ(service.attribute("AQ_ISS").value(), "5");
    EXPECT_STREQ(service.attribute("VL_ISS").value(), "5.00");
    EXPECT_STREQ(service.attribute("VL_LIQ_IT").value(), "100.00");

    // The NF is a copy: a later change to the order's notes does not change it.
    store().write([&](Connection& c) { updateOrderDetails(c, order, "mudou", 0, 0, 0); });
    auto again = get(selGeraNfKeys(client(), "000" + g.number, g.series)); // leading zeros as typed
    EXPECT_STREQ(element(*again).child("CABECALHO").attribute("DC_OBS").value(),
                 "Entregar no período da manhã");
}

TEST_F(BackendEmissionCommandsTest, RepeatedRequestsAreRefusedAndChangeNothing) {
    // Series T2 makes this order's NF number 100, the one cancelled below.
    const auto order = makeOrder({.series = "T2"});
    ASSERT_EQ(generate(order).status, "OK");
    // A second generation of an invoiced order is refused with a text naming the order.
    EXPECT_EQ(generate(order).status, orderInvoicedText(order));
    // canOft sends the order's own load order, so a refusal comes from the order's state, not from
    // a mismatch.
    auto canOft = [&](std::int64_t o) {
        return statusOf(*get({{"comando", "sp_can_oft"},
                              {"id_etb_zalt", etb()},
                              {"id_ord_fat", std::to_string(o)},
                              {"id_ord_crg", std::to_string(seed_.loadOrder)},
                              {"ServerName", serverName()}}));
    };
    EXPECT_EQ(canOft(order), orderInvoicedText(order));

    const std::string reason = std::to_string(seed_.reason);
    // The first cancellation succeeds; a repeat with kind S or C is refused as already cancelled,
    // so neither kind acts twice.
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), "100", "T2", reason, "S"))), "OK");
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), "100", "T2", reason, "S"))), nfCancelledText(100, "T2"));
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), "100", "T2", reason, "C"))), nfCancelledText(100, "T2"));

    // A fresh open order can be cancelled once; after that a second cancel and a generation both
    // name it cancelled, and the list drops it.
    const auto open = makeOrder();
    EXPECT_EQ(canOft(open), "OK");
    EXPECT_EQ(canOft(open), orderCancelledText(open));
    EXPECT_EQ(generate(open).status, orderCancelledText(open));
    EXPECT_FALSE(lists(*get(listKeys(client())), std::to_string(open)));
    // A load order that is not the order's own.
    const auto other = makeOrder();
    // seed_.loadOrder + 1000 is any id other than the order's load order; the refusal has its own
    // fixed text.
    EXPECT_EQ(statusOf(*get({{"comando", "sp_can_oft"},
                             {"id_etb_zalt", etb()},
                             {"id_ord_fat", std::to_string(other)},
                             {"id_ord_crg", std::to_string(seed_.loadOrder + 1000)},
                             {"ServerName", serverName()}})),
              kLoadOrderMismatchText);
}

// ---- SEL_SERIE_NF, SEL_MOT_CAN, SEL_NF, sp_can_nf -----------------------------------------------

TEST_F(BackendEmissionCommandsTest, SeriesReasonsAndNfSearch) {
    // The series list needs no establishment key, only ServerName; rows are collected by code so
    // other seeded series do not matter.
    auto series = get({{"comando", "SEL_SERIE_NF"}, {"ServerName", serverName()}});
    std::map<std::string, std::string> codes;
    for (pugi::xml_node row : rows(*series)) {
        EXPECT_THAT(attributeNames(row), ElementsAre("DC_SER_NF", "CD_SER_NF"));
        codes[row.attribute("CD_SER_NF").value()] = row.attribute("DC_SER_NF").value();
    }
    EXPECT_EQ(codes["T1"], "Série de teste um");
    EXPECT_EQ(codes["T2"], "Série de teste dois");

    // Reasons are keyed by id and looked up with the decimal text of seed_.reason.
    auto reasons = get({{"comando", "SEL_MOT_CAN"}, {"ID_ETB_ZALT", etb()}, {"ServerName", serverName()}});
    std::map<std::string, std::string> byId;
    for (pugi::xml_node row : rows(*reasons)) {
        EXPECT_THAT(attributeNames(row), ElementsAre("DC_MOT_CAN", "ID_MOT_CAN"));
        byId[row.attribute("ID_MOT_CAN").value()] = row.attribute("DC_MOT_CAN").value();
    }
    EXPECT_EQ(byId[std::to_string(seed_.reason)], "Erro de digitação");

    const auto order = makeOrder();
    const Generated g = generate(order);
    // Searches NFs by number and series within the client's establishment.
    auto selNf = [&](const std::string& number, const std::string& s) {
        return get({{"comando", "SEL_NF"},
                    {"ID_ETB_ZALT", etb()},
                    {"ID_NF_TORVO", number},
                    {"CD_SER_NF", s},
                    {"ServerName", serverName()}});
    };
    // The order was generated in series T1, so exactly one row matches; the same number in T2 and
    // an unused number find none.
    auto found = selNf(g.number, "T1");
    ASSERT_EQ(rows(*found).size(), 1u);
    pugi::xml_node row = rows(*found)[0];
    EXPECT_THAT(attributeNames(row), ElementsAre("DC_TIP_NF", "IC_TIP_NF", "DT_EMS_NF", "NM_PES_CPL"));
    EXPECT_STREQ(row.attribute("IC_TIP_NF").value(), "ZV");
    EXPECT_STREQ(row.attribute("DT_EMS_NF").value(), "25/12/2009");
    EXPECT_EQ(rowCount(*selNf(g.number, "T2")), 0u);
    EXPECT_EQ(rowCount(*selNf("999", "T1")), 0u);
}

TEST_F(BackendEmissionCommandsTest, CancellingWithRebillingReopensTheOrder) {
    const auto order = makeOrder();
    const Generated first = generate(order);
    ASSERT_EQ(first.status, "OK");
    // IC_TIP_NF of the request is not used: the stored type counts.
    ASSERT_EQ(statusOf(*get(canNfKeys(client(), first.number, "T1", std::to_string(seed_.reason), "C", "D"))),
              "OK");
    EXPECT_EQ(rowCount(*get({{"comando", "SEL_NF"},
                             {"ID_ETB_ZALT", etb()},
                             {"ID_NF_TORVO", first.number},
                             {"CD_SER_NF", "T1"},
                             {"ServerName", serverName()}})),
              0u);
    // nfCancelledText(1, ...) relies on first.number being 1, the first number of T1 in this
    // store.
    EXPECT_EQ(statusOf(*get(selGeraNfKeys(client(), first.number, "T1"))), nfCancelledText(1, "T1"));
    EXPECT_TRUE(lists(*get(listKeys(client())), std::to_string(order)));
    // Kind C reopens the order, detaches the NF from it, keeps the NF's stored type code and puts
    // each product's stock back to the full 1'000'000'000.
    store().read([&](Connection& c) {
        EXPECT_EQ(findOrder(c, 100, 100, order)->status, OrderStatus::Open);
        EXPECT_FALSE(liveNfOfOrder(c, order));
        EXPECT_EQ(findNf(c, 100, 100, "T1", 1)->typeCode, "ZV");
        for (const StockNeed& n : orderStockNeeds(c, 100, 100, order))
            EXPECT_EQ(n.available, 1'000'000'000);
    });
    // Regenerating gets number 2: the cancelled number 1 is not reused.
    const Generated second = generate(order);
    ASSERT_EQ(second.status, "OK");
    EXPECT_EQ(second.number, "2");
}

TEST_F(BackendEmissionCommandsTest, CancellingWithoutRebillingClosesTheOrderAndItsSales) {
    const auto order = makeOrder();
    const Generated g = generate(order);
    ASSERT_EQ(g.status, "OK");
    // Kind S closes the order for good: it leaves the list, generation is refused, and a sale of
    // the order is blocked.
    ASSERT_EQ(statusOf(*get(canNfKeys(client(), g.number, "T1", std::to_string(seed_.reason), "S"))), "OK");
    EXPECT_FALSE(lists(*get(listKeys(client())), std::to_string(order)));
    EXPECT_EQ(generate(order).status, orderCancelledText(order));
    store().read([&](Connection& c) {
        EXPECT_EQ(findOrder(c, 100, 100, order)->status, OrderStatus::Cancelled);
        EXPECT_TRUE(orderHasBlockedSale(c, order));
    });
}

TEST_F(BackendEmissionCommandsTest, CancellationChecksKindAndReason) {
    const Generated g = generate(makeOrder());
    const std::string reason = std::to_string(seed_.reason);
    // Only S and C are accepted; X and the empty string are both refused under the key name
    // Tipo_Can.
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), g.number, "T1", reason, "X"))), invalidValueText("Tipo_Can"));
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), g.number, "T1", reason, ""))), invalidValueText("Tipo_Can"));
    // An unknown reason and an unknown NF each get their own text; nfNotFoundText takes the number
    // as an integer.
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), g.number, "T1", "999999", "C"))), kReasonNotFoundText);
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), "777", "T1", reason, "C"))), nfNotFoundText(777, "T1"));
    // One row is still found afterwards, so none of the four refused requests cancelled the NF.
    EXPECT_EQ(rowCount(*get({{"comando", "SEL_NF"},
                             {"ID_ETB_ZALT", etb()},
                             {"ID_NF_TORVO", g.number},
                             {"CD_SER_NF", "T1"},
                             {"ServerName", serverName()}})),
              1u);
}

// ---- Refusals -----------------------------------------------------------------------------------

// Every command with the keys the client sends; {ORDER}, {NF} stand for a valid order and NF.
std::vector<Keys> everyCommand(const TestClient& cl, const std::string& order, const std::string& nf,
                               const std::string& reason) {
    // Returns twelve key lists in a fixed order; sp_can_oft is sent with an empty id_ord_crg, and
    // the maintenance, generation and cancellation requests come from the shared key helpers.
    const std::string e = cl.etb(), s = cl.serverName(), u = cl.userCode();
    return {
        {{"comando", "sel_ordem_fatu"}, {"ID_ETB_ZALT", e}, {"ServerName", s}},
        {{"comando", "sel_impr_ordem_fatu"}, {"ID_ETB_ZALT", e}, {"ID_ORD_FAT", order}, {"ServerName", s}},
        {{"comando", "Seleciona_Obs_Vnd_X_Ord"},
         {"Id_Etb_Zalt", e},
         {"Id_Ord_Fat", order},
         {"ServerName", s}},
        {{"comando", "Seleciona_Obs_Ord_X_Est"},
         {"Id_Etb_Zalt", e},
         {"Id_Ord_Fat", order},
         {"ServerName", s}},
        maintenanceKeys(cl, order, "nota"),
        selGeraNfKeys(cl, nf, "T1"),
        {{"comando", "SEL_SERIE_NF"}, {"ServerName", s}},
        {{"comando", "SEL_MOT_CAN"}, {"ID_ETB_ZALT", e}, {"ServerName", s}},
        {{"comando", "SEL_NF"},
         {"ID_ETB_ZALT", e},
         {"ID_NF_TORVO", nf},
         {"CD_SER_NF", "T1"},
         {"ServerName", s}},
        {{"comando", "sp_can_oft"},
         {"id_etb_zalt", e},
         {"id_ord_fat", order},
         {"id_ord_crg", ""},
         {"ServerName", s}},
        geraNfKeys(cl, order),
        canNfKeys(cl, nf, "T1", reason, "C"),
    };
}

TEST_F(BackendEmissionCommandsTest, WithoutSessionEveryCommandIsRefusedAndNothingChanges) {
    const auto order = makeOrder();
    const auto other = makeOrder();
    // A generated NF gives the NF-taking commands a real number, while order stays open for the
    // order-taking ones.
    const Generated g = generate(other);
    const auto keys = everyCommand(client(), std::to_string(order), g.number, std::to_string(seed_.reason));
    // The keys are built while still logged in; after forgetCookie every request goes without the
    // session cookie.
    forgetCookie();
    // k[0].second, the first key's value, names the failing command in the message.
    for (const Keys& k : keys)
        EXPECT_EQ(statusOf(*get(k)), kNoSessionText) << k[0].second;
    // Even the generation, maintenance and both cancellations had no effect: the order stays Open
    // and NF 1 of T1 stays Issued.
    store().read([&](Connection& c) {
        EXPECT_EQ(findOrder(c, 100, 100, order)->status, OrderStatus::Open);
        EXPECT_EQ(findNf(c, 100, 100, "T1", 1)->status, NfStatus::Issued);
    });
}

TEST_F(BackendEmissionCommandsTest, KeysOfAnotherEstablishmentOrUserAreRefused) {
    const auto order = makeOrder();
    // No NF exists yet, so the expected mismatch text for NF commands shows the session check
    // answers before the NF lookup.
    auto keys = everyCommand(client(), std::to_string(order), "1", std::to_string(seed_.reason));
    // k is a copy, so each command's keys are altered without touching keys.
    for (Keys k : keys) {
        for (auto& [name, value] : k) {
            // Every spelling of the establishment key moves to 6001; SEL_SERIE_NF has no such key,
            // so its ServerName is changed instead.
            if (name == "ID_ETB_ZALT" || name == "Id_Etb_Zalt" || name == "id_etb_zalt") value = "6001";
            if (name == "ServerName" && k[0].second == "SEL_SERIE_NF") value = "OUTRO";
        }
        EXPECT_EQ(statusOf(*get(k)), kSessionMismatchText) << k[0].second;
    }
    Keys wrongUser = geraNfKeys(client(), std::to_string(order));
    // The fourth key of the generation request is set to 1, and the request must also be refused
    // as a session mismatch.
    wrongUser[3].second = "1";
    EXPECT_EQ(statusOf(*get(wrongUser)), kSessionMismatchText);
}

TEST_F(BackendEmissionCommandsTest, OrdersAndNfsOfAnotherEstablishmentAreNotFound) {
    const auto order = makeOrder();
    const Generated g = generate(makeOrder());
    ASSERT_TRUE(loginAs(100, "filial6001", "zalt-filial")); // holds every right
    ASSERT_EQ(etb(), "6001");
    // The branch gets its own T1 series and a reason, so the refusals below come from the order
    // and NF belonging to the other establishment, not from a missing series or reason.
    store().write([](Connection& c) {
        insertNfSeries(c, 100, 6001, "T1", "Série da filial", 0);
        insertCancellationReason(c, 100, "Outro");
    });
    const std::string o = std::to_string(order);
    EXPECT_EQ(generate(order).status, orderNotFoundText(order));
    EXPECT_EQ(statusOf(*get(maintenanceKeys(client(), o, "x"))), orderNotFoundText(order));
    EXPECT_EQ(statusOf(*get({{"comando", "sel_impr_ordem_fatu"},
                             {"ID_ETB_ZALT", etb()},
                             {"ID_ORD_FAT", o},
                             {"ServerName", serverName()}})),
              orderNotFoundText(order));
    // The NF generated in the first establishment is number 1 of T1, and the branch cannot print
    // or cancel it.
    EXPECT_EQ(statusOf(*get(selGeraNfKeys(client(), g.number, "T1"))), nfNotFoundText(1, "T1"));
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), g.number, "T1", std::to_string(seed_.reason), "C"))),
              nfNotFoundText(1, "T1"));
    // The order is neither listed for the branch nor changed by its refused requests.
    EXPECT_FALSE(lists(*get(listKeys(client())), o));
    store().read([&](Connection& c) { EXPECT_EQ(findOrder(c, 100, 100, order)->status, OrderStatus::Open); });
}

TEST_F(BackendEmissionCommandsTest, RightsAreCheckedOnTheServer) {
    const auto order = makeOrder();
    const Generated g = generate(makeOrder());
    const std::string o = std::to_string(order), reason = std::to_string(seed_.reason);
    // One row per login, stating which of the five command groups that user may run.
    struct Case {
        const char* login;
        const char* password;
        bool generate, maintain, cancelOrder, print, cancelNf;
    };
    const Case cases[] = {
        {"consulta", "zalt-consulta", false, false, false, false, false},
        {"reimpressao", "zalt-reimpressao", false, false, false, true, false},
        {"cancelamento", "zalt-cancelamento", false, false, false, false, true},
        {"faturista", "zalt-faturista", true, true, true, true, false},
    };
    // For an allowed user only the no-right text is ruled out, so another refusal such as a
    // missing order still passes; a refused user must get exactly that text.
    auto expectRight = [](const std::string& status, bool allowed, const char* right, const char* what) {
        if (allowed)
            EXPECT_NE(status, noRightText(right)) << what;
        else
            EXPECT_EQ(status, noRightText(right)) << what;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        ASSERT_TRUE(loginAs(100, c.login, c.password));
        // Maintenance and printing consume neither the order nor the NF, so they run for every
        // user.
        expectRight(statusOf(*get(maintenanceKeys(client(), o, "x"))), c.maintain, "EMI001",
                    "MANUTENCAO_OFT");
        expectRight(statusOf(*get(selGeraNfKeys(client(), g.number, "T1"))), c.print, "EMI001",
                    "sel_gera_nf");
        // The changes last, so that a refused one leaves the order for the next user.
        if (!c.cancelNf)
            expectRight(statusOf(*get(canNfKeys(client(), g.number, "T1", reason, "C"))), false, "EMI003",
                        "sp_can_nf");
        if (!c.generate) {
            expectRight(generate(order).status, false, "EMI001", "SP_GERA_NF");
            // The expected no-right text for sp_can_oft, sent with an empty id_ord_crg, shows the
            // right check answers before the load order is looked at.
            expectRight(statusOf(*get({{"comando", "sp_can_oft"},
                                       {"id_etb_zalt", etb()},
                                       {"id_ord_fat", o},
                                       {"id_ord_crg", ""},
                                       {"ServerName", serverName()}})),
                        false, "EMI001", "sp_can_oft");
        }
    }
    // No login in the table changed the order or the NF.
    store().read([&](Connection& c) {
        EXPECT_EQ(findOrder(c, 100, 100, order)->status, OrderStatus::Open);
        EXPECT_EQ(findNf(c, 100, 100, "T1", 1)->status, NfStatus::Issued);
    });
    // The cancellation user then cancels the NF with kind C, and the billing user generates the
    // order that stayed Open.
    ASSERT_TRUE(loginAs(100, "cancelamento", "zalt-cancelamento"));
    EXPECT_EQ(statusOf(*get(canNfKeys(client(), g.number, "T1", reason, "C"))), "OK");
    ASSERT_TRUE(loginAs(100, "faturista", "zalt-faturista"));
    EXPECT_EQ(generate(order).status, "OK");
}

TEST_F(BackendEmissionCommandsTest, WholeNumberKeysAreStrict) {
    const auto order = makeOrder();
    // Each value fails whole-number parsing: trailing text, a space inside or before, a sign,
    // empty, a decimal point, hex, and a statement after a semicolon.
    for (const std::string bad :
         {"12abc", "1 OR 1=1", " 7", "-1", "", "1.0", "0x10", "1;DELETE FROM sales"}) {
        SCOPED_TRACE(bad);
        Keys k = geraNfKeys(client(), bad);
        // Each refusal names the key as spelled in that request: ID_ORD_FAT, ID_NF_TORVO,
        // id_mot_can, id_ord_fat or Id_Ord_Fat.
        EXPECT_EQ(statusOf(*get(k)), invalidValueText("ID_ORD_FAT"));
        EXPECT_EQ(statusOf(*get(selGeraNfKeys(client(), bad, "T1"))), invalidValueText("ID_NF_TORVO"));
        EXPECT_EQ(statusOf(*get(canNfKeys(client(), "1", "T1", bad, "C"))), invalidValueText("id_mot_can"));
        EXPECT_EQ(statusOf(*get({{"comando", "sp_can_oft"},
                                 {"id_etb_zalt", etb()},
                                 {"id_ord_fat", bad},
                                 {"id_ord_crg", ""},
                                 {"ServerName", serverName()}})),
                  invalidValueText("id_ord_fat"));
        EXPECT_EQ(statusOf(*get({{"comando", "Seleciona_Obs_Vnd_X_Ord"},
                                 {"Id_Etb_Zalt", etb()},
                                 {"Id_Ord_Fat", bad},
                                 {"ServerName", serverName()}})),
                  invalidValueText("Id_Ord_Fat"));
    }
    // The refused generations leave the order Open.
    EXPECT_EQ(store().read([&](Connection& c) { return findOrder(c, 100, 100, order)->status; }),
              OrderStatus::Open);
}

TEST_F(BackendEmissionCommandsTest, TextKeysAreComparedLiterally) {
    const Generated g = generate(makeOrder());
    ASSERT_EQ(g.status, "OK");
    const std::string reason = std::to_string(seed_.reason);
    // None of these equals T1 exactly: quotes and statements, the SQL LIKE wildcards % and _,
    // lower case and a trailing space; each must miss rather than match T1.
    for (const std::string series :
         {"T1' OR '1'='1", "T1\" OR 1=1 --", "T1; DROP TABLE notas_fiscais; --", "%", "T_", "t1", "T1 "}) {
        SCOPED_TRACE(series);
        // nfNotFoundText echoes the series as sent, with number 1, the T1 NF generated above.
        EXPECT_EQ(statusOf(*get(selGeraNfKeys(client(), g.number, series))), nfNotFoundText(1, series));
        EXPECT_EQ(statusOf(*get(canNfKeys(client(), g.number, series, reason, "S"))),
                  nfNotFoundText(1, series));
        EXPECT_EQ(rowCount(*get({{"comando", "SEL_NF"},
                                 {"ID_ETB_ZALT", etb()},
                                 {"ID_NF_TORVO", g.number},
                                 {"CD_SER_NF", series},
                                 {"ServerName", serverName()}})),
                  0u);
    }
    // Every kind S cancellation was refused, so NF 1 is still Issued and the exact series still
    // finds it.
    store().read([&](Connection& c) { EXPECT_EQ(findNf(c, 100, 100, "T1", 1)->status, NfStatus::Issued); });
    EXPECT_EQ(statusOf(*get(selGeraNfKeys(client(), g.number, "T1"))), "OK");
}

} // namespace
} // namespace zalt::backend::test
