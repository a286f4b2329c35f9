// The generated mono inputs of the host tool: an impulse, clicks, a sine, a noise burst.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class TestSignal { impulse, clicks, sine, noise };

// The clicks' spacing: past a room's direct sound and first echoes, yet several per second.
constexpr double kClickInterval = 0.5;

// "impulse", "clicks", "sine" or "noise".
std::optional<TestSignal> parseTestSignal(const std::string& name);

// `frames` samples: a unit impulse at frame 0; unit impulses every kClickInterval seconds
// from frame 0, so a render before and after an edit can be compared; a sine of `frequency` Hz at half scale; or
// 100 ms of half-scale white noise from a fixed seed, so renders repeat. Silence follows.
std::vector<float> makeTestSignal(TestSignal signal, double sampleRate, size_t frames, double frequency = 440.0);
