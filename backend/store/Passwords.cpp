/*
 * Hashes and checks passwords with libsodium's Argon2id string functions, reads the memory and
 * pass cost back out of a stored hash, and keeps one dummy hash per cost. Each hash or verify
 * holds one slot of a process-wide semaphore while libsodium works. hashPassword and
 * verifyPassword call initSodium themselves, so callers need no separate start-up step.
 */
#include "store/Passwords.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace zalt::backend {

namespace {

std::counting_semaphore<>& hashSlots() {
    // hardware_concurrency may report 0; the max keeps at least one slot, or every hash would wait
    // forever.
    static std::counting_semaphore<> slots(
        static_cast<std::ptrdiff_t>(std::max(1u, std::thread::hardware_concurrency())));
    return slots;
}

// The slot is released in the destructor, so it is given back even when hashPassword throws after
// a failed computation.
struct SlotGuard {
    SlotGuard() { hashSlots().acquire(); }
    ~SlotGuard() { hashSlots().release(); }
};

// The password's bytes for libsodium, which wants a valid pointer even for no bytes: an empty view
// may hold none.
const char* bytesOf(std::string_view password) {
    return password.empty() ? "" : password.data();
}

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
    if (crypto_pwhash_str(out, bytesOf(password), password.size(), cost.opsLimit, cost.memLimit) != 0)
        throw std::runtime_error("memória insuficiente para calcular o hash da senha");
    return out;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    initSodium();
    const std::string h(hash); // crypto_pwhash_str_verify wants a NUL-terminated text
    SlotGuard slot;
    return crypto_pwhash_str_verify(h.c_str(), bytesOf(password), password.size()) == 0;
}

std::optional<HashCost> hashCostOf(std::string_view hash) {
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>"
    constexpr std::string_view kPrefix = "$argon2id$v=19$m=";
    if (hash.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const char* p = hash.data() + kPrefix.size();
    const char* end = hash.data() + hash.size();
    std::size_t kib = 0;
    unsigned long long passes = 0;
    // Only m= and t= are read; the lanes, salt and hash are not checked. Example:
    // "m=65536,t=2,p=1" gives passes 2 and memLimit 65536 × 1024 = 67108864; a zero, a missing
    // ",t=" or more than 2^32 KiB gives none.
    auto r = std::from_chars(p, end, kib);
    if (r.ec != std::errc() || std::string_view(r.ptr, static_cast<std::size_t>(end - r.ptr)).substr(0, 3) != ",t=")
        return std::nullopt;
    r = std::from_chars(r.ptr + 3, end, passes);
    if (r.ec != std::errc() || kib == 0 || passes == 0 || kib > (std::size_t{1} << 32)) return std::nullopt;
    return HashCost{passes, kib * 1024};
}

const std::string& dummyPasswordHash(const HashCost& cost) {
    static std::mutex mutex;
    static std::map<std::pair<unsigned long long, std::size_t>, std::string> made; // never shrinks: few costs
    std::lock_guard lock(mutex);
    // operator[] inserts an empty string for a cost not seen yet, and the empty test then computes
    // it once. The mutex stays held during that hash, so concurrent callers wait for it whatever
    // cost they ask for.
    std::string& h = made[{cost.opsLimit, cost.memLimit}];
    if (h.empty()) h = hashPassword("zalt: no user has this password", cost);
    return h;
}

} // namespace zalt::backend
