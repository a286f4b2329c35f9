// The shared random generator: range, repeatability under a seed, and distinct draws when
// several threads draw at once.
#include "base/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Random, DrawsStayInRangeAndCoverBothHalves)
{
    seedRandom(99);
    int high = 0;
    for (int i = 0; i < 20000; ++i) {
        const int32_t v = randomInt();
        ASSERT_GE(v, 0);
        high += v >= (1 << 30);
    }
    EXPECT_GT(high, 9000);
    EXPECT_LT(high, 11000);
}

TEST(Random, ASeedRepeatsTheSequence)
{
    seedRandom(5);
    std::vector<int32_t> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(randomInt());
    seedRandom(5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(randomInt(), first[i]);
}

TEST(Random, ConcurrentDrawsNeverRepeatEachOther)
{
    seedRandom(1);
    constexpr int perThread = 20000;
    std::vector<std::vector<int32_t>> draws(4);
    std::vector<std::thread> threads;
    for (auto& d : draws)
        threads.emplace_back([&d] {
            for (int i = 0; i < perThread; ++i)
                d.push_back(randomInt());
        });
    for (auto& t : threads)
        t.join();
    std::set<int32_t> all;
    for (auto& d : draws)
        all.insert(d.begin(), d.end());
    // 80000 draws from 2^31 values: a handful of birthday collisions at most, never a
    // shared stream (which would repeat thousands).
    EXPECT_GT(all.size(), 80000u - 10u);
}

}  // namespace
