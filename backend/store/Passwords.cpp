#include "store/Passwords.h"

#include <sodium.h>

#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace zalt::backend {

namespace {

std::counting_semaphore<>& hashSlots() {
    static std::counting_semaphore<> slots(
        static_cast<std::ptrdiff_t>(std::max(1u, std::thread::hardware_concurrency())));
    return slots;
}

struct SlotGuard {
    SlotGuard() { hashSlots().acquire(); }
    ~SlotGuard() { hashSlots().release(); }
};

} // namespace

const HashCost kInteractiveHashCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
const HashCost kMinimalHashCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};

void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
}

std::string hashPassword(std::string_view password, const HashCost& cost) {
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    SlotGuard slot;
    if (crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0)
        throw std::runtime_error("memória insuficiente para calcular o hash da senha");
    return out;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    initSodium();
    const std::string h(hash); // crypto_pwhash_str_verify wants a NUL-terminated text
    SlotGuard slot;
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

} // namespace zalt::backend
