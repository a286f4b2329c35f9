// The microphone record's pattern selection, from the microphone types of the pattern
// library, the release of its channels and the output its channel feeds.
#include "scene/mic_model.h"

#include "patterns/pattern_library.h"
#include "scene/pattern_selection.h"
#include "scene/source_objects.h"

#include <cmath>

void MicModel::selectPattern(int32_t bins, int32_t angles, float sampleRate)
{
    selectRecordPattern(orientation, type, pattern, patternDirty, micPattern, bins, angles, sampleRate);
}

void MicModel::destroyChannels()
{
    for (ConvolutionChannel* c : channels)
        destroyChannel(c);
    channels.clear();
}

int outputIndexOfChannel(float channel)
{
    if (!(channel >= 1.0f))  // also NaN
        return 0;
    if (channel >= 8.0f)
        return 7;
    return static_cast<int>(std::round(channel)) - 1;  // std::round: halves away from zero
}
