// Shared by the convolver tests: a double-precision direct convolution to compare against,
// deterministic test signals, and a driver that feeds a processor in calls of given lengths.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Unoptimised or sanitised builds run the convolvers many times slower: there the longest
// cases check fewer samples (the optimised build checks them all).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CONVTEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CONVTEST_SANITIZED 1
#endif

namespace convtest {

#if defined(CONVTEST_SANITIZED) || !defined(__OPTIMIZE__)
constexpr bool kReducedWork = true;
#else
constexpr bool kReducedWork = false;
#endif

// full, or at most reduced samples in a slow build.
inline size_t boundedLength(size_t full, size_t reduced)
{
    return kReducedWork ? std::min(full, reduced) : full;
}

// y[n] = sum over m of x[m] h[n - m] for n < outLen. Zero input samples are skipped, so a
// sparse input costs only its nonzero samples times the IR length.
inline std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h, size_t outLen)
{
    std::vector<double> y(outLen, 0.0);
    for (size_t m = 0; m < x.size() && m < outLen; ++m) {
        if (x[m] == 0.0f)
            continue;
        const double xm = x[m];
        const size_t count = std::min(h.size(), outLen - m);
        double* out = y.data() + m;
        for (size_t k = 0; k < count; ++k)
            out[k] += xm * static_cast<double>(h[k]);
    }
    return y;
}

inline double l2Norm(const std::vector<float>& v)
{
    double sum = 0.0;
    for (float s : v)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum);
}

inline double maxAbs(const std::vector<float>& v)
{
    double m = 0.0;
    for (float s : v)
        m = std::max(m, static_cast<double>(std::fabs(s)));
    return m;
}

inline std::vector<float> noise(size_t n, uint32_t seed, float amplitude = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& s : v)
        s = dist(rng);
    return v;
}

// Dense noise for the first denseLength samples, then on average one nonzero sample per
// sparseGap samples (none when sparseGap is 0): cheap to convolve directly with a long IR.
inline std::vector<float> denseThenSparse(size_t n, size_t denseLength, size_t sparseGap, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> v(n, 0.0f);
    for (size_t i = 0; i < std::min(n, denseLength); ++i)
        v[i] = value(rng);
    if (sparseGap > 0) {
        std::uniform_int_distribution<size_t> step(1, 2 * sparseGap - 1);
        for (size_t i = denseLength + step(rng) - 1; i < n; i += step(rng))
            v[i] = value(rng);
    }
    return v;
}

// How a test splits its input into process calls: a fixed length, or random lengths in
// [0, maxLength] with some zero-length calls mixed in.
struct CallPattern {
    std::string name;
    size_t fixedLength;  // 0: random
    size_t maxLength;
    uint32_t seed;

    static CallPattern fixed(size_t length) { return {"calls" + std::to_string(length), length, length, 0}; }
    static CallPattern random(size_t maxLength, uint32_t seed)
    {
        return {"random" + std::to_string(maxLength), 0, maxLength, seed};
    }

    // Lengths that add up to total exactly.
    std::vector<size_t> lengths(size_t total) const
    {
        std::vector<size_t> out;
        std::mt19937 rng(seed);
        std::uniform_int_distribution<size_t> len(1, std::max<size_t>(1, maxLength));
        std::uniform_int_distribution<int> zeroChance(0, 6);
        size_t done = 0;
        while (done < total) {
            size_t n = fixedLength;
            if (n == 0)
                n = zeroChance(rng) == 0 ? 0 : len(rng);
            n = std::min(n, total - done);
            out.push_back(n);
            done += n;
        }
        return out;
    }
};

inline void PrintTo(const CallPattern& c, std::ostream* os)
{
    *os << c.name;
}

// Feeds input through process(in, out, len) in the pattern's calls; returns the output.
// Each call gets its own exactly sized buffers (one sample for an empty call, so no pointer
// is null), so a read or write past len shows under ASan.
inline std::vector<float> runInCalls(const std::function<void(const float*, float*, size_t)>& process,
                                     const std::vector<float>& input, const std::vector<size_t>& lengths)
{
    std::vector<float> output(input.size(), 0.0f);
    size_t pos = 0;
    for (size_t len : lengths) {
        std::vector<float> in(std::max<size_t>(len, 1), 0.0f);
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(pos),
                  input.begin() + static_cast<std::ptrdiff_t>(pos + len), in.begin());
        std::vector<float> out(std::max<size_t>(len, 1), 12345.0f);
        process(in.data(), out.data(), len);
        std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len),
                  output.begin() + static_cast<std::ptrdiff_t>(pos));
        pos += len;
    }
    return output;
}

struct Deviation {
    double maxError = 0.0;
    size_t worstIndex = 0;
};

inline Deviation compare(const std::vector<float>& actual, const std::vector<double>& expected)
{
    Deviation d;
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const double e = std::fabs(static_cast<double>(actual[i]) - expected[i]);
        if (!(e <= d.maxError)) {  // also catches NaN
            d.maxError = std::isnan(e) ? INFINITY : e;
            d.worstIndex = i;
        }
    }
    return d;
}

// What the two IR sets of a partitioned convolver hold, partition by partition, as the index
// of the response version each last took: a refresh outside a crossfade writes both sets,
// one during a crossfade the current set alone, a restart swaps the sets. A partition that
// may differ between the sets holds a spare buffer until a refresh outside a crossfade
// makes both equal again; a crossfade refresh that would need more spares than are free
// takes nothing.
struct IrSetsModel {
    size_t partitionSize = 0;
    size_t offset = 0;  // of the part in the whole response
    std::vector<size_t> previous, current;
    std::vector<bool> apart;
    size_t freeSpares = 0;

    IrSetsModel(size_t partitions, size_t size, size_t spares, size_t partOffset = 0)
        : partitionSize(size), offset(partOffset), previous(partitions, 0), current(partitions, 0),
          apart(partitions, false), freeSpares(spares)
    {
    }

    // The partitions the closed range [start, start + count] of the whole response touches.
    std::vector<size_t> touched(int64_t start, int64_t count) const
    {
        std::vector<size_t> out;
        start -= static_cast<int64_t>(offset);
        for (size_t i = 0; i < current.size(); ++i) {
            const auto first = static_cast<int64_t>(i * partitionSize);
            if (first + static_cast<int64_t>(partitionSize) >= start && first <= start + count)
                out.push_back(i);
        }
        return out;
    }

    bool refresh(int64_t start, int64_t count, size_t version, bool crossfading)
    {
        const auto parts = touched(start, count);
        if (crossfading) {
            size_t needed = 0;
            for (size_t i : parts)
                needed += apart[i] ? 0 : 1;
            if (needed > freeSpares)
                return false;
            freeSpares -= needed;
        }
        for (size_t i : parts) {
            current[i] = version;
            if (!crossfading) {
                previous[i] = version;
                freeSpares += apart[i] ? 1 : 0;
            }
            apart[i] = crossfading;
        }
        return true;
    }

    void restart() { std::swap(previous, current); }

    // Writes the samples of the part that `set` (previous or current) holds into response.
    void fill(const std::vector<size_t>& set, const std::vector<std::vector<float>>& versions,
              std::vector<float>& response) const
    {
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t j = offset + i * partitionSize; j < offset + (i + 1) * partitionSize && j < response.size();
                 ++j)
                response[j] = versions[set[i]][j];
    }
};

}  // namespace convtest
