// ConvolutionChannel: convolves one source's input into one microphone's output.
// Owned by the Controller through the microphone's per-source table.
#pragma once

// The impulse response and its two-stage convolver come with the convolution engine;
// until then the scene only owns, moves and frees channels.
struct ConvolutionChannel {};
