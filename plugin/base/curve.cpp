// Linear resampling of control points onto an even grid.
#include "base/curve.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

void Curve::resample(const std::vector<Pos>& control)
{
    const size_t n = control.size();
    if (n < 2)
        throw std::invalid_argument("At least two points are required for interpolation.");

    points.resize(resolution);
    if (resolution == 0)
        return;

    const Pos first = control.front();
    // resolution 1 would divide by zero; a single point at the first control point is the sane reading
    const float step = resolution > 1 ? (control[n - 1].x - first.x) / static_cast<float>(resolution - 1) : 0.0f;

    size_t s = 0;  // current segment; the walk never goes back
    for (uint64_t k = 0; k < resolution; ++k) {
        const float x = std::fma(static_cast<float>(k), step, first.x);
        while (s < n - 2 && x > control[s + 1].x)
            ++s;
        const Pos a = control[s];
        const Pos b = control[s + 1];
        const float t = (x - a.x) / (b.x - a.x);
        points[k] = Pos(x, std::fma(t, b.y - a.y, a.y));
    }
}

float Curve::valueAt(float x) const
{
    const size_t n = points.size();
    if (n == 0 || std::isnan(x))
        return std::nanf("");
    if (points[0].x >= x)
        return points[0].y;
    if (points[n - 1].x <= x)
        return points[n - 1].y;

    // Bisection; when it ends without an exact knot, points[hi] < x < points[lo].
    ptrdiff_t lo = 0;
    ptrdiff_t hi = static_cast<ptrdiff_t>(n) - 1;
    while (hi >= lo) {
        const ptrdiff_t mid = lo + (hi - lo) / 2;
        if (points[mid].x == x)
            return points[mid].y;
        if (points[mid].x < x)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Unsorted or NaN knots (a bad state document) can end the search off the ends.
    if (hi < 0 || lo >= static_cast<ptrdiff_t>(n))
        return std::nanf("");
    const Pos a = points[hi];
    const Pos b = points[lo];
    return std::fma((x - a.x) / (b.x - a.x), b.y - a.y, a.y);
}
