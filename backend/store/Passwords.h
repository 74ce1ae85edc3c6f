#pragma once
// Password hashes: Argon2id through libsodium's crypto_pwhash_str (salt and cost kept inside the
// hash text). At most as many hash computations run at once as the machine has cores, because each
// one takes 64 MiB: a burst of logins cannot exhaust the server's memory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

// Argon2id work factors. Interactive is libsodium's recommendation for logins (64 MiB, ~0.2 s
// here); Minimal exists for test databases only, where thousands of hashes would cost minutes.
struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};
extern const HashCost kInteractiveHashCost;
extern const HashCost kMinimalHashCost;

void initSodium(); // idempotent; throws when libsodium cannot start
std::string hashPassword(std::string_view password, const HashCost& cost = kInteractiveHashCost);
bool verifyPassword(std::string_view hash, std::string_view password);

// The cost written in a hash text ("$argon2id$v=19$m=65536,t=2,p=1$..."); none when unreadable.
std::optional<HashCost> hashCostOf(std::string_view hash);
// A hash of a fixed text that no password is checked against for real, made once per cost. A login
// of an unknown user verifies the password against it, at the cost of the stored hashes, so that it
// takes as long as a wrong password and user names cannot be told apart by timing.
const std::string& dummyPasswordHash(const HashCost& cost);

} // namespace zalt::backend
