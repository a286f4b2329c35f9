// The "Strings" source pattern (type 4): wide in the mids, narrowing forward on top.
// Levels written by tools/patterns/author_patterns.py; change its anchors, not these rows.
// clang-format off
#include "patterns/builtin_patterns.h"

namespace {

// Row angles in degrees, in the order the rows are added.
constexpr float kAngles[21] = {
     -17.19f,    0.81f,   18.81f,   36.81f,   54.81f,   72.81f,   90.81f,
     108.81f,  126.81f,  144.81f,  162.81f, -179.19f, -161.19f, -143.19f,
    -125.19f, -107.19f,  -89.19f,  -71.19f,  -53.19f,  -35.19f,  -17.19f,
};

constexpr float kFrequencies[8] = {187.5f, 375, 750, 1500, 3000, 6000, 12000, 24000};

// Levels in dB, one row per band, columns as in kAngles.
constexpr float kLevels[8][21] = {
    // 187.5 Hz
    {  -1.80f,   -1.51f,   -1.85f,   -2.69f,   -3.73f,   -4.70f,   -5.30f,
       -5.61f,   -5.89f,   -6.12f,   -6.27f,   -6.35f,   -6.37f,   -6.24f,
       -5.91f,   -5.47f,   -5.00f,   -4.35f,   -3.44f,   -2.52f,   -1.80f},
    // 375 Hz
    {  -0.55f,   -0.41f,   -0.44f,   -0.54f,   -0.68f,   -0.85f,   -1.04f,
       -1.37f,   -1.87f,   -2.44f,   -2.95f,   -3.27f,   -3.45f,   -3.54f,
       -3.33f,   -2.85f,   -2.38f,   -1.93f,   -1.41f,   -0.92f,   -0.55f},
    // 750 Hz
    {  -0.94f,   -0.78f,   -0.99f,   -1.52f,   -2.21f,   -2.91f,   -3.47f,
       -3.94f,   -4.44f,   -4.89f,   -5.21f,   -5.33f,   -5.16f,   -4.74f,
       -4.17f,   -3.57f,   -3.04f,   -2.51f,   -1.92f,   -1.36f,   -0.94f},
    // 1500 Hz
    {  -0.96f,   -0.79f,   -1.07f,   -1.78f,   -2.72f,   -3.66f,   -4.42f,
       -5.07f,   -5.72f,   -6.23f,   -6.43f,   -6.17f,   -5.74f,   -5.16f,
       -4.50f,   -3.84f,   -3.25f,   -2.65f,   -2.00f,   -1.40f,   -0.96f},
    // 3000 Hz
    {  -0.96f,   -0.75f,   -0.95f,   -1.45f,   -2.15f,   -2.92f,   -3.63f,
       -4.43f,   -5.40f,   -6.35f,   -7.06f,   -7.34f,   -7.07f,   -6.40f,
       -5.50f,   -4.56f,   -3.77f,   -3.04f,   -2.24f,   -1.50f,   -0.96f},
    // 6000 Hz
    {  -2.03f,   -1.61f,   -1.98f,   -2.90f,   -4.10f,   -5.32f,   -6.28f,
       -7.08f,   -7.91f,   -8.65f,   -9.18f,   -9.38f,   -9.22f,   -8.78f,
       -8.17f,   -7.45f,   -6.73f,   -5.75f,   -4.42f,   -3.08f,   -2.03f},
    // 12000 Hz
    {  -2.42f,   -2.06f,   -2.45f,   -3.44f,   -4.78f,   -6.21f,   -7.48f,
       -8.80f,  -10.27f,  -11.47f,  -11.96f,  -11.92f,  -11.53f,  -10.62f,
       -9.42f,   -8.15f,   -7.02f,   -5.87f,   -4.56f,   -3.33f,   -2.42f},
    // 24000 Hz
    {  -2.47f,   -2.13f,   -2.50f,   -3.44f,   -4.74f,   -6.16f,   -7.46f,
       -8.93f,  -10.63f,  -12.03f,  -12.62f,  -12.56f,  -12.08f,  -11.02f,
       -9.64f,   -8.20f,   -6.97f,   -5.80f,   -4.52f,   -3.34f,   -2.47f},
};

}  // namespace

Pfr makeStringsPfr()
{
    Pfr pfr;
    pfr.type = 4;
    builtin_patterns::addBands(pfr, kFrequencies, kAngles, kLevels);
    return pfr;
}
