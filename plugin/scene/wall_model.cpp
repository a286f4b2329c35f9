// The wall record: its default curves, and wall preparation, which derives the geometry and
// the per-bin reflectivity and diffusivity tables that the particle tracer multiplies with.
#include "scene/wall_model.h"

#include "base/maths.h"

#include <cmath>

namespace {

// min(value, limit) that keeps a NaN value NaN, so a wall with an empty curve stays silent.
float capped(float value, float limit)
{
    return limit < value ? limit : value;
}

// A reflectivity in [0, 0.99], NaN kept: a negative one from a state text would flip the
// sign at every reflection and grow the response without bound.
float reflectivityInRange(float value)
{
    return value < 0 ? 0.0f : capped(value, 0.99f);
}

}  // namespace

WallModel::WallModel()
{
    reflectivity.resolution = 100;
    reflectivity.points.resize(16);
    diffusivity.resolution = 100;
    diffusivity.points.resize(16);
}

WallModel::WallModel(WallPoint start_, WallPoint end_) : start(start_), end(end_)
{
    reflectivity.resolution = 100;
    reflectivity.resample({Pos(0, 0.95f), Pos(12000, 0.80f), Pos(24000, 0.40f)});
    diffusivity.resolution = 100;
    diffusivity.resample({Pos(0, 0.0f), Pos(24000, 1.0f)});
}

void WallModel::prepare(int32_t bins, float sampleRate)
{
    dirty = 0;
    direction = unit(minus(end.pos, start.pos));
    normal = unit(Pos(-direction.y, direction.x));

    const size_t count = bins > 0 ? static_cast<size_t>(bins) : 0;
    reflectivityBins.resize(count);
    diffusivityBins.resize(count);
    if (bins < 1)
        return;

    const float fStep = sampleRate / static_cast<float>(2 * bins);
    for (size_t b = 0; b < count; ++b) {
        const float f = fStep * static_cast<float>(b);
        reflectivityBins[b] = reflectivityInRange(reflectivity.valueAt(f));
        const double d = capped(diffusivity.valueAt(f), 0.99f);
        diffusivityBins[b] = static_cast<float>(std::tan(d * kHalfPi));
    }
}
