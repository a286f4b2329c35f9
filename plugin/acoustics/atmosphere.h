// Atmosphere: the air of the scene. From altitude, temperature and humidity it derives the
// pressure, the speed of sound and the ISO 9613-1 absorption, baked over distance and bin.
#pragma once

#include <cstdint>
#include <vector>

struct Atmosphere {
    uint8_t dirty = 1;  // `update` must recompute
    float standardPressure = 101325;  // Pa, reference pressure of ISO 9613-1
    float molarMassDryAir = 0.02897f;  // kg/mol
    float molarMassWater = 0.018015f;  // kg/mol
    float heatCapacityRatio = 1.4f;
    float gasConstant = 8.314f;  // J/(mol K)
    float seaLevelPressure = 101325;  // Pa
    float gravity = 9.80665f;  // m/s^2

    float altitude = 0;  // input, km
    float temperature = 22;  // input, degrees Celsius
    float humidityPct = 75;  // input, relative humidity in percent

    float humidity = 0;  // fraction, clamped to [0.01, 0.99]
    float altitudeMetres = 0;
    float temperatureKelvin = 0;
    float saturationPressure = 0;  // Pa
    float pressure = 0;  // Pa
    float relativePressure = 0;  // pressure / standardPressure
    float vapourPressure = 0;  // Pa
    float waterFraction = 0;  // mole fraction of water vapour
    float dryFraction = 0;
    float molarMass = 0;  // kg/mol of the moist air
    float density = 0;  // kg/m^3
    float gainFactor = 0;  // level factor in every table entry
    float speedOfSound = 0;  // m/s

    std::vector<std::vector<float>> airGains;  // [distance row][bin], amplitude factors
    int32_t distanceSteps = 100;
    float maxDistance = 10000;  // m; rows are maxDistance / distanceSteps apart
    float stepsPerMetre = -1;  // rows per metre; -1 until the first update

    float isoExponent = 0;  // C: saturation pressure over the reference is 10^C
    float waterConcentration = 0;  // h, molar concentration of water vapour in percent
    float temperatureRatio = 0;  // T / 293.15
    float oxygenRelaxation = 0;  // Hz
    float nitrogenRelaxation = 0;  // Hz

    // Recomputes every derived value and the table when `dirty` is set.
    // [audio or main; the caller holds the scene exclusive]
    void update(int32_t bins, float sampleRate);

    // Absorption in dB per metre at `frequency` Hz for the current derived values; the
    // editor's absorption plot evaluates the same formula. [any; reads derived values only]
    float absorptionDbPerMetre(float frequency) const;
};
