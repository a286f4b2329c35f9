// The source record's pattern selection, from the source types of the pattern library.
#include "scene/source_model.h"

#include "patterns/pattern_library.h"
#include "scene/pattern_selection.h"

void SourceModel::selectPattern(int32_t bins, int32_t angles, float sampleRate)
{
    selectRecordPattern(orientation, type, pattern, patternDirty, sourcePattern, bins, angles, sampleRate);
}
