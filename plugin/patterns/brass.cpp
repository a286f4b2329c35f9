// The "Brass" source pattern (type 2): a forward bell; sides fall below the back on top.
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
    {  -0.54f,   -0.45f,   -0.56f,   -0.83f,   -1.20f,   -1.58f,   -1.91f,
       -2.22f,   -2.55f,   -2.86f,   -3.09f,   -3.18f,   -3.05f,   -2.72f,
       -2.29f,   -1.85f,   -1.50f,   -1.22f,   -0.94f,   -0.71f,   -0.54f},
    // 375 Hz
    {  -1.01f,   -0.90f,   -1.07f,   -1.49f,   -2.04f,   -2.58f,   -2.98f,
       -3.28f,   -3.57f,   -3.83f,   -4.01f,   -4.08f,   -3.96f,   -3.66f,
       -3.26f,   -2.83f,   -2.46f,   -2.09f,   -1.68f,   -1.30f,   -1.01f},
    // 750 Hz
    {  -1.29f,   -1.14f,   -1.36f,   -1.90f,   -2.58f,   -3.23f,   -3.66f,
       -3.93f,   -4.18f,   -4.39f,   -4.53f,   -4.58f,   -4.48f,   -4.22f,
       -3.86f,   -3.47f,   -3.10f,   -2.68f,   -2.17f,   -1.67f,   -1.29f},
    // 1500 Hz
    {  -2.23f,   -1.91f,   -2.25f,   -3.09f,   -4.15f,   -5.16f,   -5.85f,
       -6.28f,   -6.69f,   -7.02f,   -7.26f,   -7.37f,   -7.39f,   -7.24f,
       -6.85f,   -6.34f,   -5.80f,   -5.06f,   -4.06f,   -3.03f,   -2.23f},
    // 3000 Hz
    {  -2.76f,   -2.34f,   -2.98f,   -4.19f,   -5.61f,   -7.16f,   -8.52f,
       -9.21f,   -9.51f,   -9.44f,   -9.26f,   -9.05f,   -8.81f,   -8.51f,
       -8.14f,   -7.71f,   -7.21f,   -6.36f,   -5.11f,   -3.80f,   -2.76f},
    // 6000 Hz
    {  -3.27f,   -2.81f,   -3.58f,   -5.04f,   -6.74f,   -8.61f,  -10.25f,
      -10.87f,  -11.12f,  -10.94f,  -10.53f,  -10.11f,   -9.77f,   -9.44f,
       -9.08f,   -8.66f,   -8.15f,   -7.23f,   -5.86f,   -4.41f,   -3.27f},
    // 12000 Hz
    {  -3.49f,   -3.10f,   -3.84f,   -5.23f,   -6.85f,   -8.63f,  -10.19f,
       -9.76f,   -8.83f,   -7.90f,   -6.97f,   -6.42f,   -6.44f,   -6.48f,
       -6.55f,   -6.74f,   -6.89f,   -6.50f,   -5.56f,   -4.43f,   -3.49f},
    // 24000 Hz
    {  -3.52f,   -3.15f,   -3.92f,   -5.36f,   -7.04f,   -8.89f,  -10.51f,
      -10.00f,   -8.89f,   -7.80f,   -6.75f,   -6.14f,   -6.16f,   -6.22f,
       -6.30f,   -6.51f,   -6.68f,   -6.31f,   -5.44f,   -4.39f,   -3.52f},
};

}  // namespace

Pfr makeBrassPfr()
{
    Pfr pfr;
    pfr.type = 2;
    builtin_patterns::addBands(pfr, kFrequencies, kAngles, kLevels);
    return pfr;
}
