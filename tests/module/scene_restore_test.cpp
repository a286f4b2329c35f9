// A project saved with two instances and opened again: the scene is applied once, each
// instance keeps its own saved text and plays its own source again; a rejected scene text
// changes nothing.
#include "module_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The stamp of the user's edit: far from the wall clock of the run, so no stamp the engine
// makes while the test runs can meet it.
constexpr int64_t kEditStamp = 1700000000123;

struct Point {
    double x;
    double y;
};

// The edited room: microphone 1 moved, microphone 2 where the default room has it; the first
// instance's source at the centre, the second's moved near the far wall, about three times
// as far from the microphones.
constexpr Point kMicPos[2] = {{-1.5, -4.0}, {0.5, -5.0}};
constexpr Point kSourcePos[2] = {{0.0, 0.0}, {0.0, 8.0}};

// Bounds on the speed of sound in m/s for any air between about -3 and 50 degrees Celsius:
// the edited air (18.5 degrees) lies well inside.
constexpr double kFastestSound = 360;
constexpr double kSlowestSound = 330;

double energy(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// The edit a user makes in the editor, as the document the host hands back: a microphone
// moved, a source renamed (non-ASCII, kept as UTF-8), the other source moved and quieter,
// other air. Every number is exact in single precision, so it reads back as written.
json editedScene(json scene)
{
    scene["stateId"] = kEditStamp;
    scene["room"]["mics"][0]["pos"] = {{"x", kMicPos[0].x}, {"y", kMicPos[0].y}};
    scene["room"]["sources"][0]["name"] = "Flügel";
    scene["room"]["sources"][0]["pos"] = {{"x", kSourcePos[0].x}, {"y", kSourcePos[0].y}};
    scene["room"]["sources"][1]["pos"] = {{"x", kSourcePos[1].x}, {"y", kSourcePos[1].y}};
    scene["room"]["sources"][1]["gain"] = -6.0;
    scene["atmosphere"] = {{"altitude", 0.5}, {"temperature", 18.5}, {"humidityPct", 40.0}};
    return scene;
}

// The edit, seen in a scene document whose first source belongs to `firstId` and second to
// `secondId`.
void expectEditedScene(const json& scene, uint32_t firstId, uint32_t secondId)
{
    EXPECT_EQ(scene.at("stateId"), kEditStamp);
    EXPECT_EQ(scene.at("atmosphere"), (json {{"altitude", 0.5}, {"temperature", 18.5}, {"humidityPct", 40.0}}));
    const json& room = scene.at("room");
    EXPECT_EQ(room.at("walls").size(), 4u);
    const json& mics = room.at("mics");
    ASSERT_EQ(mics.size(), 2u);
    for (size_t m = 0; m < 2; ++m)  // the second is the default room's, untouched
        EXPECT_EQ(mics[m].at("pos"), (json {{"x", kMicPos[m].x}, {"y", kMicPos[m].y}}));
    const json& sources = room.at("sources");
    ASSERT_EQ(sources.size(), 2u) << "no more and no fewer than the two saved sources";
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(sources[i].at("pos"), (json {{"x", kSourcePos[i].x}, {"y", kSourcePos[i].y}}));
    EXPECT_EQ(sources[0].at("name"), "Flügel");
    EXPECT_EQ(sourceOwner(sources[0]), firstId);
    EXPECT_EQ(sources[1].at("name"), "Source (1)");
    EXPECT_EQ(sources[1].at("gain"), -6.0);
    EXPECT_EQ(sourceOwner(sources[1]), secondId);
}

std::string controllerText(const std::vector<uint8_t>& blob)
{
    return decodeDpfState(blob).state("ControllerState");
}

std::string controllerText(PluginInstance& instance)
{
    return controllerText(instance.saveState());
}

std::vector<uint8_t> withControllerText(const std::vector<uint8_t>& blob, const std::string& text)
{
    DpfState state = decodeDpfState(blob);
    state.setState("ControllerState", text);
    return encodeDpfState(state);
}

struct SavedProject {
    std::vector<uint8_t> first;  // each instance's whole state, as the host stores it
    std::vector<uint8_t> second;
    uint32_t firstId = 0;
    uint32_t secondId = 0;
};

// The edit as a text the plug-in would not write itself (indented, as in a hand-edited
// project), so that handing it back unchanged differs from serialising the scene anew.
std::vector<uint8_t> editBlob(const json& scene)
{
    DpfState state;
    state.setState("ControllerState", editedScene(scene).dump(2));
    return encodeDpfState(state);
}

// Two instances play, the user edits the scene (it arrives as a document through the first
// instance), both play on and the project is saved. Then the project is closed: every
// instance is destroyed, and the scene goes back to the default room.
SavedProject playEditAndSave()
{
    SavedProject project;
    auto first = newInstance();
    auto second = newInstance();
    processBlock(*first);
    processBlock(*second);
    project.firstId = ownerIdOf(*first);
    project.secondId = ownerIdOf(*second);
    first->restoreState(editBlob(sceneOf(*first)));
    for (int block = 0; block < 4; ++block) {
        processBlock(*first);
        processBlock(*second);
    }
    project.first = first->saveState();
    project.second = second->saveState();
    return project;
}

struct OpenProject {
    std::unique_ptr<PluginInstance> first;
    std::unique_ptr<PluginInstance> second;
};

// As a host opens a project: each instance is created and handed its whole saved state,
// then both start.
OpenProject openProject(const SavedProject& project)
{
    OpenProject open;
    open.first = std::make_unique<PluginInstance>(velmorModule());
    open.first->restoreState(project.first);
    open.second = std::make_unique<PluginInstance>(velmorModule());
    open.second->restoreState(project.second);
    open.first->startProcessing(kSampleRate, kMaxBlock);
    open.second->startProcessing(kSampleRate, kMaxBlock);
    return open;
}

// Checks of the closed project that the tests below build on.
void expectSavedProject(const SavedProject& project)
{
    EXPECT_NE(project.firstId, project.secondId);
    for (const std::vector<uint8_t>* blob : {&project.first, &project.second}) {
        SCOPED_TRACE(blob == &project.first ? "first instance's save" : "second instance's save");
        expectEditedScene(json::parse(controllerText(*blob)), project.firstId, project.secondId);
    }
    // The project is closed: a new instance finds the default room.
    PluginInstance observer(velmorModule());
    const json scene = sceneOf(observer);
    EXPECT_EQ(scene.at("stateId"), -1);
    EXPECT_EQ(scene.at("room").at("sources").size(), 0u);
}

}  // namespace

