// A copy restored over a database that went on issuing after it: a nota fiscal, a bank slip and a
// cheque issued after the copy are named by the restore, and the server started on the restored
// database issues none of their numbers again: the NF numbering goes on after the replaced
// database's, the slip number is refused to another document of its portfolio, and the cheque is
// refused as already issued.

#include "BackendEmissionTestSupport.h"
#include "DatabaseFiles.h"
#include "ServerProcess.h"

#include "store/BoletoStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zalt::backend::test {
namespace {

namespace fs = std::filesystem;

// A document of company 100's first portfolio that carries no slip number yet.
struct SlipDocument {
    std::string id, etb, type, number;
};

std::vector<SlipDocument> documentsOfPortfolio(const fs::path& db, int count) {
    const std::optional<std::string> out = outputOf(
        "sqlite3 -separator ' ' '" + db.string() +
        "' \"SELECT document_id, establishment_id, document_type_id, document_number FROM finance_documents"
        " WHERE company_code = 100 AND portfolio_id = 1001 AND source = 'DOCTO_COBRANCA'"
        " AND slip_number IS NULL ORDER BY document_id LIMIT " +
        std::to_string(count) + "\"");
    std::vector<SlipDocument> docs;
    std::istringstream in(out.value_or(""));
    for (SlipDocument d; in >> d.id >> d.etb >> d.type >> d.number;)
        docs.push_back(d);
    return docs;
}

Keys slipKeys(const TestClient& cl, const SlipDocument& d, const std::string& slip) {
    return {{"comando", "insere_car_cob"}, {"ID_EMP_ZALT", cl.company()}, {"ID_ETB", d.etb},
            {"ID_TIP_DOC", d.type},        {"NR_DOC", d.number},          {"ID_CRT_COB", "1001"},
            {"NR_BOL_BANC", slip},         {"ID_PES_USU", cl.userCode()}, {"ServerName", cl.serverName()}};
}

// Cheque 850003 of series A on the demo's Banco do Brasil account of company 100.
Keys chequeKeys(const TestClient& cl) {
    return {{"comando", "adiciona_controle_cheque_emitido"},
            {"ID_EMP_ZALT", cl.company()},
            {"ID_ETB_ZALT", cl.etb()},
            {"UserCode", cl.userCode()},
            {"ID_PES_BAN", "9001"},
            {"CD_AGE_BAN", "3321-9"},
            {"NR_CCOR", "45012"},
            {"NR_CHE", "850003"},
            {"NR_SER", "A"},
            {"VL_CH", "1.234,56"},
            {"DC_FAV", "FORNECEDOR DE PAPEL LTDA"},
            {"DT_DEP", "05/03/2010"},
            {"DC_OBS", "COMPRA DE BOBINAS"},
            {"ServerName", cl.serverName()}};
}

TEST(BackendRestoreNumbers, WhatWasIssuedAfterTheCopyIsNamedAndNotIssuedAgain) {
    TempDir dir;
    std::vector<std::int64_t> orders;
    const auto [live, copies] = liveDatabaseWithOrders(dir.path(), std::vector<OrderPlan>(3), orders);
    const std::vector<SlipDocument> docs = documentsOfPortfolio(live, 2);
    ASSERT_EQ(docs.size(), 2u);

    Generated before, after;
    fs::path copy;
    {
        ServerProcess server(live);
        const int port = server.waitForPort();
        ASSERT_GT(port, 0) << server.errors();
        TestClient client(port);
        ASSERT_TRUE(client.loginAs(100, "admin", "zalt-admin"));
        before = generated(*client.get(geraNfKeys(client, std::to_string(orders[0]))));
        ASSERT_EQ(before.status, "OK");

        ServerProcess backup(live, {"--backup-to", copies.string()});
        ASSERT_EQ(backup.waitForExit(), 0) << backup.errors();
        copy = fs::directory_iterator(copies)->path();

        after = generated(*client.get(geraNfKeys(client, std::to_string(orders[1]))));
        ASSERT_EQ(after.status, "OK");
        ASSERT_EQ(std::stoll(after.number), std::stoll(before.number) + 1);
        ASSERT_EQ(statusOf(*client.get(slipKeys(client, docs[0], "777001"))), "OK");
        ASSERT_EQ(statusOf(*client.get(chequeKeys(client))), "OK");
        server.stop();
    }

    ServerProcess restore(live, {"--restore-from", copy.string()});
    ASSERT_EQ(restore.waitForExit(), 0) << restore.errors();
    const std::string said = restore.errors();
    for (const std::string& line : std::vector<std::string>{
             "o banco substituído tem o que a cópia não tem; ele fica de lado em " +
                 live.parent_path().string() + "/zalt-substituido-",
             "notas fiscais da empresa 100, estabelecimento 100, série " + after.series + ": 1 emitida (nº " +
                 after.number + "); a numeração segue do nº " + std::to_string(std::stoll(after.number) + 1),
             "ordens de faturamento faturadas nele e não na cópia: 1 (nº " + std::to_string(orders[1]) + ")",
             "cheques: 1, registrados também no banco restaurado, que os recusa como já emitidos:",
             "empresa 100, estabelecimento 100, banco 9001, agência 3321-9, conta 45012: nº 850003 série A",
             "boletos: 1, que o banco restaurado recusa a outro documento da mesma carteira:",
             "carteira 1001: nº 777001 (documento " + docs[0].number + ")"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;

    ServerProcess server(live);
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    TestClient client(port);
    ASSERT_TRUE(client.loginAs(100, "admin", "zalt-admin"));
    // The NF issued after the copy is not in the restored database, and its number is not given again.
    EXPECT_NE(statusOf(*client.get(selGeraNfKeys(client, after.number, after.series))), "OK");
    const Generated next = generated(*client.get(geraNfKeys(client, std::to_string(orders[2]))));
    EXPECT_EQ(next.status, "OK");
    EXPECT_EQ(next.series, after.series);
    EXPECT_EQ(std::stoll(next.number), std::stoll(after.number) + 1);
    EXPECT_EQ(statusOf(*client.get(chequeKeys(client))),
              "O cheque nº 850003 da série A já foi emitido para esta conta.");
    EXPECT_EQ(statusOf(*client.get(slipKeys(client, docs[1], "777001"))),
              slipTakenText(777001, docs[0].number));
    // The document that carried it may be given it again (its slip printed once more).
    EXPECT_EQ(statusOf(*client.get(slipKeys(client, docs[0], "777001"))), "OK");
}

} // namespace
} // namespace zalt::backend::test
