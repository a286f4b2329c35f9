// What hosts do beyond the plain case, through the built plug-in: long blocks, rate changes,
// instances at other rates, states restored while running, odd input samples and odd scenes.
#include "module_helpers.h"
#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

using Outputs = std::vector<std::vector<float>>;  // every output channel, frame by frame

// The length of the simulated responses, in seconds.
constexpr double kResponseSeconds = 7.5;
// A burst is centred in its transform window: fftSize / 2 = bins = 128 samples late.
constexpr int64_t kBurstCentre = 128;
// The default room's microphones.
constexpr double kMicX[2] = {-0.5, 0.5};
constexpr double kMicY = -5.0;
// Far below any tail a room gives a second before its end, far above the rounding noise
// that the transforms leave where a response has ended.
constexpr double kAudibleTailDb = -160;

size_t framesOf(double seconds, double rate)
{
    return static_cast<size_t>(std::llround(seconds * rate));
}

std::vector<float> impulses(size_t frames, std::initializer_list<size_t> at)
{
    std::vector<float> signal(frames, 0.0f);
    for (const size_t i : at)
        signal[i] = 1.0f;
    return signal;
}

// A fresh instance processing at `rate` with blocks of up to `maxBlock` frames.
std::unique_ptr<PluginInstance> startedInstance(double rate, int32_t maxBlock = kMaxBlock)
{
    auto instance = std::make_unique<PluginInstance>(velmorModule());
    instance->startProcessing(rate, maxBlock);
    return instance;
}

// `signal` through the instance in blocks of `block` frames.
Outputs render(PluginInstance& instance, const std::vector<float>& signal, int32_t block = kMaxBlock)
{
    return renderMono(instance, signal, block, false);
}

// `frames` of silence in blocks of kMaxBlock, each taking as long as it lasts.
void renderPaced(PluginInstance& instance, size_t frames, double rate)
{
    const std::vector<float> block(kMaxBlock, 0.0f);
    for (size_t done = 0; done < frames; done += kMaxBlock) {
        render(instance, block);
        std::this_thread::sleep_for(std::chrono::duration<double>(kMaxBlock / rate));
    }
}

void append(Outputs& to, const Outputs& more)
{
    to.resize(more.size());
    for (size_t c = 0; c < more.size(); ++c)
        to[c].insert(to[c].end(), more[c].begin(), more[c].end());
}

// As render, with a silent block through each of `alongside` after each block: other tracks
// the host plays meanwhile.
Outputs renderAlongside(PluginInstance& instance, const std::vector<PluginInstance*>& alongside,
                        const std::vector<float>& signal)
{
    Outputs heard(kOutputChannels);
    for (size_t start = 0; start < signal.size(); start += kMaxBlock) {
        const size_t frames = std::min<size_t>(kMaxBlock, signal.size() - start);
        const auto from = signal.begin() + static_cast<std::ptrdiff_t>(start);
        append(heard, render(instance, std::vector<float>(from, from + static_cast<std::ptrdiff_t>(frames))));
        for (PluginInstance* other : alongside)
            render(*other, std::vector<float>(frames, 0.0f));
    }
    return heard;
}

double energy(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

double decibels(double energyRatio)
{
    return 10.0 * std::log10(energyRatio);
}

size_t peakIndex(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    size_t best = from;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        if (std::fabs(samples[i]) > std::fabs(samples[best]))
            best = i;
    return best;
}

// The largest |a[aFrom + i] - b[bFrom + i]| over `length` frames.
double largestDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b, size_t bFrom,
                         size_t length)
{
    double largest = 0;
    for (size_t i = 0; i < length; ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(a.at(aFrom + i)) - b.at(bFrom + i)));
    return largest;
}

// "output n, frame i" of the first sample that is not finite; empty when every one is.
std::string firstNonFinite(const Outputs& outputs)
{
    for (size_t c = 0; c < outputs.size(); ++c)
        for (size_t i = 0; i < outputs[c].size(); ++i)
            if (!std::isfinite(outputs[c][i]))
                return "output " + std::to_string(c + 1) + ", frame " + std::to_string(i) + ": " +
                    std::to_string(outputs[c][i]);
    return {};
}

