#pragma once
// The emission tests' fixture: logged in as 100/admin, with the emission data of establishment 100
// seeded through the store, and the requests spelled as the client sends them.

#include "BackendEmissionSeed.h"
#include "BackendServerFixture.h"

#include "store/Database.h"

#include <filesystem>
#include <vector>

namespace zalt::backend::test {

// Requests in the client's key order and spelling.
inline Keys geraNfKeys(const TestClient& cl, const std::string& order) {
    return {{"COMANDO", "SP_GERA_NF"},
            {"ID_ETB_ZALT", cl.etb()},
            {"ID_ORD_FAT", order},
            {"ID_PES", cl.userCode()},
            {"ServerName", cl.serverName()}};
}
inline Keys selGeraNfKeys(const TestClient& cl, const std::string& number, const std::string& series) {
    return {{"comando", "sel_gera_nf"},
            {"ID_ETB_ZALT", cl.etb()},
            {"ID_NF_TORVO", number},
            {"CD_SER_NF", series},
            {"ServerName", cl.serverName()}};
}
inline Keys canNfKeys(const TestClient& cl, const std::string& number, const std::string& series,
                      const std::string& reason, const std::string& kind, const std::string& type = "ZV") {
    return {{"comando", "sp_can_nf"},      {"ID_ETB_ZALT", cl.etb()}, {"IC_TIP_NF", type},
            {"ID_NF_TORVO", number},       {"CD_SER_NF", series},     {"id_mot_can", reason},
            {"id_pes_usu", cl.userCode()}, {"Tipo_Can", kind},        {"ServerName", cl.serverName()}};
}

// The NF number and series of a generation reply (first attribute of the first and second child).
struct Generated {
    std::string status, number, series;
};
inline Generated generated(const HttpReply& r) {
    Generated g;
    g.status = statusOf(r);
    pugi::xml_node first = element(r).first_child();
    g.number = first.first_attribute().value();
    g.series = first.next_sibling().first_attribute().value();
    return g;
}

// The folders of a server and of its copies in `dir`: the live database (demo data, with the emission
// data of establishment 100 and an open order for each plan of `plans`, their ids in `orders`) and an
// empty folder of copies.
struct ServerFolders {
    std::filesystem::path live, copies;
};
inline ServerFolders liveDatabaseWithOrders(const std::filesystem::path& dir,
                                            const std::vector<OrderPlan>& plans,
                                            std::vector<std::int64_t>& orders) {
    const ServerFolders folders{dir / "servidor" / "zalt.db", dir / "copias"};
    for (const std::filesystem::path& folder : {folders.live.parent_path(), folders.copies})
        std::filesystem::create_directories(folder);
    std::filesystem::copy_file(demoDatabaseTemplate(), folders.live);
    Store store(folders.live);
    store.write([&](Connection& c) {
        const EmissionSeed seed = seedEmission(c, 100, 100);
        for (const OrderPlan& plan : plans)
            orders.push_back(makeOrder(c, seed, plan));
    });
    return folders;
}

class BackendEmissionTest : public BackendLoggedInTest {
protected:
    void SetUp() override {
        BackendLoggedInTest::SetUp();
        seed_ = store().write([](Connection& c) { return seedEmission(c, 100, 100); });
    }
    std::int64_t makeOrder(const OrderPlan& plan = {}) {
        return store().write([&](Connection& c) { return test::makeOrder(c, seed_, plan); });
    }
    Generated generate(std::int64_t order) {
        return generated(*get(geraNfKeys(client(), std::to_string(order))));
    }

    EmissionSeed seed_;
};

} // namespace zalt::backend::test
