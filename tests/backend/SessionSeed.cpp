/*
 * Writes count sessions for one user straight into the sessions table and returns their plaintext
 * tokens. Each token is 32 random bytes as hex, and only its SHA-256 hex is stored; all rows go in
 * one transaction.
 */
#include "SessionSeed.h"

#include "store/Database.h"
#include "store/SessionStore.h"

#include <sodium.h>

namespace zalt::backend::test {

namespace {

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    // The buffer has room for the NUL that sodium_bin2hex writes, and pop_back drops it: 32 bytes
    // give 65 chars, then 64.
    std::string hex(2 * size + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

} // namespace

std::vector<std::string> seedSessions(Connection& c, const SeededUser& user, std::int64_t lastUsed,
                                      std::size_t count) {
    // randombytes_buf below needs a successful sodium_init.
    if (sodium_init() < 0) throw StoreError("libsodium");
    auto columns =
        c.prepare("SELECT COUNT(*) FROM pragma_table_info('sessions') WHERE name = 'password_check'");
    columns.step();
    // Chooses the insert form: databases without a password_check column get the seven-column one.
    const bool checked = columns.integer(0) > 0;
    const std::string check = passwordCheckOf(user.passwordHash);
    std::vector<std::string> tokens;
    tokens.reserve(count);
    Transaction tx(c);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char bytes[32], digest[crypto_hash_sha256_BYTES];
        randombytes_buf(bytes, sizeof bytes);
        tokens.push_back(hexOf(bytes, sizeof bytes));
        // Hashes the hex text of the token, not the raw bytes.
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(tokens.back().data()),
                           tokens.back().size());
        auto insert =
            c.prepare(checked ? "INSERT INTO sessions (token_hash, user_code, company_code, establishment_id,"
                                " server_name, login, last_used, password_check)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
                              : "INSERT INTO sessions (token_hash, user_code, company_code, establishment_id,"
                                " server_name, login, last_used) VALUES (?, ?, ?, ?, ?, ?, ?)");
        insert.bindAll(hexOf(digest, sizeof digest), user.code, user.company, user.establishment,
                       user.serverName, user.login, lastUsed);
        // Placeholder 8 exists only in the checked form.
        if (checked) insert.bind(8, check);
        insert.execute();
    }
    tx.commit();
    return tokens;
}

} // namespace zalt::backend::test