// Speed of sound of the default air (22 C, 75 % relative humidity, sea level) from the ideal
// gas: c = sqrt(gamma R T / M), M the molar mass of the moist air.
double defaultSpeedOfSound()
{
    const double t = 22.0 + 273.15;
    const double saturation = 611.0 * std::exp(5423.0 * (1.0 / 273.15 - 1.0 / t));
    const double water = 0.75 * saturation / 101325.0;  // mole fraction
    const double molarMass = (1.0 - water) * 0.02897 + water * 0.018015;
    return std::sqrt(1.4 * 8.314 * t / molarMass);
}

// The direct sound's peak from a source at (x, y) to microphone `mic` of the default room:
// the arrival truncated to a sample, the response starting one sample before it, the burst's
// centre.
size_t directSoundIndex(size_t impulseAt, double rate, int mic, double x = 0.0, double y = 0.0)
{
    const double distance = std::hypot(kMicX[mic] - x, kMicY - y);
    const auto arrival = static_cast<int64_t>(distance / defaultSpeedOfSound() * rate);
    return impulseAt + static_cast<size_t>(arrival - 1 + kBurstCentre);
}

// The stamp of an edit: far from the wall clock of the run, so no stamp the engine makes
// while the test runs can meet it.
constexpr int64_t kEditStamp = 1700000000123;

// Hands the instance `scene` as the host hands back an edit.
void restoreScene(PluginInstance& instance, json scene)
{
    scene["stateId"] = kEditStamp;
    instance.restoreState(stateBlobWith("ControllerState", scene));
}

// The scene serialised afresh: an instance that never processes registers nothing and holds
// no text of its own.
json currentScene()
{
    PluginInstance observer(velmorModule());
    return sceneOf(observer);
}

// ---------------------------------------------------------------------------------------

class LongHostBlocks : public ::testing::TestWithParam<int32_t> { };

// The reference is a render in blocks of 512 by an earlier instance: the scene is the default
// room again for the next one, which builds its responses anew (the tail's particles differ,
// the direct sound does not).
TEST_P(LongHostBlocks, GiveTheDirectSoundOnTimeAndTheWholeTail)
{
    const int32_t block = GetParam();
    const size_t impulseAt = framesOf(0.5, kSampleRate);
    const std::vector<float> signal = impulses(framesOf(8.0, kSampleRate), {impulseAt});
    const Outputs reference = render(*startedInstance(kSampleRate), signal);
    const Outputs heard = render(*startedInstance(kSampleRate, block), signal, block);

    const size_t tailFrom = impulseAt + framesOf(6.5, kSampleRate);
    const size_t tailMiddle = impulseAt + framesOf(6.95, kSampleRate);
    const size_t tailTo = impulseAt + framesOf(7.4, kSampleRate);
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const std::vector<float>& y = heard[static_cast<size_t>(m)];
        const std::vector<float>& r = reference[static_cast<size_t>(m)];
        const size_t direct = directSoundIndex(impulseAt, kSampleRate, m);
        ASSERT_EQ(peakIndex(r), direct) << "the reference render is off";
        EXPECT_EQ(peakIndex(y), direct);
        EXPECT_NEAR(y[direct], r[direct], 0.01 * std::fabs(r[direct])) << "the direct sound's level";

        const double tail = energy(y, tailFrom, tailTo);
        const double referenceTail = energy(r, tailFrom, tailTo);
        EXPECT_GT(decibels(tail / energy(r, impulseAt, direct + 256)), kAudibleTailDb)
            << "no tail in the last second of the response";
        EXPECT_NEAR(decibels(tail / referenceTail), 0.0, 3.0) << "the tail of the 512-frame render differs";
        EXPECT_GT(energy(y, tailFrom, tailMiddle), energy(y, tailMiddle, tailTo)) << "the tail does not decay";
    }
}

