// The "Winds" source pattern (type 3): the least directional source, a broad front lobe.
// Levels written by tools/patterns/author_patterns.py; change its anchors, not these rows.
// clang-format off
#include "patterns/builtin_patterns.h"

namespace {

// Row angles in degrees, in the order the rows are added.
constexpr float kAngles[13] = {
       0.0f,   30.0f,   60.0f,   90.0f,  120.0f,  150.0f,  180.0f,
    -150.0f, -120.0f,  -90.0f,  -60.0f,  -30.0f,    0.0f,
};

constexpr float kFrequencies[8] = {187.5f, 375, 750, 1500, 3000, 6000, 12000, 24000};

// Levels in dB, one row per band, columns as in kAngles.
constexpr float kLevels[8][13] = {
    // 187.5 Hz
    { -0.97f,  -1.18f,  -1.66f,  -2.21f,  -2.89f,  -3.47f,  -3.67f,
      -3.40f,  -2.75f,  -2.04f,  -1.55f,  -1.14f,  -0.97f},
    // 375 Hz
    { -0.97f,  -1.18f,  -1.66f,  -2.21f,  -2.89f,  -3.47f,  -3.67f,
      -3.40f,  -2.75f,  -2.04f,  -1.55f,  -1.14f,  -0.97f},
    // 750 Hz
    { -0.97f,  -1.18f,  -1.66f,  -2.21f,  -2.89f,  -3.48f,  -3.67f,
      -3.41f,  -2.75f,  -2.04f,  -1.55f,  -1.14f,  -0.97f},
    // 1500 Hz
    { -1.27f,  -1.58f,  -2.29f,  -3.02f,  -3.82f,  -4.66f,  -5.04f,
      -4.61f,  -3.70f,  -2.86f,  -2.18f,  -1.55f,  -1.27f},
    // 3000 Hz
    { -1.74f,  -2.10f,  -2.92f,  -3.79f,  -4.81f,  -5.90f,  -6.41f,
      -6.00f,  -5.09f,  -4.16f,  -3.19f,  -2.19f,  -1.74f},
    // 6000 Hz
    { -2.31f,  -2.88f,  -4.16f,  -5.46f,  -6.83f,  -8.23f,  -8.87f,
      -8.23f,  -6.82f,  -5.45f,  -4.15f,  -2.88f,  -2.31f},
    // 12000 Hz
    { -1.84f,  -2.21f,  -3.05f,  -3.97f,  -5.09f,  -6.30f,  -6.87f,
      -6.37f,  -5.28f,  -4.22f,  -3.23f,  -2.27f,  -1.84f},
    // 24000 Hz
    { -1.99f,  -2.37f,  -3.23f,  -4.16f,  -5.25f,  -6.43f,  -6.98f,
      -6.47f,  -5.35f,  -4.29f,  -3.33f,  -2.40f,  -1.99f},
};

}  // namespace

Pfr makeWindsPfr()
{
    Pfr pfr;
    pfr.type = 3;
    builtin_patterns::addBands(pfr, kFrequencies, kAngles, kLevels);
    return pfr;
}
