// The pattern record's band building, level lookup and bake, and the builder of "Omni".
#include "patterns/pfr.h"

#include "base/maths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Degrees to radians in [0, 2 pi), with the mixed precision the stored knots are defined by.
float degreesToWrappedRadians(float degrees)
{
    float a = degrees / 180.0f;
    a = static_cast<float>(static_cast<double>(a) * kPi);
    a = static_cast<float>(std::fmod(static_cast<double>(a), kTwoPi));
    if (a < 0)
        a = static_cast<float>(static_cast<double>(a) + kTwoPi);
    return a;
}

// Level of one band's knots at `angle`; held flat beyond the end knots (no wrap).
float bandLevel(const std::vector<Pos>& k, float angle)
{
    if (k.empty())
        return NAN;
    if (angle <= k.front().x)
        return k.front().y;
    if (angle >= k.back().x)
        return k.back().y;
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(k.size()) - 1;
    while (hi >= lo) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        if (k[mid].x == angle)
            return k[mid].y;
        if (k[mid].x < angle)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    const Pos a = k[hi];
    const Pos b = k[lo];
    return std::fma((angle - a.x) / (b.x - a.x), b.y - a.y, a.y);
}

// The pair of bands whose levels are mixed at `frequency`, and the weight of the higher.
struct BandMix {
    size_t lo;
    size_t hi;
    float t;
};

BandMix bandMix(const std::vector<PfrBand>& bands, float frequency)
{
    size_t lo = 0;
    size_t hi = bands.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (bands[mid].frequency < frequency)
            lo = mid;
        else
            hi = mid;
    }
    float t = (frequency - bands[lo].frequency) / (bands[hi].frequency - bands[lo].frequency);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;  // a NaN weight stays NaN
    return {lo, hi, t};
}

float mixLevels(const BandMix& mix, float low, float high)
{
    return std::fma(mix.t, high - low, low);
}

}  // namespace

void Pfr::addBand(std::vector<PatternRow>& rows, float frequency)
{
    PfrBand band;
    band.frequency = frequency;
    for (PatternRow& row : rows)
        row[0] = degreesToWrappedRadians(row[0]);
    // Stable, so rows of equal angle keep their given order and the first of them wins.
    std::stable_sort(rows.begin(), rows.end(), [](const PatternRow& a, const PatternRow& b) { return a[0] < b[0]; });
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && !(rows[i][0] - rows[i - 1][0] >= 0.01f))
            continue;  // within 0.01 rad of the row before it (or NaN)
        band.curve.points.push_back(Pos(rows[i][0], rows[i][1]));
    }
    band.curve.resolution = band.curve.points.size();
    bands.push_back(band);
}

float Pfr::levelDb(float angle, float frequency) const
{
    if (bands.empty())
        return 0.0f;
    if (bands.size() == 1)
        return bandLevel(bands[0].curve.points, angle);
    const BandMix mix = bandMix(bands, frequency);
    return mixLevels(mix, bandLevel(bands[mix.lo].curve.points, angle), bandLevel(bands[mix.hi].curve.points, angle));
}

void Pfr::resizeGains(int32_t angles, int32_t bins)
{
    gains.resize(angles > 0 ? static_cast<size_t>(angles) : 0);
    for (std::vector<float>& row : gains)
        row.resize(bins > 0 ? static_cast<size_t>(bins) : 0, 0.0f);
}

void Pfr::bake(int32_t bins, int32_t angles, float sampleRate)
{
    dirty = 0;
    bakedBins = bins;
    bakedAngles = angles;
    bakedRate = sampleRate;
    angleScale = static_cast<float>(static_cast<double>(static_cast<float>(angles - 1)) / kTwoPi);
    resizeGains(angles, bins);
    if (angles < 1 || bins < 1)
        return;

    // levelDb per entry, with what depends only on the bin (the band pair) or only on the
    // row (each band's level) worked out once: the same values, a fraction of the lookups.
    const float binWidth = sampleRate / static_cast<float>(2 * bins);
    std::vector<BandMix> mixes;
    if (bands.size() > 1)
        for (int32_t b = 0; b < bins; ++b)
            mixes.push_back(bandMix(bands, binWidth * static_cast<float>(b)));
    std::vector<float> bandLevels(bands.size());
    for (int32_t a = 0; a < angles; ++a) {
        // A single row has no spacing: it stands for the orientation itself.
        const float theta = angles > 1
            ? static_cast<float>(static_cast<double>(static_cast<float>(a) / static_cast<float>(angles - 1)) * kTwoPi)
            : 0.0f;
        for (size_t k = 0; k < bands.size(); ++k)
            bandLevels[k] = bandLevel(bands[k].curve.points, theta);
        std::vector<float>& row = gains[static_cast<size_t>(a)];
        for (int32_t b = 0; b < bins; ++b) {
            float level = 0.0f;  // no bands
            if (bands.size() == 1)
                level = bandLevels[0];
            else if (bands.size() > 1) {
                const BandMix& mix = mixes[static_cast<size_t>(b)];
                level = mixLevels(mix, bandLevels[mix.lo], bandLevels[mix.hi]);
            }
            row[static_cast<size_t>(b)] = std::pow(10.0f, level / 20.0f);
        }
    }
}

Pfr makeOmniPfr()
{
    Pfr pfr;
    pfr.name = "Omni";
    pfr.type = 0;
    for (float frequency : {125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f, 32000.0f}) {
        std::vector<PatternRow> rows;
        for (float degrees :
             {0.0f, 30.0f, 60.0f, 90.0f, 120.0f, 150.0f, 180.0f, -150.0f, -120.0f, -90.0f, -60.0f, -30.0f, 0.0f})
            rows.push_back({degrees, 0.0f});
        pfr.addBand(rows, frequency);
    }
    return pfr;
}
