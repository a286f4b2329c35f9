// The microphone record's pattern selection, from the microphone types of the pattern
// library, and the output its channel feeds.
#include "scene/mic_model.h"

#include "patterns/pattern_library.h"
#include "scene/pattern_selection.h"

#include <cmath>

void MicModel::selectPattern(int32_t bins, int32_t angles, float sampleRate)
{
    selectRecordPattern(orientation, type, pattern, patternDirty, micPattern, bins, angles, sampleRate);
}

int outputIndexOfChannel(float channel)
{
    if (!(channel >= 1.0f))  // also NaN
        return 0;
    if (channel >= 8.0f)
        return 7;
    return static_cast<int>(std::round(channel)) - 1;  // std::round: halves away from zero
}
