// Rendering a mono signal through a plug-in instance, block by block.
#pragma once

#include "plugin_instance.h"

#include <cstdint>
#include <vector>

// The instance must be processing with a maximum block of at least `blockSize`. The signal
// feeds the first input channel (other inputs get silence); returns every output channel,
// as long as the signal. `inPlace`: the first output channel's buffer doubles as the input.
std::vector<std::vector<float>> renderMono(PluginInstance& instance, const std::vector<float>& signal,
                                           int32_t blockSize, bool inPlace);