TEST(RestoredProject, SceneIsAppliedOnceAndEachInstanceSavesItsTextAgain)
{
    const SavedProject project = playEditAndSave();
    expectSavedProject(project);
    const std::string firstText = controllerText(project.first);
    const std::string secondText = controllerText(project.second);
    // The first was handed the edit's own text, the second wrote its own: they differ, so each
    // instance must keep its own.
    ASSERT_NE(firstText, secondText);

    OpenProject open = openProject(project);
    EXPECT_EQ(controllerText(*open.first), firstText);
    EXPECT_EQ(controllerText(*open.second), secondText);

    for (int block = 0; block < 4; ++block) {
        processBlock(*open.first);
        processBlock(*open.second);
    }
    EXPECT_EQ(ownerIdOf(*open.first), project.firstId);
    EXPECT_EQ(ownerIdOf(*open.second), project.secondId);
    // Playing is no edit: both save what they were given, byte for byte.
    EXPECT_EQ(controllerText(*open.first), firstText);
    EXPECT_EQ(controllerText(*open.second), secondText);

    // A fresh serialisation of the scene: the edit, and each source with its owner again.
    PluginInstance observer(velmorModule());
    expectEditedScene(sceneOf(observer), project.firstId, project.secondId);
}

// The second text carries the stamp the scene already has, so it is not applied, even where
// it differs: the scene stays as the first text made it, the second instance saves its own.
TEST(RestoredProject, SecondTextWithTheSceneStampIsKeptButNotApplied)
{
    SavedProject project = playEditAndSave();
    expectSavedProject(project);
    const std::string firstText = controllerText(project.first);
    json other = json::parse(controllerText(project.second));
    other["atmosphere"]["temperature"] = 30.0;
    other["room"]["sources"][0]["name"] = "Elsewhere";
    const std::string secondText = other.dump();
    project.second = withControllerText(project.second, secondText);

    OpenProject open = openProject(project);
    processBlock(*open.first);
    processBlock(*open.second);
    EXPECT_EQ(controllerText(*open.first), firstText);
    EXPECT_EQ(controllerText(*open.second), secondText);
    PluginInstance observer(velmorModule());
    expectEditedScene(sceneOf(observer), project.firstId, project.secondId);
}

