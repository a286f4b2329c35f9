// Mathematical constants shared by the engine, in double precision; a float user converts
// them once (static_cast<float>(kTwoPi) is the float nearest 2 pi).
#pragma once

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;