INSTANTIATE_TEST_SUITE_P(HostConditions, LongHostBlocks, ::testing::Values(6000, 8192),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Of" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------------------

struct RateChange {
    double from;
    double to;
};

void PrintTo(const RateChange& c, std::ostream* out)
{
    *out << c.from << " Hz, then " << c.to << " Hz";
}

class RateChangeWhileRunning : public ::testing::TestWithParam<RateChange> { };

TEST_P(RateChangeWhileRunning, ResponseStillLastsSevenAndAHalfSeconds)
{
    const RateChange c = GetParam();
    auto instance = startedInstance(c.from);
    render(*instance, impulses(framesOf(1.0, c.from), {framesOf(0.3, c.from)}));
    instance->stopProcessing();
    instance->startProcessing(c.to, kMaxBlock);
    // Channels for the new rate are built beside the audio thread, as a host plays in real
    // time; this render would otherwise outrun them.
    renderPaced(*instance, framesOf(0.3, c.to), c.to);

    const size_t impulseAt = framesOf(0.5, c.to);
    const Outputs heard = render(*instance, impulses(impulseAt + framesOf(7.5, c.to), {impulseAt}));
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const std::vector<float>& y = heard[m];
        const double early = energy(y, impulseAt, impulseAt + framesOf(0.05, c.to));
        const double late = energy(y, impulseAt + framesOf(7.0, c.to), impulseAt + framesOf(7.45, c.to));
        ASSERT_GT(early, 0.0) << "no direct sound";
        EXPECT_GT(decibels(late / early), kAudibleTailDb) << "the tail ends before 7 s";
    }
}

INSTANTIATE_TEST_SUITE_P(HostConditions, RateChangeWhileRunning,
                         ::testing::Values(RateChange {48000, 96000}, RateChange {44100, 96000}),
                         [](const ::testing::TestParamInfo<RateChange>& info) {
                             return "From" + std::to_string(static_cast<int>(info.param.from)) + "To" +
                                 std::to_string(static_cast<int>(info.param.to));
                         });

// ---------------------------------------------------------------------------------------

struct Extra {
    double rate;
    bool plays;  // processes silent blocks alongside from its creation on, or is only set up
};

struct ExtraInstances {
    const char* name;
    std::vector<Extra> extras;  // created one after another at the same moment
};

void PrintTo(const ExtraInstances& c, std::ostream* out)
{
    *out << c.name;
}

class OtherInstances : public ::testing::TestWithParam<ExtraInstances> { };

// The first instance hears one impulse before the others exist, whose set-up comes while that
// impulse's tail rings, and the same impulse once that tail is over: with its response left
// alone, both come out the same, sample for sample.
TEST_P(OtherInstances, LeaveTheFirstInstancesResponseAsItWas)
{
    const size_t length = framesOf(kResponseSeconds, kSampleRate);
    const size_t firstAt = framesOf(1.0, kSampleRate);
    const size_t extrasAt = framesOf(2.0, kSampleRate);
    const size_t secondAt = firstAt + length + framesOf(0.5, kSampleRate);

    auto first = startedInstance(kSampleRate);
    Outputs heard = render(*first, impulses(extrasAt, {firstAt}));
    std::vector<std::unique_ptr<PluginInstance>> extras;
    std::vector<PluginInstance*> playing;
    for (const Extra& extra : GetParam().extras) {
        extras.push_back(startedInstance(extra.rate));
        if (extra.plays)
            playing.push_back(extras.back().get());
    }
    append(heard, renderAlongside(*first, playing, impulses(secondAt + length - extrasAt, {secondAt - extrasAt})));

    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const std::vector<float>& y = heard[m];
        const size_t direct = directSoundIndex(0, kSampleRate, static_cast<int>(m));
        EXPECT_EQ(peakIndex(y, secondAt, secondAt + length), secondAt + direct) << "the direct sound moved";
        const double peak = std::fabs(y[firstAt + direct]);
        EXPECT_LE(largestDifference(y, firstAt, y, secondAt, length), 1e-5 * peak)
            << "the two impulses come out differently";
    }
}

