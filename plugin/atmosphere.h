// Atmosphere: the air of the scene (altitude, temperature, humidity) that sets the speed
// of sound and the air absorption; the derived tables are computed by its update.
#pragma once

#include <cstdint>

struct Atmosphere {
    float altitude = 0.0f;      // km
    float temperature = 22.0f;  // degrees Celsius
    float humidityPct = 75.0f;  // relative humidity, percent
    uint8_t dirty = 1;          // derived values are due at the next scene update
};
