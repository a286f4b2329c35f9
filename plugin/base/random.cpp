// A SplitMix64 stream over one atomic counter: each draw claims a counter value with one
// atomic add, so concurrent draws never share a value and never lock.
#include "base/random.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<uint64_t>& counter()
{
    static std::atomic<uint64_t> state {
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ 0x853c49e6748fea9bULL};
    return state;
}

uint64_t mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

}  // namespace

int32_t randomInt()
{
    const uint64_t value = counter().fetch_add(kGolden, std::memory_order_relaxed) + kGolden;
    return static_cast<int32_t>(mix(value) >> 33);  // top 31 bits
}

void seedRandom(uint64_t seed)
{
    counter().store(seed, std::memory_order_relaxed);
}