INSTANTIATE_TEST_SUITE_P(HostConditions, OtherInstances,
                         ::testing::Values(ExtraInstances {"OneSetUpAt44100", {{44100, false}}},
                                           ExtraInstances {"OnePlayingAtTheSameRate", {{kSampleRate, true}}},
                                           ExtraInstances {"OneSetUpAt44100ThenOnePlayingAtTheSameRate",
                                                           {{44100, false}, {kSampleRate, true}}}),
                         [](const ::testing::TestParamInfo<ExtraInstances>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------

class SceneTextWithoutAScene : public ::testing::TestWithParam<const char*> { };

// A host may hand back the state's default or a bare stamp: the instance still saves the
// whole scene, or the project would lose its room.
TEST_P(SceneTextWithoutAScene, RestoredIntoARunningInstanceStillSavesTheWholeScene)
{
    auto instance = newInstance();
    processBlock(*instance);
    DpfState state;
    state.setState("ControllerState", GetParam());
    instance->restoreState(encodeDpfState(state));
    processBlock(*instance);

    const std::string text = decodeDpfState(instance->saveState()).state("ControllerState");
    EXPECT_NE(text, GetParam());
    const json scene = json::parse(text);
    ASSERT_TRUE(scene.is_object()) << text;
    EXPECT_TRUE(scene.contains("atmosphere")) << text;
    EXPECT_TRUE(scene.contains("view")) << text;
    ASSERT_TRUE(scene.contains("room")) << text;
    const json& room = scene.at("room");
    EXPECT_EQ(room.value("walls", json::array()).size(), 4u) << text;
    EXPECT_EQ(room.value("mics", json::array()).size(), 2u) << text;
    const json sources = room.value("sources", json::array());
    ASSERT_EQ(sources.size(), 1u) << text;
    EXPECT_EQ(sourceOwner(sources[0]), ownerIdOf(*instance));
}

INSTANTIATE_TEST_SUITE_P(HostConditions, SceneTextWithoutAScene, ::testing::Values("{}", "{\"stateId\": 5}"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("EmptyObject") : std::string("StampOnly");
                         });

// ---------------------------------------------------------------------------------------

// A project saved in another session: its one source, owned by that session's instance,
// stands where the default room has none.
constexpr uint32_t kSavedOwner = 0x2468ace1u;
constexpr double kSavedX = 2.0;
constexpr double kSavedY = 4.0;
constexpr int64_t kSavedStamp = 1700000000321;

enum class KeyOrder { PluginStateFirst, ControllerStateFirst };

void PrintTo(KeyOrder order, std::ostream* out)
{
    *out << (order == KeyOrder::PluginStateFirst ? "PluginState, then ControllerState"
                                                 : "ControllerState, then PluginState");
}

// The saved state: the current scene's room with only the saved source, and the saved owner id.
std::vector<uint8_t> savedProject(const json& scene, KeyOrder order)
{
    json document = scene;
    document["stateId"] = kSavedStamp;
    json source = scene.at("room").at("sources").at(0);
    source["owner"] = kSavedOwner;
    source["name"] = "Saved";
    source["pos"] = {{"x", kSavedX}, {"y", kSavedY}};
    document["room"]["sources"] = json::array({source});

    const std::string pluginState = json {{"ownerId", signedId(kSavedOwner)}}.dump();
    DpfState state;
    if (order == KeyOrder::PluginStateFirst)
        state.setState("PluginState", pluginState);
    state.setState("ControllerState", document.dump());
    if (order == KeyOrder::ControllerStateFirst)
        state.setState("PluginState", pluginState);
    return encodeDpfState(state);
}

class ProjectOpenedIntoARunningInstance : public ::testing::TestWithParam<KeyOrder> { };

TEST_P(ProjectOpenedIntoARunningInstance, TakesTheSavedIdAndPlaysTheSavedSource)
{
    auto instance = newInstance();
    render(*instance, impulses(framesOf(0.5, kSampleRate), {}));
    ASSERT_NE(ownerIdOf(*instance), kSavedOwner);

    instance->restoreState(savedProject(sceneOf(*instance), GetParam()));
    const size_t impulseAt = framesOf(0.5, kSampleRate);
    const Outputs heard = render(*instance, impulses(impulseAt + framesOf(0.5, kSampleRate), {impulseAt}));

    EXPECT_EQ(ownerIdOf(*instance), kSavedOwner);
    const json sources = currentScene().at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u) << sources.dump();
    EXPECT_EQ(sourceOwner(sources[0]), kSavedOwner);
    EXPECT_EQ(sources[0].at("pos"), (json {{"x", kSavedX}, {"y", kSavedY}}));
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const std::vector<float>& y = heard[static_cast<size_t>(m)];
        const size_t direct = directSoundIndex(impulseAt, kSampleRate, m, kSavedX, kSavedY);
        // The saved source is farther than the default one: nothing may come before its sound.
        EXPECT_EQ(peakIndex(y, 0, direct + kBurstCentre), direct);
        EXPECT_GT(std::fabs(y[direct]), 0.0f) << "the saved source does not play";
    }
}