class RestoredInstancePlays : public ::testing::TestWithParam<int> { };

// An impulse into one instance: it plays its own restored source through both microphones
// and nothing comes earlier than the direct path from that source allows (into the second
// instance, whose source is the far one, the near source would come first); the other,
// silent instance gives exact zeros.
TEST_P(RestoredInstancePlays, ItsOwnSourceAgain)
{
    const int fed = GetParam();
    const SavedProject project = playEditAndSave();
    OpenProject open = openProject(project);
    PluginInstance* instances[2] = {open.first.get(), open.second.get()};

    constexpr size_t kFrames = 512;
    // Well after the restart at the first block, so the responses' heads are in place.
    constexpr size_t kImpulseAt = 14400;
    constexpr size_t kBlocks = 34;  // past the farthest direct sound and its burst
    std::vector<float> heard[2][2];  // [instance][output 1 or 2], the whole run
    for (size_t block = 0; block < kBlocks; ++block)
        for (int i = 0; i < 2; ++i) {
            BlockBuffers buffers(kFrames);
            std::fill(buffers.input.begin(), buffers.input.end(), 0.0f);
            if (i == fed && kImpulseAt / kFrames == block)
                buffers.input[kImpulseAt % kFrames] = 1.0f;
            instances[i]->process(buffers.inputPointers(false).data(), buffers.outputPointers().data(),
                                  static_cast<int32_t>(kFrames));
            for (size_t c = 0; c < kOutputChannels; ++c) {
                if (c < 2) {
                    heard[i][c].insert(heard[i][c].end(), buffers.outputs[c].begin(), buffers.outputs[c].end());
                    continue;
                }
                for (size_t n = 0; n < kFrames; ++n)
                    ASSERT_EQ(buffers.outputs[c][n], 0.0f) << "output " << c + 1 << " has no microphone";
            }
        }

    EXPECT_EQ(ownerIdOf(*instances[0]), project.firstId);
    EXPECT_EQ(ownerIdOf(*instances[1]), project.secondId);
    for (int i = 0; i < 2; ++i)
        for (size_t m = 0; m < 2; ++m) {
            SCOPED_TRACE((i == 0 ? "first instance, output " : "second instance, output ") + std::to_string(m + 1));
            const std::vector<float>& y = heard[i][m];
            if (i != fed) {
                EXPECT_EQ(energy(y, 0, y.size()), 0.0) << "silence in, sound out";
                continue;
            }
            // The response starts a sample before the arrival, with a burst of 256 samples.
            const double distance = std::hypot(kMicPos[m].x - kSourcePos[i].x, kMicPos[m].y - kSourcePos[i].y);
            const size_t earliest = kImpulseAt + static_cast<size_t>(distance / kFastestSound * kSampleRate) - 1;
            const size_t latest = kImpulseAt + static_cast<size_t>(distance / kSlowestSound * kSampleRate) + 256;
            const double direct = energy(y, earliest, latest + 1);
            EXPECT_GT(direct, 0.0) << "no direct sound from the instance's own source";
            EXPECT_LE(energy(y, 0, earliest), 1e-9 * direct) << "sound before the direct path allows";
        }
}

INSTANTIATE_TEST_SUITE_P(Fed, RestoredInstancePlays, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("FirstInstance") : std::string("SecondInstance");
                         });

