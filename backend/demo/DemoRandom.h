#pragma once
// The demo data's deterministic choices: the same sequence on every platform and every fill.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zalt::backend {

// splitmix64: small, fast and the same on every platform (the standard distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int between(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T> const T& pick(std::span<const T> items) { return items[next() % items.size()]; }
    template <class T, std::size_t N> const T& pick(const T (&items)[N]) { return items[next() % N]; }
    std::string digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>('0' + next() % 10);
        return s;
    }

private:
    std::uint64_t state_;
};

} // namespace zalt::backend
