// The makers of the per-source engine objects, mirrored by the destroyers declared in
// scene/source_objects.h: every convolution channel and simulation goes through these pairs.
#pragma once

#include "scene/source_objects.h"

// A channel of `irSeconds` at `sampleRate` (the convolver is laid out at its first block).
// [audio, a source's set-up: the owner's own entry under the shared hold; tests]
ConvolutionChannel* createChannel(float irSeconds, float sampleRate);
// A simulation that has not been set up. [as createChannel]
SourceSimulation* createSimulation();
