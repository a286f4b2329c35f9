// WAV files for the host tool: reads 16-bit PCM or 32-bit float, writes 32-bit float.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavAudio {
    uint32_t sampleRate = 0;
    std::vector<std::vector<float>> channels;  // equal lengths
};

// Throws std::runtime_error for a file it cannot read or a format it does not know.
WavAudio readWav(const std::string& path);

// IEEE float, little-endian, interleaved. Throws std::runtime_error when writing fails.
void writeFloatWav(const std::string& path, const WavAudio& audio);
