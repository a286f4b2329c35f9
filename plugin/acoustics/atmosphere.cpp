// The air model: barometric pressure, moist-air density and speed of sound, and the
// ISO 9613-1 pure-tone absorption baked into amplitude gains over distance and bin.
#include "acoustics/atmosphere.h"

#include <cmath>

// Turns altitude, temperature and humidity into the air's derived values and a table of amplitude
// gains by distance and bin. The order inside update matters: pressure feeds the density and the
// relaxation frequencies, and absorptionDbPerMetre reads those members back while the table is
// filled. Nothing happens unless dirty is set, so a new bin count or sample rate alone does not
// rebuild the table.
void Atmosphere::update(int32_t bins, float sampleRate)
{
    if (!dirty)
        return;
    dirty = 0;

    humidity = humidityPct / 100.0f;
    if (static_cast<double>(humidity) < 0.01)
        humidity = 0.01f;
    if (static_cast<double>(humidity) > 0.99)
        humidity = 0.99f;

    const float T = temperature + 273.15f;
    temperatureKelvin = T;
    altitudeMetres = altitude * 1000.0f;

    // Isothermal barometric formula.
    pressure = seaLevelPressure * std::exp(altitudeMetres * (molarMassDryAir * -gravity) / (T * gasConstant));
    saturationPressure = 610.94f * std::exp((0.0036609923f - 1.0f / T) * 5425.1626f);
    if (saturationPressure > pressure)
        saturationPressure = pressure;  // very hot air at altitude: water at most the humidity

    vapourPressure = humidity * saturationPressure;
    waterFraction = vapourPressure / pressure;
    dryFraction = 1.0f - waterFraction;
    molarMass = dryFraction * molarMassDryAir + waterFraction * molarMassWater;
    density = pressure * molarMass / (T * gasConstant);
    relativePressure = pressure / standardPressure;

    const double Td = T;
    const double pr = relativePressure;
    const double C = 4.6151 - 6.8346 * std::pow(273.16 / Td, 1.261);
    // At 22 degrees, 75 % humidity and sea level, C is about -1.58, so h is about 0.026 * 75 =
    // 1.96.
    const double h = std::pow(10.0, C) * (static_cast<double>(humidity) * 100.0) / pr;
    const double ratio = Td / 293.15;
    isoExponent = static_cast<float>(C);
    waterConcentration = static_cast<float>(h);
    temperatureRatio = static_cast<float>(ratio);
    oxygenRelaxation = static_cast<float>(pr * (24.0 + 40400.0 * h * (0.02 + h) / (0.391 + h)));
    nitrogenRelaxation = static_cast<float>(pr * std::pow(ratio, -0.5) *
                                            (9.0 + 280.0 * h * std::exp(-4.170 * (std::pow(ratio, -1.0 / 3.0) - 1.0))));

    gainFactor = (T / 273.15f) * (pressure / seaLevelPressure);
    speedOfSound = std::sqrt(heatCapacityRatio * pressure / density);
    stepsPerMetre = static_cast<float>(distanceSteps) / maxDistance;

    // Sized before the early return, so the table never keeps rows of an earlier shape.
    airGains.assign(distanceSteps > 0 ? static_cast<size_t>(distanceSteps) : 0,
                    std::vector<float>(bins > 0 ? static_cast<size_t>(bins) : 0));
    if (distanceSteps < 1 || bins < 1)
        return;

    // Bins stop just below Nyquist: 128 bins at 48000 Hz are 187.5 Hz apart and end at 23812.5 Hz.
    const float binWidth = sampleRate / static_cast<float>(2 * bins);
    std::vector<float> alpha(static_cast<size_t>(bins));
    for (int32_t b = 0; b < bins; ++b)
        alpha[static_cast<size_t>(b)] = absorptionDbPerMetre(binWidth * static_cast<float>(b));
    for (int32_t i = 0; i < distanceSteps; ++i) {
        // The last row stays one step short of maxDistance: 9900 m with the defaults.
        const float d = maxDistance * (static_cast<float>(i) / static_cast<float>(distanceSteps));
        std::vector<float>& row = airGains[static_cast<size_t>(i)];
        for (int32_t b = 0; b < bins; ++b) {
            // Over 1000 m, 0.01 dB per metre gives 10^-0.5, about 0.316, before gainFactor.
            const float exponent = (d / 1000.0f) * (alpha[static_cast<size_t>(b)] * -1000.0f) / 20.0f;
            row[static_cast<size_t>(b)] = std::pow(10.0f, exponent) * gainFactor;
        }
    }
}

// Needs a finished update, since relativePressure, a divisor here, starts at 0. A frequency of 0
// then gives 0 dB, because f2 multiplies the whole sum.
float Atmosphere::absorptionDbPerMetre(float frequency) const
{
    const double f2 = static_cast<double>(frequency) * frequency;
    const double T = temperatureKelvin;
    const double ratio = temperatureRatio;
    const double frO = oxygenRelaxation;
    const double frN = nitrogenRelaxation;
    const double alpha = 8.686 * f2 *
        (1.84e-11 / relativePressure * std::sqrt(ratio) +
         std::pow(ratio, -2.5) *
             (0.01275 * std::exp(-2239.1 / T) / (frO + f2 / frO) + 0.1068 * std::exp(-3352.0 / T) / (frN + f2 / frN)));
    return static_cast<float>(alpha);
}
