// The baked tables: grid, sampling order, running integrals and the index rule on a small
// table; the shared lobe table against the lobe formula and its closed-form integral.
#include "acoustics/baked_table.h"

#include "base/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

// --- the general table ---

TEST(BakedTable2D, ConstructorSetsTheGridAndZeroMatrices)
{
    const BakedTable2D table(4, 3, -1, 1, 0, 3);
    EXPECT_EQ(table.nx, 4u);
    EXPECT_EQ(table.ny, 3u);
    EXPECT_EQ(table.xRange, 2.0f);
    EXPECT_EQ(table.yRange, 3.0f);
    EXPECT_EQ(table.xScale, 2.0f);
    EXPECT_EQ(table.yScale, 1.0f);
    EXPECT_EQ(table.dx, 0.5f);
    EXPECT_EQ(table.dy, 1.0f);
    ASSERT_EQ(table.values.size(), 4u);
    ASSERT_EQ(table.integralX.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(table.values[i].size(), 3u);
        ASSERT_EQ(table.integralX[i].size(), 3u);
        for (size_t j = 0; j < 3; ++j)
            EXPECT_TRUE(table.values[i][j] == 0.0f && table.integralX[i][j] == 0.0f);
    }
}

TEST(BakedTable2D, CountsTruncateAndKeepTheirGivenForm)
{
    const BakedTable2D table(4.7f, 3.2f, 0, 1, 0, 1);
    EXPECT_EQ(table.nx, 4u);
    EXPECT_EQ(table.ny, 3u);
    EXPECT_EQ(table.nxValue, 4.7f);
    EXPECT_EQ(table.nyValue, 3.2f);
    EXPECT_EQ(table.values.size(), 4u);
    EXPECT_EQ(table.values[0].size(), 3u);
}

TEST(BakedTable2D, EmptyTableNeverCallsTheFunction)
{
    for (std::pair<float, float> counts :
         {std::make_pair(0.0f, 5.0f), std::make_pair(5.0f, 0.0f), std::make_pair(-3.0f, 2.0f)}) {
        BakedTable2D table(counts.first, counts.second, 0, 1, 0, 1);
        int calls = 0;
        table.bake([&](float, float, float& out) {
            ++calls;
            out = 1;
        });
        EXPECT_EQ(calls, 0) << counts.first << " x " << counts.second;
        EXPECT_EQ(table.nx * table.ny, 0u);
    }
}

// F(x, y) = x + 10 y on x = -1, -0.5, 0, 0.5 and y = 0, 1, 2; the running sums by hand.
TEST(BakedTable2D, BakesRowByRowAndSumsAlongX)
{
    BakedTable2D table(4, 3, -1, 1, 0, 3);
    std::vector<std::pair<float, float>> calls;
    table.bake([&](float x, float y, float& out) {
        calls.push_back({x, y});
        out = x + 10 * y;
    });
    ASSERT_EQ(calls.size(), 12u);
    const float xs[4] = {-1, -0.5f, 0, 0.5f};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(calls[3 * i + j].first, xs[i]) << i << "," << j;
            EXPECT_EQ(calls[3 * i + j].second, static_cast<float>(j)) << i << "," << j;
            EXPECT_EQ(table.values[i][j], xs[i] + 10.0f * j) << i << "," << j;
        }
    const float integral[4][3] = {{0, 0, 0}, {-0.5f, 4.5f, 9.5f}, {-0.75f, 9.25f, 19.25f}, {-0.75f, 14.25f, 29.25f}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(table.integralX[i][j], integral[i][j]) << i << "," << j;
}

struct IndexCase {
    float value;
    uint64_t index;
};

