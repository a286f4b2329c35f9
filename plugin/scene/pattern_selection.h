// Choosing and baking a scene record's directivity pattern from its type: the rule the
// source and microphone records share.
#pragma once

#include "base/pos.h"

#include <cstdint>

struct Pfr;

// Nearest integer of a pattern type, halves away from zero; -1 (no pattern) for NaN or a
// value beyond any type, where a plain conversion would be undefined.
int roundedPatternType(float type);

// A record's selection: normalises `orientation`, points `pattern` at `builtIn` of the
// rounded `type` (a type that names none keeps the current pattern, "Omni" when unset) and
// bakes it when its type was not the wanted one, its key (bins, angles, rate) differs or it
// is marked dirty; clears `patternDirty`. [audio; the scene update, exclusive]
void selectRecordPattern(Pos& orientation, float type, Pfr*& pattern, uint8_t& patternDirty, Pfr* (*builtIn)(int),
                         int32_t bins, int32_t angles, float sampleRate);