namespace {

// A scene text the instance must refuse whole. Built from the scene as it is, with edits
// that would show if any part were applied, and one fault.
struct RejectedCase {
    const char* what;
    std::string (*text)(json document);
};

json spoiltEdit(json document)
{
    document["atmosphere"]["temperature"] = 30.0;
    document["room"]["mics"][0]["pos"] = {{"x", 3.0}, {"y", 3.0}};
    document["room"]["sources"][0]["name"] = "Spoilt";
    document["view"]["center"] = {{"x", 7.0}, {"y", 7.0}};
    return document;
}

const RejectedCase kRejectedCases[] = {
    {"a source name that is a number",
     [](json d) {
         d["room"]["sources"][1]["name"] = 5;
         return d.dump();
     }},
    {"a view without a scale",
     [](json d) {
         d["view"] = {{"center", {{"x", 1.0}, {"y", 2.0}}}};
         return d.dump();
     }},
    {"a string in a microphone's gain",
     [](json d) {
         d["room"]["mics"][1]["gain"] = "loud";
         return d.dump();
     }},
    {"null in the temperature",
     [](json d) {
         d["atmosphere"]["temperature"] = nullptr;
         return d.dump();
     }},
    {"a wall end position that is an array",
     [](json d) {
         d["room"]["walls"][3]["end"]["pos"] = {1.0, 2.0};
         return d.dump();
     }},
    {"a source position that is a number",
     [](json d) {
         d["room"]["sources"][1]["pos"] = 3;
         return d.dump();
     }},
    {"a microphone list that is a number",
     [](json d) {
         d["room"]["mics"] = 3;
         return d.dump();
     }},
    {"curve points that are a string",
     [](json d) {
         d["room"]["walls"][2]["reflectivity"]["points"] = "flat";
         return d.dump();
     }},
    {"a stateId that is a string",
     [](json d) {
         d["stateId"] = "tomorrow";
         return d.dump();
     }},
    {"a text cut short",
     [](json d) {
         const std::string text = d.dump();
         return text.substr(0, text.size() - 1);
     }},
    {"a document that is not an object", [](json d) { return json::array({d}).dump(); }},
};

}  // namespace

// Sent to either instance, with a new stamp or the scene's own: the scene, its stamp and both
// instances' saved texts stay as they were. A good text afterwards still applies.
TEST(RejectedSceneText, ChangesNothingInTheSceneOrTheInstances)
{
    auto first = newInstance();
    auto second = newInstance();
    processBlock(*first);
    processBlock(*second);
    // The first instance holds the text it was given, the second serialises the scene anew.
    first->restoreState(editBlob(sceneOf(*first)));
    processBlock(*first);
    processBlock(*second);
    PluginInstance observer(velmorModule());
    const std::string sceneText = controllerText(observer);
    const std::string firstText = controllerText(*first);
    const std::string secondText = controllerText(*second);
    const json scene = json::parse(sceneText);
    ASSERT_EQ(scene.at("stateId"), kEditStamp);

    for (const RejectedCase& c : kRejectedCases)
        for (const int64_t stamp : {kEditStamp + 1, kEditStamp})
            for (PluginInstance* receiver : {first.get(), second.get()}) {
                SCOPED_TRACE(std::string(c.what) + (stamp == kEditStamp ? ", the scene's stamp" : ", a new stamp") +
                             (receiver == first.get() ? ", to the first instance" : ", to the second instance"));
                json document = spoiltEdit(scene);
                document["stateId"] = stamp;
                DpfState state;
                state.setState("ControllerState", c.text(document));
                receiver->restoreState(encodeDpfState(state));
                processBlock(*first);
                processBlock(*second);
                EXPECT_EQ(controllerText(observer), sceneText);
                EXPECT_EQ(controllerText(*first), firstText);
                EXPECT_EQ(controllerText(*second), secondText);
            }

    // The instances still take a good text: the refusals above were the faults' doing.
    json good = spoiltEdit(scene);
    good["stateId"] = kEditStamp + 1;
    second->restoreState(stateBlobWith("ControllerState", good));
    const json after = sceneOf(observer);
    EXPECT_EQ(after.at("stateId"), kEditStamp + 1);
    EXPECT_EQ(after.at("atmosphere").at("temperature"), 30.0);
    EXPECT_EQ(after.at("room").at("sources").at(0).at("name"), "Spoilt");
}