// 10 x 4 samples over [2, 7] x [-1, 1]: 2 samples per unit on both axes.
TEST(BakedTable2D, IndexTruncatesAndClampsNaNAndNegativesToZero)
{
    const BakedTable2D table(10, 4, 2, 7, -1, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const IndexCase xs[] = {{2, 0},   {2.49f, 0}, {2.5f, 1}, {4.75f, 5}, {6.9f, 9}, {7, 9},
                            {100, 9}, {1.9f, 0},  {-50, 0},  {nan, 0},   {inf, 9},  {-inf, 0}};
    for (const IndexCase& c : xs)
        EXPECT_EQ(table.xIndex(c.value), c.index) << "x " << c.value;
    const IndexCase ys[] = {{-1, 0}, {-0.6f, 0}, {0, 2}, {0.99f, 3}, {1, 3}, {-2, 0}, {nan, 0}};
    for (const IndexCase& c : ys)
        EXPECT_EQ(table.yIndex(c.value), c.index) << "y " << c.value;
}

// --- the lobe table ---

// The lobe in double precision: a Gaussian in tan(angle) of width t, scaled by (1 + 1/t)
// and by the normalisation over y.
double lobeReference(double x, double y)
{
    const double t = std::tan((0.99 * y + 0.01) * kPi / 2);
    const double u = std::tan(x * kPi / 2) / t;
    const double norm = 1 / (1.33 - 0.53 * (y - 0.6) * (y - 0.6));
    return (t + 1) / t * norm / std::sqrt(2 * kPi) * std::exp(-u * u / 2);
}

// exp(a^2) erfc(a), by its asymptotic series where exp(a^2) would overflow.
double scaledErfc(double a)
{
    if (a < 10)
        return std::exp(a * a) * std::erfc(a);
    const double a2 = a * a;
    return (1 - 1 / (2 * a2) + 3 / (4 * a2 * a2) - 15 / (8 * a2 * a2 * a2)) / (a * std::sqrt(kPi));
}

// The lobe's integral over x in [-1, 1]: with s = tan(x pi/2), dx = (2/pi) ds / (1 + s^2),
// and the integral of exp(-s^2 / 2t^2) / (1 + s^2) over all s is pi exp(a^2) erfc(a),
// a = 1 / (t sqrt 2).
double lobeIntegral(double y)
{
    const double t = std::tan((0.99 * y + 0.01) * kPi / 2);
    const double norm = 1 / (1.33 - 0.53 * (y - 0.6) * (y - 0.6));
    return (t + 1) / t * norm / std::sqrt(2 * kPi) * 2 * scaledErfc(1 / (t * std::sqrt(2.0)));
}

TEST(IntensityTable, SharedInstanceIsOneObjectOnEveryThread)
{
    const BakedIntensityGaussian* seen[4] = {};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&seen, k] { seen[k] = &intensityTable(); });
    for (std::thread& t : threads)
        t.join();
    const BakedIntensityGaussian* shared = &intensityTable();
    for (const BakedIntensityGaussian* p : seen)
        EXPECT_EQ(p, shared);
}

TEST(IntensityTable, GridIsAThousandByAThousandOverTheAngleAndDiffusion)
{
    const BakedIntensityGaussian& table = intensityTable();
    EXPECT_EQ(table.nx, 1000u);
    EXPECT_EQ(table.ny, 1000u);
    EXPECT_EQ(table.xmin, -1.0f);
    EXPECT_EQ(table.xmax, 1.0f);
    EXPECT_EQ(table.ymin, 0.0f);
    EXPECT_EQ(table.ymax, 1.0f);
    EXPECT_FLOAT_EQ(table.dx, 0.002f);
    EXPECT_FLOAT_EQ(table.dy, 0.001f);
    EXPECT_FLOAT_EQ(table.xScale, 500.0f);
    EXPECT_FLOAT_EQ(table.yScale, 1000.0f);
    ASSERT_EQ(table.values.size(), 1000u);
    ASSERT_EQ(table.integralX.size(), 1000u);
    EXPECT_EQ(table.values[999].size(), 1000u);
    EXPECT_EQ(table.integralX[999].size(), 1000u);
}

TEST(IntensityTable, IndexRuleOnTheAngleAndDiffusionAxes)
{
    const BakedIntensityGaussian& table = intensityTable();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const IndexCase xs[] = {{-1, 0},  {-0.999f, 0}, {0, 500},   {0.5f, 750}, {0.999f, 999},
                            {1, 999}, {3, 999},     {-1.5f, 0}, {nan, 0}};
    for (const IndexCase& c : xs)
        EXPECT_EQ(table.xIndex(c.value), c.index) << "x " << c.value;
    const IndexCase ys[] = {{0, 0},   {0.0015f, 1}, {0.5f, 500}, {0.25f, 250}, {0.9995f, 999},
                            {1, 999}, {2, 999},     {-0.1f, 0},  {nan, 0}};
    for (const IndexCase& c : ys)
        EXPECT_EQ(table.yIndex(c.value), c.index) << "y " << c.value;
}

TEST(IntensityTable, SamplesFollowTheLobeFormula)
{
    const BakedIntensityGaussian& table = intensityTable();
    std::vector<size_t> rows, columns;
    for (size_t i = 0; i < 1000; i += 7)
        rows.push_back(i);
    for (size_t i = 490; i <= 510; ++i)
        rows.push_back(i);  // across the narrow peak
    rows.push_back(999);
    for (size_t j = 0; j < 1000; j += 13)
        columns.push_back(j);
    columns.push_back(1);
    columns.push_back(999);
    for (size_t i : rows)
        for (size_t j : columns) {
            const double x = std::fma(static_cast<float>(i), 0.002f, -1.0f);
            const double y = std::fma(static_cast<float>(j), 0.001f, 0.0f);
            const double expected = lobeReference(x, y);
            ASSERT_NEAR(table.values[i][j], expected, 1e-3 * expected + 1e-6) << i << "," << j;
        }
    float out = 0;
    BakedIntensityGaussian::lobe(0, 0.5f, out);
    EXPECT_NEAR(out, lobeReference(0, 0.5), 1e-5);
}