INSTANTIATE_TEST_SUITE_P(HostConditions, ProjectOpenedIntoARunningInstance,
                         ::testing::Values(KeyOrder::PluginStateFirst, KeyOrder::ControllerStateFirst),
                         [](const ::testing::TestParamInfo<KeyOrder>& info) {
                             return info.param == KeyOrder::PluginStateFirst ? std::string("PluginStateFirst")
                                                                             : std::string("ControllerStateFirst");
                         });

TEST(HostConditions, ProjectOpenedIntoARunningInstanceKeepsItsIdWhenAnotherInstanceHoldsTheSavedOne)
{
    auto holder = newInstance();
    holder->restoreState(stateBlobWith("PluginState", json {{"ownerId", signedId(kSavedOwner)}}));
    processBlock(*holder);
    ASSERT_EQ(ownerIdOf(*holder), kSavedOwner);
    auto instance = newInstance();
    processBlock(*instance);
    const uint32_t id = ownerIdOf(*instance);

    instance->restoreState(savedProject(sceneOf(*instance), KeyOrder::ControllerStateFirst));
    for (int block = 0; block < 4; ++block) {
        processBlock(*instance);
        processBlock(*holder);
    }

    EXPECT_EQ(ownerIdOf(*instance), id);
    EXPECT_EQ(ownerIdOf(*holder), kSavedOwner);
    const json sources = currentScene().at("room").at("sources");
    size_t held = 0;
    for (const json& source : sources) {
        const uint32_t owner = sourceOwner(source);
        EXPECT_TRUE(owner == id || owner == kSavedOwner) << "a source of no instance: " << source.dump();
        held += owner == kSavedOwner ? 1 : 0;
    }
    EXPECT_GE(held, 1u) << "the holder lost its source: " << sources.dump();
}

// ---------------------------------------------------------------------------------------

// The response is built within the first block's look-ahead, so the very first sample of a
// new instance is heard as loud as any later one.
TEST(HostConditions, ImpulseInTheFirstFrameOfANewInstanceComesOutAtFullLevel)
{
    const size_t laterAt = framesOf(1.0, kSampleRate);
    const size_t window = framesOf(0.05, kSampleRate);
    const Outputs heard = render(*newInstance(), impulses(laterAt + window, {0, laterAt}));
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const double first = energy(heard[m], 0, window);
        const double later = energy(heard[m], laterAt, laterAt + window);
        ASSERT_GT(later, 0.0);
        EXPECT_NEAR(decibels(first / later), 0.0, 1.0) << "the first 50 ms, against a second later";
    }
}

// ---------------------------------------------------------------------------------------

struct BadSample {
    const char* name;
    float value;
};

void PrintTo(const BadSample& c, std::ostream* out)
{
    *out << c.name;
}

class NonFiniteInput : public ::testing::TestWithParam<BadSample> { };

// One impulse alone, then, once its tail is over, the same impulse between two bad samples:
// the second must come out as the first, as if the bad samples were silence.
TEST_P(NonFiniteInput, IsHeardAsSilence)
{
    const size_t length = framesOf(8.0, kSampleRate);
    const size_t cleanAt = framesOf(1.0, kSampleRate);
    const size_t dirtyAt = cleanAt + length + framesOf(0.5, kSampleRate);
    std::vector<float> signal = impulses(dirtyAt + length, {cleanAt + 2000, dirtyAt + 2000});
    signal[dirtyAt + 1000] = GetParam().value;
    signal[dirtyAt + 3000] = GetParam().value;

    const Outputs heard = render(*newInstance(), signal);
    EXPECT_EQ(firstNonFinite(heard), "");
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const double peak = std::fabs(heard[m][peakIndex(heard[m], cleanAt, cleanAt + length)]);
        ASSERT_GT(peak, 0.0);
        EXPECT_LE(largestDifference(heard[m], cleanAt, heard[m], dirtyAt, length), 1e-5 * peak);
    }
}

