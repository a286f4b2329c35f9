// The baked lobe table: sampling, running integrals and the lobe function.
#include "acoustics/baked_table.h"

#include "base/maths.h"

#include <cmath>

BakedTable2D::BakedTable2D(float nx_, float ny_, float xmin_, float xmax_, float ymin_, float ymax_)
    : nx(nx_ > 0 ? static_cast<uint64_t>(nx_) : 0), ny(ny_ > 0 ? static_cast<uint64_t>(ny_) : 0), nxValue(nx_),
      nyValue(ny_), xmin(xmin_), xmax(xmax_), ymin(ymin_), ymax(ymax_), xRange(xmax_ - xmin_), yRange(ymax_ - ymin_),
      xScale(nx_ / xRange), yScale(ny_ / yRange), dx(xRange / nx_), dy(yRange / ny_)
{
    resize();
}

void BakedTable2D::resize()
{
    values.assign(nx, std::vector<float>(ny, 0.0f));
    integralX.assign(nx, std::vector<float>(ny, 0.0f));
}

float BakedTable2D::xAt(uint64_t i) const
{
    return std::fma(static_cast<float>(i), dx, xmin);
}

float BakedTable2D::yAt(uint64_t j) const
{
    return std::fma(static_cast<float>(j), dy, ymin);
}

void BakedTable2D::bake(const std::function<void(float, float, float&)>& F)
{
    if (nx == 0 || ny == 0)
        return;
    for (uint64_t i = 0; i < nx; ++i) {
        const float x = xAt(i);
        for (uint64_t j = 0; j < ny; ++j)
            F(x, yAt(j), values[i][j]);
    }
    integrate();
}

void BakedTable2D::integrate()
{
    if (nx == 0 || ny == 0)
        return;
    for (uint64_t j = 0; j < ny; ++j)
        integralX[0][j] = 0;
    for (uint64_t i = 1; i < nx; ++i)
        for (uint64_t j = 0; j < ny; ++j)
            integralX[i][j] = std::fma(values[i - 1][j], dx, integralX[i - 1][j]);
}

namespace {

// The lobe's factors that depend on the diffusion y alone: the width t and the scale.
struct LobeColumn {
    float t;
    float scale;
};

LobeColumn lobeColumn(float y)
{
    const double halfPi = static_cast<float>(kHalfPi);
    const float t = static_cast<float>(std::tan((0.99f * y + 0.01) * halfPi));
    const float offset = y - 0.6f;
    const float norm = static_cast<float>(1.0 / (1.33f - 0.53f * (static_cast<double>(offset) * offset)));
    return {t, ((t + 1) / t) * (norm * 0.3989423f)};
}

float lobeAt(float tanX, const LobeColumn& column)
{
    const float u = tanX / column.t;
    return static_cast<float>(column.scale * std::exp(-static_cast<double>(u) * u / 2));
}

float tanOfAngle(float x)
{
    return std::tan(x * static_cast<float>(kHalfPi));
}

}  // namespace

// The same samples as bake(lobe), bit for bit, with the tangents and the column factors
// computed once per row and column instead of once per sample: the table is built while the
// host waits for the first instance.
BakedIntensityGaussian::BakedIntensityGaussian() : BakedTable2D(1000, 1000, -1, 1, 0, 1)
{
    std::vector<LobeColumn> columns(ny);
    for (uint64_t j = 0; j < ny; ++j)
        columns[j] = lobeColumn(yAt(j));
    for (uint64_t i = 0; i < nx; ++i) {
        const float tanX = tanOfAngle(xAt(i));
        std::vector<float>& row = values[i];
        for (uint64_t j = 0; j < ny; ++j)
            row[j] = lobeAt(tanX, columns[j]);
    }
    integrate();
}

void BakedIntensityGaussian::lobe(float x, float y, float& out)
{
    out = lobeAt(tanOfAngle(x), lobeColumn(y));
}

const BakedIntensityGaussian& intensityTable()
{
    static const BakedIntensityGaussian table;
    return table;
}
