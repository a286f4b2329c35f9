// MicModel: one microphone of the scene with its directivity pattern, the output channel it
// feeds and one convolution channel per source.
#pragma once

#include "base/pos.h"

#include <cstdint>
#include <vector>

struct ConvolutionChannel;
struct Pfr;

struct MicModel {
    Pos pos = Pos(0, 0);
    Pos orientation = Pos(0, 1);
    std::vector<ConvolutionChannel*> channels;  // entry i: source i; made and destroyed by the engine
    float gain = 0;  // dB
    float type = 0;  // pattern index, rounded when used
    float band = 1000;  // Hz (not saved)
    float channel = 1;  // output channel 1..8, rounded and clamped when used
    int32_t selected = 0;
    Pfr* pattern = nullptr;  // shared, not owned
    uint8_t patternDirty = 1;
    uint8_t deleteMark = 0;

    // As SourceModel::selectPattern, with the microphone types.
    void selectPattern(int32_t bins, int32_t angles, float sampleRate);
    // Destroys every channel of the table and empties it; copies of the record still hold
    // the pointers and must go unused. [main or audio; the scene held exclusive]
    void destroyChannels();
};

// Output index 0..7 of a microphone channel: rounded half away from zero, clamped to 1..8.
int outputIndexOfChannel(float channel);