// y = 0: t = tan(0.01 pi/2) = 0.0157093, norm = 1 / (1.33 - 0.53 * 0.36) = 0.877809, so the
// peak is 64.6567 * 0.877809 * 0.398942 = 22.642; half of it where u^2 = 2 ln 2, i.e.
// x = (2/pi) atan(1.17741 t) = 0.011774.
TEST(IntensityTable, NarrowestColumnPeaksAtTheAxis)
{
    const BakedIntensityGaussian& table = intensityTable();
    const float peak = table.values[500][0];
    EXPECT_NEAR(peak, 22.642f, 0.005f);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_LE(table.values[i][0], peak) << i;
    const float half = peak / 2;
    // x = +-0.010 (5 samples off the axis) is above half, x = +-0.012 below
    EXPECT_GT(table.values[505][0], half);
    EXPECT_LT(table.values[506][0], half);
    EXPECT_GT(table.values[495][0], half);
    EXPECT_LT(table.values[494][0], half);
}

// y = 0.999: t = 1 / tan(0.00099 pi/2) = 643, norm = 1 / (1.33 - 0.53 * 0.399^2) = 0.802811,
// so the lobe is (1 + 1/t) * 0.802811 * 0.398942 = 0.32077 wherever tan(x pi/2) << t.
TEST(IntensityTable, WidestColumnIsNearlyFlat)
{
    const BakedIntensityGaussian& table = intensityTable();
    for (size_t i = 50; i <= 950; ++i)
        ASSERT_NEAR(table.values[i][999], 0.32077f, 0.0005f) << i;
    EXPECT_LT(table.values[0][999], 0.01f);  // tan(x pi/2) is huge at x = -1
}

TEST(IntensityTable, RunningIntegralIsTheLeftSumOfTheSamples)
{
    const BakedIntensityGaussian& table = intensityTable();
    for (size_t j = 0; j < 1000; ++j)
        ASSERT_EQ(table.integralX[0][j], 0.0f) << j;
    for (size_t j : {0u, 1u, 250u, 500u, 777u, 999u}) {
        double sum = 0;
        for (size_t i = 1; i < 1000; ++i) {
            sum += static_cast<double>(table.values[i - 1][j]) * 0.002;
            ASSERT_NEAR(table.integralX[i][j], sum, 5e-5) << i << "," << j;
        }
    }
    for (size_t i = 1; i < 1000; ++i)
        for (size_t j = 0; j < 1000; j += 3)
            ASSERT_GE(table.integralX[i][j], table.integralX[i - 1][j]) << i << "," << j;
}

struct IntegralCase {
    size_t column;
    double rough;  // the integral over [-1, 1] as quoted for the lobe's design
};

TEST(IntensityTable, TotalIntegralStaysNearlyConstantOverDiffusion)
{
    const BakedIntensityGaussian& table = intensityTable();
    const IntegralCase cases[] = {{0, 0.57}, {500, 0.63}, {999, 0.64}};
    for (const IntegralCase& c : cases) {
        const double total = table.integralX[999][c.column] + table.values[999][c.column] * table.dx;
        EXPECT_NEAR(total, c.rough, 0.01) << "column " << c.column;
        EXPECT_NEAR(total, lobeIntegral(0.001 * c.column), 0.003) << "column " << c.column;
    }
    for (size_t j = 0; j < 1000; j += 50) {
        const double total = table.integralX[999][j] + table.values[999][j] * table.dx;
        EXPECT_NEAR(total, lobeIntegral(0.001 * j), 0.003) << "column " << j;
    }
}

}  // namespace

// The table is built column by column for speed; it must hold exactly what sampling the lobe
// function point by point gives.
TEST(IntensityTable, HoldsBitForBitWhatBakingTheLobeGives)
{
    const BakedIntensityGaussian& table = intensityTable();
    BakedTable2D reference(1000, 1000, -1, 1, 0, 1);
    reference.bake(&BakedIntensityGaussian::lobe);
    size_t differing = 0;
    for (size_t i = 0; i < 1000; ++i)
        for (size_t j = 0; j < 1000; ++j) {
            differing += std::memcmp(&table.values[i][j], &reference.values[i][j], sizeof(float)) != 0;
            differing += std::memcmp(&table.integralX[i][j], &reference.integralX[i][j], sizeof(float)) != 0;
        }
    EXPECT_EQ(differing, 0u);
}
