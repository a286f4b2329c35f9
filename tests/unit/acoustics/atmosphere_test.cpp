// The air model against physics: ISO 9613-1 absorption against the standard's published
// attenuation table, speed of sound against an independent approximation, and the table.
#include "acoustics/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// Builds the air from kilometres, degrees Celsius and percent, with 128 bins up to 24 kHz, so each
// bin is 187.5 Hz wide. It relies on a new Atmosphere starting with its dirty flag set, since
// update does nothing without it.
Atmosphere computed(float altitudeKm, float celsius, float humidityPct)
{
    Atmosphere air;
    air.altitude = altitudeKm;
    air.temperature = celsius;
    air.humidityPct = humidityPct;
    air.update(128, 48000);
    return air;
}

TEST(Atmosphere, DefaultsGiveTheExpectedAir)
{
    const Atmosphere air = computed(0, 22, 75);
    EXPECT_FLOAT_EQ(air.temperatureKelvin, 295.15f);
    EXPECT_FLOAT_EQ(air.pressure, 101325.0f);
    EXPECT_FLOAT_EQ(air.relativePressure, 1.0f);
    EXPECT_FLOAT_EQ(air.humidity, 0.75f);
    EXPECT_NEAR(air.saturationPressure, 2685, 3);
    EXPECT_NEAR(air.density, 1.1872, 0.0005);
    EXPECT_NEAR(air.speedOfSound, 345.66, 0.02);
    EXPECT_NEAR(air.waterConcentration, 1.956, 0.002);
    EXPECT_NEAR(air.oxygenRelaxation, 66545, 40);
    EXPECT_NEAR(air.nitrogenRelaxation, 559.9, 0.3);
    EXPECT_NEAR(air.gainFactor, 1.0805, 0.0002);
    // Absorption comes per metre; the factor 1000 turns it into the dB per kilometre in which
    // tables are usually given.
    EXPECT_NEAR(air.absorptionDbPerMetre(1000) * 1000, 5.53, 0.01);
    // One table row for every 100 m, so a distance of 1000 m falls on row 10.
    EXPECT_FLOAT_EQ(air.stepsPerMetre, 0.01f);
    EXPECT_EQ(air.dirty, 0);
}

// Moves altitude, temperature and humidity away from the sea-level case together, so that a term
// which vanishes or equals 1 there has to be right as well.
TEST(Atmosphere, ThinColdAirAtTwoKilometres)
{
    const Atmosphere air = computed(2, 10, 50);
    EXPECT_NEAR(air.pressure, 79596, 5);
    EXPECT_NEAR(air.speedOfSound, 337.78, 0.02);
    EXPECT_NEAR(air.waterConcentration, 0.771, 0.001);
    EXPECT_NEAR(air.oxygenRelaxation, 16670, 15);
    EXPECT_NEAR(air.nitrogenRelaxation, 171.5, 0.2);
    EXPECT_NEAR(air.absorptionDbPerMetre(1000) * 1000, 4.07, 0.01);
}

// The standard's published attenuation coefficients (dB/km, 101.325 kPa) at the exact
// octave mid-band frequencies 250 Hz to 8 kHz, printed to one decimal.
struct IsoRow {
    float celsius;
    float humidityPct;
    double dbPerKm[6];  // 250, 500, 1000, 2000, 4000, 8000 Hz
};

// GoogleTest prints the parameter with this, so a failing row is named by its climate.
std::ostream& operator<<(std::ostream& os, const IsoRow& r)
{
    return os << r.celsius << " C " << r.humidityPct << " %";
}

class IsoTable : public ::testing::TestWithParam<IsoRow> { };

