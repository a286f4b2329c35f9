// BakedTable2D: a function of two variables sampled on a grid, with its running integral
// along x; BakedIntensityGaussian: the diffuse-reflection lobe the simulation integrates.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct BakedTable2D {
    BakedTable2D(float nx, float ny, float xmin, float xmax, float ymin, float ymax);

    // Samples F row by row (x outer), then the running integrals. F must not be empty.
    void bake(const std::function<void(float x, float y, float& out)>& F);
    // The running integrals of `values` along x, as bake ends with.
    void integrate();
    // The x of sample i and the y of sample j.
    float xAt(uint64_t i) const;
    float yAt(uint64_t j) const;
    void resize();

    // Index of an x or y value: truncated, negative and NaN to 0, capped at the last sample.
    uint64_t xIndex(float x) const { return index((x - xmin) * xScale, nx); }
    uint64_t yIndex(float y) const { return index((y - ymin) * yScale, ny); }

    uint64_t nx;
    uint64_t ny;
    float nxValue;
    float nyValue;
    float xmin, xmax;
    float ymin, ymax;
    float xRange, yRange;
    float xScale, yScale;  // samples per unit
    float dx, dy;
    std::vector<std::vector<float>> values;  // [x sample][y sample]
    std::vector<std::vector<float>> integralX;  // left Riemann sums of values along x

private:
    static uint64_t index(float position, uint64_t count)
    {
        if (!(position > 0) || count == 0)
            return 0;
        const uint64_t last = count - 1;
        return position >= static_cast<float>(last) ? last : static_cast<uint64_t>(position);
    }
};

// 1000 x 1000 samples: x an angle off the beam axis in units of pi over [-1, 1], y a bin's
// diffusion over [0, 1].
struct BakedIntensityGaussian : BakedTable2D {
    BakedIntensityGaussian();
    static void lobe(float x, float y, float& out);
};

// The process-wide lobe table, built on first use (about 36 ms); read-only afterwards.
// [thread-safe]
const BakedIntensityGaussian& intensityTable();
