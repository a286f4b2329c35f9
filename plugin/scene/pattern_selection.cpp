// Choosing and baking a record's directivity pattern from its type.
#include "scene/pattern_selection.h"

#include "patterns/pattern_library.h"

#include <cmath>

int roundedPatternType(float type)
{
    if (!(std::fabs(type) < 1e6f))  // also NaN
        return -1;
    return static_cast<int>(std::round(type));
}

namespace {

void normalise(Pos& v)
{
    const float length = std::sqrt(std::fma(v.x, v.x, v.y * v.y));
    if (!(length > 0.0f) || !std::isfinite(length))
        return;  // no direction to keep: leave the record as it is
    v.x /= length;
    v.y /= length;
}

}  // namespace

void selectRecordPattern(Pos& orientation, float type, Pfr*& pattern, uint8_t& patternDirty, Pfr* (*builtIn)(int),
                         int32_t bins, int32_t angles, float sampleRate)
{
    patternDirty = 0;
    normalise(orientation);
    Pfr* current = pattern != nullptr ? pattern : omniPattern();
    const int wanted = roundedPatternType(type);
    if (current->type != wanted) {
        if (Pfr* chosen = builtIn(wanted))
            current = chosen;
        current->dirty = 1;  // a switch always rebakes the chosen shared instance
    }
    if (current->bakedBins != bins || current->bakedAngles != angles || !(current->bakedRate == sampleRate))
        current->dirty = 1;
    if (current->dirty)
        current->bake(bins, angles, sampleRate);
    pattern = current;
}