TEST_P(IsoTable, AbsorptionMatchesThePublishedCoefficients)
{
    const IsoRow& row = GetParam();
    const Atmosphere air = computed(0, row.celsius, row.humidityPct);
    for (int k = 0; k < 6; ++k) {
        // The exact mid-band frequencies are powers of ten, not the rounded names: k = 0 gives
        // 251.19 Hz, k = 2 gives 1000 Hz and k = 5 gives 7943.28 Hz.
        const double f = 1000.0 * std::pow(10.0, (3.0 * k - 6.0) / 10.0);
        const double expected = row.dbPerKm[k];
        // The fixed 0.05 applies to values below 2.5 dB/km, where 2 % would be finer than the
        // printed decimal. At 117 dB/km the tolerance is 2.34.
        const double tolerance = std::max(0.02 * expected, 0.05);  // 2 %, or the table's rounding
        EXPECT_NEAR(air.absorptionDbPerMetre(static_cast<float>(f)) * 1000.0, expected, tolerance) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Published, IsoTable,
                         ::testing::Values(IsoRow {10, 70, {1.0, 1.9, 3.7, 9.7, 32.8, 117}},
                                           IsoRow {20, 70, {1.1, 2.8, 5.0, 9.0, 22.9, 76.6}},
                                           IsoRow {30, 70, {1.0, 3.1, 7.4, 12.7, 23.1, 59.3}},
                                           IsoRow {15, 20, {1.2, 2.7, 8.2, 28.2, 88.8, 202}},
                                           IsoRow {15, 50, {1.2, 2.2, 4.2, 10.8, 36.2, 129}},
                                           IsoRow {15, 80, {1.1, 2.4, 4.1, 8.3, 23.7, 82.8}}));

TEST(Atmosphere, SpeedOfSoundAgreesWithTheLinearApproximation)
{
    // c = 331.4 + 0.6 T + 0.0124 RH, a textbook fit for air near sea level.
    for (float celsius : {0.0f, 10.0f, 22.0f, 30.0f}) {
        for (float humidity : {20.0f, 50.0f, 75.0f}) {
            const Atmosphere air = computed(0, celsius, humidity);
            const double approx = 331.4 + 0.6 * celsius + 0.0124 * humidity;
            // Half a percent is about 1.7 m/s. At 22 degrees and 75 % the fit gives 345.53,
            // against the model's 345.66.
            EXPECT_NEAR(air.speedOfSound, approx, 0.005 * approx) << celsius << " C " << humidity << " %";
        }
    }
}

// The working fraction stays within 0.01 and 0.99, while humidityPct keeps what the caller set,
// even 120.
TEST(Atmosphere, HumidityIsClampedButTheInputKept)
{
    EXPECT_FLOAT_EQ(computed(0, 20, 0).humidity, 0.01f);
    const Atmosphere wet = computed(0, 20, 120);
    EXPECT_FLOAT_EQ(wet.humidity, 0.99f);
    EXPECT_EQ(wet.humidityPct, 120.0f);
}

// At 95 degrees water's saturation pressure is far above the thin air's own pressure, so without
// the cap the water share would exceed the whole. With it, the share is at most the humidity limit
// of 0.99; the 1e-6 allows for float rounding.
TEST(Atmosphere, HotAirHighUpCapsTheSaturationPressure)
{
    const Atmosphere air = computed(30, 95, 99);
    EXPECT_LE(air.saturationPressure, air.pressure);
    EXPECT_LE(air.waterFraction, 0.99f + 1e-6f);
    EXPECT_TRUE(std::isfinite(air.speedOfSound));
}

TEST(AtmosphereTable, RowsFallOffWithDistanceAndFrequencyFromTheLevelFactor)
{
    const Atmosphere air = computed(0, 22, 75);
    ASSERT_EQ(air.airGains.size(), 100u);
    ASSERT_EQ(air.airGains[0].size(), 128u);
    // Row 0 is distance zero: nothing is absorbed there, so every bin equals the level factor
    // exactly.
    for (float g : air.airGains[0])
        EXPECT_EQ(g, air.gainFactor);
    for (const auto& row : air.airGains)
        EXPECT_EQ(row[0], air.gainFactor) << "0 Hz is not absorbed";
    // Row 10 is 1000 m; bin 5.333 would be 1000 Hz: check a bin against the formula.
    const float f = 187.5f * 16;  // bin 16: 3000 Hz
    // A loss in dB becomes an amplitude factor through 10^(-dB / 20), which is then scaled by the
    // level factor as the table's entries are.
    const double expected = std::pow(10.0, -air.absorptionDbPerMetre(f) * 1000.0 / 20.0) * air.gainFactor;
    EXPECT_NEAR(air.airGains[10][16], expected, 1e-5);
    // 1500 Hz loses about 80 dB over 10 km; 24 kHz about 60 dB over the first 100 m.
    for (size_t i = 1; i < air.airGains.size(); ++i)
        EXPECT_LT(air.airGains[i][8], air.airGains[i - 1][8]);
    // Checked on the 100 m row because far rows lose thousands of dB in the top bins. Their gains
    // would round to zero, and equal neighbours would fail a strict comparison.
    for (size_t b = 1; b < 128; ++b)
        EXPECT_LT(air.airGains[1][b], air.airGains[1][b - 1]);
}

TEST(AtmosphereTable, TheThousandMetreEntryAtOneKilohertz)
{
    Atmosphere air;
    // 24 bins over 24 kHz put bin 1 at exactly 1000 Hz. With the fields left as constructed, about
    // 5.53 dB is lost over 1000 m, a factor of 0.529; times the level factor 1.0805 this gives
    // 0.571.
    air.update(24, 48000);  // bin width 1000 Hz
    EXPECT_NEAR(air.airGains[10][1], 0.571, 0.001);
}

TEST(AtmosphereTable, AnUpdateWithoutTheFlagChangesNothing)
{
    Atmosphere air = computed(0, 22, 75);
    const auto before = air.airGains;
    // Writing the field does not raise the dirty flag, which the first update cleared. Code that
    // changes an input must set the flag itself, or the next update is skipped.
    air.temperature = 40;
    air.update(64, 44100);
    // The comparison covers row lengths too, so it would also notice if the new count of 64 bins
    // had been taken up.
    EXPECT_EQ(air.airGains, before);
    EXPECT_FLOAT_EQ(air.temperatureKelvin, 295.15f);
}

TEST(AtmosphereTable, NoBinsGiveEmptyRows)
{
    Atmosphere air;
    // With no bins the 100 distance rows still exist, so indexing by distance stays valid, and the
    // scalar values are still computed.
    air.update(0, 48000);
    ASSERT_EQ(air.airGains.size(), 100u);
    EXPECT_TRUE(air.airGains[3].empty());
    EXPECT_TRUE(std::isfinite(air.speedOfSound));
}

}  // namespace