INSTANTIATE_TEST_SUITE_P(HostConditions, NonFiniteInput,
                         ::testing::Values(BadSample {"NaN", std::numeric_limits<float>::quiet_NaN()},
                                           BadSample {"PlusInfinity", std::numeric_limits<float>::infinity()},
                                           BadSample {"MinusInfinity", -std::numeric_limits<float>::infinity()}),
                         [](const ::testing::TestParamInfo<BadSample>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

// When the impulse comes after a scene is taken: past the quarter second in which a new
// response reaches only part of the convolver.
constexpr double kImpulseAfterScene = 0.5;

// The instance takes `scene` while running; then an impulse and the whole response after it.
Outputs impulseThrough(PluginInstance& instance, const json& scene)
{
    render(instance, impulses(framesOf(0.5, kSampleRate), {}));
    restoreScene(instance, scene);
    const size_t impulseAt = framesOf(kImpulseAfterScene, kSampleRate);
    return render(instance, impulses(impulseAt + framesOf(8.0, kSampleRate), {impulseAt}));
}

// One wall out of range, the other three as in the default room: a negative reflectivity
// must not turn the room into an amplifier, whose output would overflow in time.
TEST(HostConditions, NegativeWallReflectivityGivesAFiniteDecayingResponse)
{
    auto instance = newInstance();
    processBlock(*instance);
    json scene = sceneOf(*instance);
    for (json& point : scene["room"]["walls"][0]["reflectivity"]["points"])
        point["y"] = -1.5;

    const Outputs heard = impulseThrough(*instance, scene);
    EXPECT_EQ(firstNonFinite(heard), "");
    const size_t impulseAt = framesOf(kImpulseAfterScene, kSampleRate);
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE("output " + std::to_string(m + 1));
        const double firstSecond = energy(heard[m], impulseAt, impulseAt + framesOf(1.0, kSampleRate));
        const double lastSecond = energy(heard[m], impulseAt + framesOf(kResponseSeconds - 1.0, kSampleRate),
                                         impulseAt + framesOf(kResponseSeconds, kSampleRate));
        EXPECT_LT(lastSecond, firstSecond) << "the response grows";
    }
}

struct ExtremeValue {
    const char* name;
    const char* list;  // "sources" or "mics"
    const char* field;
    double value;
};

void PrintTo(const ExtremeValue& c, std::ostream* out)
{
    *out << c.list << "[0]." << c.field << " = " << c.value;
}

class ExtremeSceneValue : public ::testing::TestWithParam<ExtremeValue> { };

TEST_P(ExtremeSceneValue, GivesFiniteOutputsAndIsSavedAsRead)
{
    const ExtremeValue c = GetParam();
    auto instance = newInstance();
    processBlock(*instance);
    json scene = sceneOf(*instance);
    scene["room"][c.list][0][c.field] = c.value;

    EXPECT_EQ(firstNonFinite(impulseThrough(*instance, scene)), "");
    // The scene keeps numbers in single precision.
    const double asRead = static_cast<double>(static_cast<float>(c.value));
    EXPECT_EQ(currentScene().at("room").at(c.list).at(0).at(c.field).get<double>(), asRead);
}

INSTANTIATE_TEST_SUITE_P(HostConditions, ExtremeSceneValue,
                         ::testing::Values(ExtremeValue {"SourceDistanceOf1e20", "sources", "ogDist", 1e20},
                                           ExtremeValue {"SourceGainOf800dB", "sources", "gain", 800.0},
                                           ExtremeValue {"MicrophoneGainOf1000dB", "mics", "gain", 1000.0}),
                         [](const ::testing::TestParamInfo<ExtremeValue>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
