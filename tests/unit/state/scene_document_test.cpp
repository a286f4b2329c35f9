// The scene document of "ControllerState": its exact text, the round trip, which documents
// are rejected whole and which are tolerated, the per-instance text cache and owner restore.
#include "engine/controller.h"
#include "engine/controller_state.h"
#include "engine/source_objects.h"
#include "patterns/pattern_library.h"
#include "state/scene_document.h"
#include "state/state_numbers.h"
#include "test_block.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Compares the stored bytes, so 0.0f and -0.0f differ although == calls them equal, and a NaN
// equals a copy of itself.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A file checked in beside this one, without its final newline; empty when it cannot be read.
std::string checkedInText(const char* name)
{
    // The directory comes from the path the compiler was given. If it holds no '/', find_last_of
    // returns npos, npos + 1 wraps to 0 and the whole path is erased, so the name is then looked
    // up in the working directory.
    std::string path = __FILE__;
    path.erase(path.find_last_of('/') + 1);
    // Binary mode keeps the bytes as checked in: the caller compares them byte for byte, and a
    // newline translation would alter them.
    std::ifstream file(path + name, std::ios::binary);
    std::ostringstream text;
    // When the file did not open, nothing is inserted and the string stays empty, which the caller
    // turns into a failure that names the file.
    text << file.rdbuf();
    std::string s = text.str();
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Always serialises the scene as it stands and goes past any ControllerStateCache, so the cache
// tests use it as the reference for what a real save would write. The tests call it after their
// ExclusiveHold has gone out of scope.
std::string savedText(Controller& c)
{
    json document;
    c.saveState(document);
    return dumpStateText(document);
}

std::ostream& operator<<(std::ostream& os, const Pos& p)
{
    // The cast prints isSet as a number even if the flag's type is one that a stream would show as
    // a character.
    return os << "(" << p.x << " " << p.y << " " << int(p.isSet) << ")";
}

// Everything a load may touch, saved or not, field by field (floats in hex, exactly):
// values, flags, timers, bands, patterns, set flags and channel pointers.
std::string describe(Controller& c)
{
    // A shared hold is enough because the scene is only read. Call this with no exclusive hold
    // open on the same queue.
    SharedHold hold(c.room.queue);  // also proves a rejected load released the lock
    std::ostringstream os;
    // Hexadecimal floats show each bit of the value; the stream's default six digits would let a
    // change in the last places of a float go unnoticed.
    os << std::hexfloat << "stateId " << c.stateId.load() << " dirty " << c.dirty.load() << " revision " << c.revision
       << " room " << int(c.room.dirty) << "\nair " << c.atmosphere.altitude << " " << c.atmosphere.temperature << " "
       << c.atmosphere.humidityPct << " " << int(c.atmosphere.dirty) << "\nview " << c.view.center << c.view.scale
       << "\n";
    for (const WallModel& w : c.room.walls) {
        os << "wall " << w.start.pos << w.start.selected << w.end.pos << w.end.selected << " " << w.selected << " "
           << int(w.dirty);
        // Resolution is printed apart from the points because the two are independent: a curve may
        // hold 3 points and still have resolution 100.
        for (const Curve* curve : {&w.reflectivity, &w.diffusivity}) {
            os << "\n  curve " << curve->resolution;
            for (const Pos& p : curve->points)
                os << p;
        }
        os << "\n";
    }
    for (const SourceModel& s : c.room.sources)
        os << "source " << s.pos << s.orientation << s.owner << " " << s.name << " " << s.gain << " " << s.ogDist << " "
           << s.type << " " << s.band << " " << s.channel << " " << s.selected << " " << s.pattern << " "
           << int(s.dirty) << " " << s.setupTimer << " " << int(s.patternDirty) << "\n";
    for (const MicModel& m : c.room.mics) {
        os << "mic " << m.pos << m.orientation << m.gain << " " << m.type << " " << m.band << " " << m.channel << " "
           << m.selected << " " << m.pattern << " " << int(m.patternDirty);
        // Addresses, not contents: a channel that was dropped, or replaced by one at another
        // address, changes the text even when the microphone's other fields are equal.
        for (const ConvolutionChannel* channel : m.channels)
            os << " " << channel;
        os << "\n";
    }
    return os.str();
}

// Resets what a load raises, including setupTimer, which a load sets to 100. It takes no hold
// itself, and it leaves revision alone, so tests compare revision with a value read beforehand
// instead of a constant.
void clearFlags(Controller& c)
{
    c.dirty = false;
    c.room.dirty = 0;
    c.atmosphere.dirty = 0;
    for (WallModel& w : c.room.walls)
        w.dirty = 0;
    for (SourceModel& s : c.room.sources) {
        s.dirty = 0;
        s.setupTimer = 0;
        s.patternDirty = 0;
    }
    for (MicModel& m : c.room.mics)
        m.patternDirty = 0;
}

// The default room plus one source of owner 42 at (1, 2) facing (0, 1) on channel 3, a
// convolution channel on each microphone, bands off their defaults, every flag clear and
// stamp 1000: whatever a load sets or frees shows.
void prepare(Controller& c)
{
    // Held to the end of the function, so the source, the channels, the bands and the flags change
    // as one step.
    ExclusiveHold hold(c.room.queue);
    c.room.addSource(Pos(1, 2), 1, Pos(0, 1), 1, 3, 42, 1);
    // One channel per microphone matches the one source added above. Tests that shorten the
    // microphone list look at these pointers to see which channels survive.
    for (MicModel& m : c.room.mics)
        m.channels.push_back(createChannel(0.05f, 48000.0f));
    c.room.sources[0].band = 250;
    c.room.mics[0].band = 500;
    c.room.mics[1].band = 4000;
    // Has to come after the edits above, so that flags raised while building the scene cannot be
    // mistaken for the work of a load.
    clearFlags(c);
    // The loads in the reject and tolerate tests pass 2000, so they are never taken for a reload
    // of the scene's own stamp; one round trip test passes 1000 on purpose to get exactly that.
    c.stateId = 1000;
}

// ---------------------------------------------------------------------------------------
// The text

const char* const kDefaultSourceText = "{\"channel\":0.0,\"gain\":0.0,\"name\":\"Source\",\"ogDist\":1.0,"
                                       "\"orientation\":{\"x\":-4.371138828673793e-08,\"y\":-1.0},\"owner\":42,"
                                       "\"pos\":{\"x\":0.0,\"y\":0.0},\"selected\":0,\"type\":1.0}";

TEST(SceneStateText, DefaultSceneWithOneSourceIsTheCompactSortedDocument)
{
    Controller c;
    {
        ExclusiveHold hold(c.room.queue);
        // The tiny x is the float that kDefaultSourceText spells as -4.371138828673793e-08:
        // numbers are widened to double before they are written, so the text has more digits than
        // the literal here.
        c.room.addSource(Pos(0, 0), 1, Pos(-4.371139e-8f, -1), 1, 0, 42, 1);
    }
    c.stateId = 1734567890123;  // past 32 bits

    // Checked in, not rebuilt here: saved projects hold this text, so the writer must keep it
    // byte for byte.
    const std::string expected = checkedInText("default_scene.json");
    ASSERT_FALSE(expected.empty()) << "default_scene.json beside this file";
    EXPECT_EQ(savedText(c), expected);
}

TEST(SceneStateText, WallCurvesHoldTheHundredResampledPoints)
{
    Controller c;
    json document;
    c.saveState(document);
    const json& reflectivity = document["room"]["walls"][0]["reflectivity"]["points"];
    const json& diffusivity = document["room"]["walls"][0]["diffusivity"]["points"];
    ASSERT_EQ(reflectivity.size(), 100u);
    ASSERT_EQ(diffusivity.size(), 100u);
    // Knot and grid values: step 24000 / 99 Hz, point 49 on the first segment, 50 on the second.
    EXPECT_EQ(reflectivity[0]["x"].get<double>(), 0.0);
    // The float is widened to double, so the expected value must be 0.95f widened the same way;
    // the double 0.95 is a different number and would fail an exact comparison.
    EXPECT_EQ(reflectivity[0]["y"].get<double>(), static_cast<double>(0.95f));
    EXPECT_NEAR(reflectivity[1]["x"].get<double>(), 24000.0 / 99, 1e-3);
    // The tolerance is wider than for point 1 because the value is larger: 49 * 24000 / 99 is
    // about 11878.8, where neighbouring floats lie about 0.001 apart.
    EXPECT_NEAR(reflectivity[49]["x"].get<double>(), 49 * 24000.0 / 99, 2e-3);
    // Each segment spans 12000 Hz, so index * 2 / 99 is the position counted in segments. For
    // point 49 that is 0.9899, giving 0.95 - 0.15 * 0.9899 = 0.8015, just before the middle knot
    // at 0.80.
    EXPECT_NEAR(reflectivity[49]["y"].get<double>(), 0.95 - 0.15 * (49 * 2.0 / 99), 1e-6);
    // Point 50 is at 1.0101 segments, so 0.0101 into the second one: 0.80 - 0.40 * 0.0101 =
    // 0.7960. Together with point 49 this pins the change of slope to the right side of the knot.
    EXPECT_NEAR(reflectivity[50]["y"].get<double>(), 0.80 - 0.40 * (50 * 2.0 / 99 - 1), 1e-6);
    EXPECT_EQ(reflectivity[99]["x"].get<double>(), 24000.0);
    EXPECT_EQ(reflectivity[99]["y"].get<double>(), static_cast<double>(0.4f));
    EXPECT_EQ(diffusivity[0]["y"].get<double>(), 0.0);
    // Diffusivity rises in a straight line from 0 to 1, and 33 / 99 is exactly a third of the way.
    EXPECT_NEAR(diffusivity[33]["y"].get<double>(), 1.0 / 3, 1e-6);
    EXPECT_EQ(diffusivity[99]["y"].get<double>(), 1.0);
    // Integers stay integers, and nothing else is.
    EXPECT_TRUE(document["stateId"].is_number_integer());
    EXPECT_TRUE(document["room"]["walls"][0]["selected"].is_number_integer());
    EXPECT_TRUE(document["room"]["walls"][0]["start"]["selected"].is_number_integer());
    EXPECT_TRUE(document["room"]["mics"][0]["selected"].is_number_integer());
    // A channel is a float in the model, so it must keep its decimal form (0.0, not 0) even when
    // it holds a whole number.
    EXPECT_TRUE(document["room"]["mics"][0]["channel"].is_number_float());
}

TEST(SceneStateText, TheUpdatesDefaultSourceIsWrittenTheSameWay)
{
    Controller c;
    ASSERT_EQ(c.registerOwner(42), 42u);
    Block block(64);
    // The scene holds no source for owner 42 yet, so running one block for that owner makes the
    // update add the default one, whose text is then compared.
    block.run(c, 64, 42);
    json document;
    c.saveState(document);
    // The brackets around the expected text also prove that exactly one source was added.
    EXPECT_EQ(dumpStateText(document["room"]["sources"]), std::string("[") + kDefaultSourceText + "]");
    // The test sets no stamp itself, so the document is compared with whatever stamp the scene has
    // after the block.
    EXPECT_EQ(document["stateId"].get<int64_t>(), c.stateId.load());
}

TEST(SceneStateText, NamesAreWrittenAsUtf8AndLargeOwnersUnsigned)
{
    Controller c;
    {
        ExclusiveHold hold(c.room.queue);
        // 4000000000 is above the signed 32-bit maximum of 2147483647; written through a signed
        // type it would come out as -294967296.
        c.room.addSource(Pos(0.1f, 0), 1, Pos(0, 1), 1, 0, 4000000000u, 1);
        // The two escaped bytes are one UTF-8 letter. A hex escape runs on over following hex
        // digits, so it works here only because the next letter, n, is not one; keep that in mind
        // when changing the name.
        c.room.sources[0].name = "Sal\xC3\xB3n \"A\"";
    }
    json document;
    c.saveState(document);
    EXPECT_EQ(dumpStateText(document["room"]["sources"][0]["name"]), "\"Sal\xC3\xB3n \\\"A\\\"\"");
    EXPECT_EQ(dumpStateText(document["room"]["sources"][0]["owner"]), "4000000000");
    // The float 0.1f widened to double is 0.10000000149011612, and the text must carry all of
    // these digits to give back the same float. A whole number keeps its .0.
    EXPECT_EQ(dumpStateText(document["room"]["sources"][0]["pos"]), "{\"x\":0.10000000149011612,\"y\":0.0}");
}

TEST(SceneStateText, EmptyRoomStillWritesTheThreeArrays)
{
    Controller c;
    {
        ExclusiveHold hold(c.room.queue);
        c.room.walls.clear();
        // Microphones hold channel pointers, so they leave through the room's own removal: first
        // the mark on each, then one call that takes out the marked ones. Walls hold no such
        // pointers and are simply cleared.
        for (MicModel& m : c.room.mics)
            m.deleteMark = 1;
        c.room.removeMarkedMics();
    }
    json document;
    c.saveState(document);
    // A JSON value that was never filled is written as null, so the writer must create each list
    // as an array even when there is nothing to put in it.
    EXPECT_EQ(dumpStateText(document["room"]), "{\"mics\":[],\"sources\":[],\"walls\":[]}");
}

// ---------------------------------------------------------------------------------------
// Round trip

TEST(SceneStateRoundTrip, LoadingASavedSceneElsewhereSavesTheSameTextAndKeepsBands)
{
    // Scene a ends with 3 walls, 2 sources and 3 microphones, while b starts with 4, 1 and 2, so a
    // single load has to shrink one list and grow the other two.
    Controller a;
    {
        ExclusiveHold hold(a.room.queue);
        a.room.walls.pop_back();
        a.room.walls[1].selected = 5;
        a.room.walls[0].end.selected = 2;
        a.room.walls[2].reflectivity.points[10].y = 0.25f;
        a.room.walls[2].diffusivity.points.resize(3);
        a.room.addSource(Pos(1.5f, -2.25f), 1, Pos(1, 0), 1, 2, 4000000000u, 3);
        a.room.addSource(Pos(-3, 4), 1, Pos(0.6f, 0.8f), 1, 1, 7, 0);
        a.room.sources[0].name = "Ra\xC3\xBCm \"q\"";
        a.room.sources[0].gain = -6.5f;
        a.room.sources[1].gain = 0.1f;
        a.room.sources[1].ogDist = 2.5f;
        a.room.sources[1].selected = 9;
        a.room.addMic(Pos(2, 2), 1, Pos(-1, 0), 1, 3, 2);
        // Loading normalises orientations, so equal text afterwards needs vectors that already
        // have length 1 and come through the division unchanged.
        a.room.mics[0].orientation = Pos(0, 1);
        a.room.mics[1].orientation = Pos(-0.6f, -0.8f);
        a.room.mics[2].gain = 1.5f;
        a.room.mics[2].selected = 4;
        a.atmosphere.altitude = 1.25f;
        a.atmosphere.temperature = -3.5f;
        a.atmosphere.humidityPct = 40;
        a.view.center = Pos(2.5f, -1);
        a.view.scale = Pos(40, -40);
    }
    a.stateId = 1734567890123;
    const std::string text = savedText(a);

    Controller b;
    prepare(b);
    b.stateId = 5;
    // Read after prepare, because clearFlags does not reset the counter and only the step made by
    // the load matters.
    const uint32_t revision = b.revision;
    const json document = json::parse(text);
    ASSERT_TRUE(b.loadState(document, 1734567890123));
    // Comparing text, not fields, covers every value the writer puts out, including the order of
    // the records.
    EXPECT_EQ(savedText(b), text);

    EXPECT_EQ(b.stateId, 1734567890123);
    // All three lists change length, yet the revision moves by one: it counts the load, not the
    // lists.
    EXPECT_EQ(b.revision, revision + 1);
    EXPECT_TRUE(b.dirty);
    EXPECT_EQ(b.room.dirty, 1);
    EXPECT_EQ(b.atmosphere.dirty, 1);
    for (const WallModel& w : b.room.walls)
        EXPECT_EQ(w.dirty, 1);
    for (const SourceModel& s : b.room.sources) {
        EXPECT_EQ(s.dirty, 1);
        EXPECT_EQ(s.setupTimer, 100.0f);
        EXPECT_EQ(s.patternDirty, 1);
    }
    for (const MicModel& m : b.room.mics)
        EXPECT_EQ(m.patternDirty, 1);
    ASSERT_EQ(b.room.sources.size(), 2u);
    ASSERT_EQ(b.room.mics.size(), 3u);
    // The band is not taken from the loaded scene. Records that exist in both scenes are matched
    // by index and keep b's own band, such as the 250 set in prepare.
    EXPECT_EQ(b.room.sources[0].band, 250.0f);
    EXPECT_EQ(b.room.sources[1].band, 1000.0f);  // appended: the default
    EXPECT_EQ(b.room.mics[0].band, 500.0f);
    EXPECT_EQ(b.room.mics[1].band, 4000.0f);
    EXPECT_EQ(b.room.mics[2].band, 1000.0f);
    // The curve arrived with 3 points, but its resolution stays at 100.
    EXPECT_EQ(b.room.walls[2].diffusivity.resolution, 100u);
    EXPECT_EQ(b.room.sources[1].pos.isSet, 1);
    EXPECT_EQ(b.room.mics[2].orientation.isSet, 1);
}

TEST(SceneStateRoundTrip, TheScenesOwnStampChangesNothing)
{
    Controller c;
    prepare(c);
    const std::string before = describe(c);
    // The document is readable and would empty two lists, add a source and move the view. Its
    // stamp equals the scene's 1000, and that alone must keep all of this from being applied.
    const json document = json::parse(
        R"({"stateId": 1000, "atmosphere": {"temperature": 40}, "room": {"walls": [], "mics": [],
            "sources": [{"gain": 5}, {}]}, "view": {"center": {"x": 9, "y": 9}, "scale": {"x": 1, "y": 1}}})");
    c.loadState(document, 1000);
    EXPECT_EQ(describe(c), before);
}

// ---------------------------------------------------------------------------------------
// Rejected documents: nothing changes, and the restore path leaves the cache as it was.

const char* const kRejected[] = {
    R"({"view": {"center": {"x": 1, "y": 2}}})",
    R"({"view": {"scale": {"x": 1, "y": 2}}})",
    R"({"view": 5})",
    R"({"view": {"center": 5, "scale": {"x": 1, "y": 1}}})",
    R"({"view": {"center": {"x": "1"}, "scale": {}}})",
    R"({"view": {"center": {"x": 1e39}, "scale": {}}})",
    R"({"room": {"sources": [{"name": 5}]}})",
    R"({"room": {"sources": [{"name": null}]}})",
    R"({"room": {"sources": [{"pos": 5}]}})",
    R"({"room": {"sources": [{"orientation": {"x": "1", "y": 0}}]}})",
    R"({"room": {"mics": [{"orientation": "up"}]}})",
    R"({"room": {"walls": [{"start": {"pos": [1, 2]}}]}})",
    R"({"room": {"walls": [{"reflectivity": {"points": "x"}}]}})",
    R"({"room": {"walls": [{"diffusivity": {"points": [5]}}]}})",
    R"({"room": {"walls": [{"diffusivity": {"points": {"x": 1}}}]}})",
    R"({"room": {"walls": 5}})",
    R"({"room": {"sources": "none"}})",
    R"({"room": {"mics": true}})",
    R"({"room": {"walls": {"0": {}}}})",
    R"({"room": {"sources": [{"gain": "1"}]}})",
    R"({"room": {"sources": [{"gain": null}]}})",
    R"({"room": {"mics": [{"type": [1]}]}})",
    R"({"room": {"mics": [{"channel": {}}]}})",
    R"({"atmosphere": {"temperature": "warm"}})",
    R"({"room": {"sources": [{"gain": 3.5e38}]}})",
    R"({"room": {"sources": [{"ogDist": -3.5e38}]}})",
    R"({"atmosphere": {"altitude": -1e300}})",
    R"({"room": {"sources": [{"selected": 2147483648}]}})",
    R"({"room": {"mics": [{"selected": -2147483649}]}})",
    R"({"room": {"walls": [{"selected": 1e10}]}})",
    R"({"room": {"walls": [{"end": {"selected": "1"}}]}})",
    R"({"room": {"sources": [{"owner": 4294967296}]}})",
    R"({"room": {"sources": [{"owner": -2147483649}]}})",
    R"({"room": {"sources": [{"owner": "42"}]}})",
    R"({"room": {"sources": [{}, {"gain": "x"}]}})",
    // A bad value after parts that alone would change everything.
    R"({"atmosphere": {"temperature": 30}, "view": {"center": {"x": 5, "y": 5}, "scale": {"x": 1, "y": 1}},
        "room": {"walls": [], "sources": [{"name": "New"}, {}], "mics": [{}, {}, {"gain": "x"}]}})",
};

// Stamp 7 appears neither in the rejected texts nor in the prepared scene, so a write to one of
// the three fields during a rejected restore shows up in expectCacheSeeded.
void seedCache(ControllerStateCache& cache)
{
    cache.controllerStateText = R"({"stateId":7})";
    cache.controllerStateJson = json::parse(cache.controllerStateText);
    cache.knownStateId = 7;
}

void expectCacheSeeded(const ControllerStateCache& cache)
{
    EXPECT_EQ(cache.controllerStateText, R"({"stateId":7})");
    // Compared as a parsed value, so this checks the document the cache holds independently of the
    // text next to it.
    EXPECT_EQ(cache.controllerStateJson, json::parse(R"({"stateId":7})"));
    EXPECT_EQ(cache.knownStateId, 7);
}

TEST(SceneStateReject, ADocumentWithAnyUnreadableValueChangesNothing)
{
    // One scene for all: each rejection must leave it as the next case expects it.
    Controller c;
    prepare(c);
    const std::string before = describe(c);
    // The number cases sit just outside the limits: 3.5e38 is above the largest float (about
    // 3.4028e38), selected must fit a signed 32-bit integer, and owner accepts -2147483648 to
    // 4294967295, which covers both the signed and the unsigned spelling of an id. A view needs
    // both center and scale.
    for (const char* text : kRejected) {
        SCOPED_TRACE(text);
        const json document = json::parse(text);
        EXPECT_FALSE(sceneDocumentReadable(document));
        // The stamp 2000 differs from the scene's 1000, so the refusal has to come from the
        // contents. The check and both ways of loading must agree on each document.
        EXPECT_FALSE(c.loadState(document, 2000));
        EXPECT_EQ(describe(c), before);

        // The same text goes through the restore path with a newly seeded cache, so one failing
        // case cannot disturb the next.
        ControllerStateCache cache;
        seedCache(cache);
        EXPECT_FALSE(receiveControllerState(c, cache, text));
        expectCacheSeeded(cache);
        EXPECT_EQ(describe(c), before);
    }
}

TEST(SceneStateReject, NonFiniteNumbersAreATypeError)
{
    // The parser refuses overflowing literals itself; a document built in memory can still
    // hold them.
    EXPECT_THROW(json::parse(R"({"gain": 1e999})"), json::exception);
    const float inf = std::numeric_limits<float>::infinity();
    // A nested list whose elements are all pairs starting with a string becomes an object, any
    // other list an array; the extra pair of braces is what makes one record a list of one. NaN is
    // tried on an integer field too, because converting it to an integer is undefined in C++.
    const json documents[] = {
        {{"room", {{"sources", {{{"gain", inf}}}}}}},
        {{"room", {{"mics", {{{"channel", -inf}}}}}}},
        {{"atmosphere", {{"humidityPct", std::nan("")}}}},
        {{"room", {{"walls", {{{"selected", std::nan("")}}}}}}},
        {{"room", {{"walls", {{{"reflectivity", {{"points", {{{"x", 1}, {"y", inf}}}}}}}}}}}},
    };
    Controller c;
    prepare(c);
    const std::string before = describe(c);
    for (const json& document : documents) {
        // The library prints infinities and NaN as null, so the trace shows null where the
        // document really holds a non-finite number.
        SCOPED_TRACE(document.dump());
        EXPECT_FALSE(sceneDocumentReadable(document));
        EXPECT_FALSE(c.loadState(document, 2000));
        EXPECT_EQ(describe(c), before);
    }
}

// ---------------------------------------------------------------------------------------
// Tolerated documents

struct ToleratedCase {
    // Shown in the failure trace; without it the cases of the shared loop could not be told apart.
    const char* name;
    const char* text;
    // How far the load moves the revision: 1 where the wall, source or microphone list changes
    // length, 0 where the records are only edited in place.
    int revisionDelta;
    // Runs after the checks common to all cases. A failed ASSERT inside leaves only this function,
    // so the loop goes on with the next case.
    std::function<void(const Controller&)> check;
};

// Also used after loads that touch only walls or microphones, because those restart the sources as
// well. With no sources in the room it checks nothing.
void expectSourcesMarked(const Controller& c)
{
    for (const SourceModel& s : c.room.sources) {
        EXPECT_EQ(s.dirty, 1);
        EXPECT_EQ(s.setupTimer, 100.0f);
    }
}

// Samples the values that prepare and the default room set up, but no flags: the documents that
// keep every record still differ in which flags they raise, so each case checks those itself. A
// failed ASSERT here ends this helper, not its caller.
void expectPreparedRecords(const Controller& c)
{
    ASSERT_EQ(c.room.walls.size(), 4u);
    ASSERT_EQ(c.room.sources.size(), 1u);
    ASSERT_EQ(c.room.mics.size(), 2u);
    EXPECT_EQ(c.room.walls[0].start.pos.x, -10.0f);
    EXPECT_EQ(c.room.walls[0].reflectivity.points.size(), 100u);
    EXPECT_EQ(c.room.sources[0].pos.x, 1.0f);
    EXPECT_EQ(c.room.sources[0].pos.y, 2.0f);
    EXPECT_EQ(c.room.sources[0].name, "Source");
    EXPECT_EQ(c.room.mics[1].channel, 2.0f);
}

// Each case runs on its own prepared scene of 4 walls, 1 source and 2 microphones. Empty objects
// in the lists are often there only to keep the length, since a shorter list would remove records
// and move the revision.
const ToleratedCase kTolerated[] = {
    {"wall elements that are not objects keep or default the wall", R"({"room": {"walls": [5, 5, 5, 5, 5]}})", 1,
     [](const Controller& c) {
         // The length of the array decides the number of walls, even when the elements are plain
         // numbers: four existing walls keep their values and the fifth element adds a default
         // one.
         ASSERT_EQ(c.room.walls.size(), 5u);
         EXPECT_EQ(c.room.walls[3].start.pos.x, -15.0f);
         EXPECT_EQ(c.room.walls[3].reflectivity.points.size(), 100u);
         const WallModel& added = c.room.walls[4];
         EXPECT_EQ(added.start.pos.x, 0.0f);
         EXPECT_EQ(added.end.pos.y, 0.0f);
         EXPECT_EQ(added.selected, 0);
         // A newly added wall starts with 16 curve points, not with the 100 of the room's first
         // walls; its resolution is 100 all the same.
         EXPECT_EQ(added.reflectivity.points.size(), 16u);
         EXPECT_EQ(added.reflectivity.resolution, 100u);
         for (const WallModel& w : c.room.walls)
             EXPECT_EQ(w.dirty, 1);
         expectSourcesMarked(c);
     }},
    {"walls [] removes every wall", R"({"room": {"walls": []}})", 1,
     [](const Controller& c) {
         EXPECT_TRUE(c.room.walls.empty());
         EXPECT_EQ(c.room.mics.size(), 2u);
         EXPECT_EQ(c.room.dirty, 1);
         expectSourcesMarked(c);
     }},
    {"walls null counts as none", R"({"room": {"walls": null}})", 1,
     [](const Controller& c) { EXPECT_TRUE(c.room.walls.empty()); }},
    {"walls {} counts as none", R"({"room": {"walls": {}}})", 1,
     [](const Controller& c) { EXPECT_TRUE(c.room.walls.empty()); }},
    {"mics [] removes the microphones with their channels", R"({"room": {"mics": []}})", 1,
     [](const Controller& c) {
         EXPECT_TRUE(c.room.mics.empty());
         expectSourcesMarked(c);
     }},
    {"a shorter mics list frees only the dropped ones' channels", R"({"room": {"mics": [{}]}})", 1,
     [](const Controller& c) {
         ASSERT_EQ(c.room.mics.size(), 1u);
         // The microphone that stays must keep its channel; only the one beyond the end of the
         // shorter list gives its channel up.
         ASSERT_EQ(c.room.mics[0].channels.size(), 1u);
         EXPECT_NE(c.room.mics[0].channels[0], nullptr);
         EXPECT_EQ(c.room.mics[0].patternDirty, 1);
     }},
    {"a position without y keeps y", R"({"room": {"sources": [{"pos": {"x": 3}}]}})", 0,
     [](const Controller& c) {
         EXPECT_EQ(c.room.sources[0].pos.x, 3.0f);
         // Only x was given, so y keeps the 2 that prepare set.
         EXPECT_EQ(c.room.sources[0].pos.y, 2.0f);
         EXPECT_EQ(c.room.sources[0].pos.isSet, 1);
         EXPECT_EQ(c.room.sources[0].patternDirty, 1);
         expectSourcesMarked(c);
     }},
    {"booleans read as 1 and 0",
     R"({"room": {"sources": [{"gain": true}], "mics": [{"gain": false}, {"gain": true}]}})", 0,
     [](const Controller& c) {
         EXPECT_EQ(c.room.sources[0].gain, 1.0f);
         EXPECT_EQ(c.room.mics[0].gain, 0.0f);
         EXPECT_EQ(c.room.mics[1].gain, 1.0f);
     }},
    {"channels are truncated only in appended records",
     R"({"room": {"mics": [{"channel": 2.7}, {"channel": 2.7}, {"channel": 2.7}],
                  "sources": [{"channel": 2.7}, {"channel": -1.5}]}})",
     1,
     [](const Controller& c) {
         ASSERT_EQ(c.room.mics.size(), 3u);
         ASSERT_EQ(c.room.sources.size(), 2u);
         // An existing microphone takes 2.7 as it is, while the third element is appended and has
         // its channel cut to 2.
         EXPECT_EQ(c.room.mics[0].channel, 2.7f);
         EXPECT_EQ(c.room.mics[2].channel, 2.0f);
         EXPECT_EQ(c.room.mics[2].pattern, omniPattern());
         EXPECT_EQ(c.room.mics[2].band, 1000.0f);
         EXPECT_EQ(c.room.sources[0].channel, 2.7f);
         // Cutting goes towards zero, so -1.5 becomes -1 and not -2.
         EXPECT_EQ(c.room.sources[1].channel, -1.0f);
         EXPECT_EQ(c.room.sources[1].pattern, omniPattern());
         EXPECT_EQ(c.room.sources[1].name, "Source");
         // An appended source whose document names no owner gets owner 0.
         EXPECT_EQ(c.room.sources[1].owner, 0u);
         expectSourcesMarked(c);
     }},
    {"orientations are normalised",
     R"({"room": {"sources": [{"orientation": {"x": 3, "y": 4}}], "mics": [{"orientation": {"x": -3, "y": -4}}, {}]}})",
     0,
     [](const Controller& c) {
         // (3, 4) has length 5, so the result is (0.6, 0.8).
         EXPECT_EQ(c.room.sources[0].orientation.x, 0.6f);
         EXPECT_EQ(c.room.sources[0].orientation.y, 0.8f);
         EXPECT_EQ(c.room.mics[0].orientation.x, -0.6f);
         EXPECT_EQ(c.room.mics[0].orientation.y, -0.8f);
     }},
    {"an orientation missing y is completed from the old one, then normalised",
     R"({"room": {"sources": [{"orientation": {"x": 1}}]}})", 0,
     [](const Controller& c) {
         // The old orientation is (0, 1). With x replaced it becomes (1, 1), whose length is the
         // square root of 2, so both parts end at about 0.7071. Completing must come before
         // normalising, or y would not be scaled.
         const float half = 1.0f / std::sqrt(2.0f);
         EXPECT_EQ(c.room.sources[0].orientation.x, half);
         EXPECT_EQ(c.room.sources[0].orientation.y, half);
     }},
    {"an orientation of length 0 keeps the old one",
     R"({"room": {"sources": [{"orientation": {"x": 0, "y": 0}}], "mics": [{"orientation": {"x": 0, "y": -0.0}}, {}]}})",
     0,
     [](const Controller& c) {
         EXPECT_EQ(c.room.sources[0].orientation.x, 0.0f);
         EXPECT_EQ(c.room.sources[0].orientation.y, 1.0f);
         // Bits are compared because normalising the kept vector once more could move its last
         // digit, and because the -0.0 in the document must count as length 0 too.
         EXPECT_TRUE(sameBits(c.room.mics[0].orientation.x, -0.8660254f));
         EXPECT_TRUE(sameBits(c.room.mics[0].orientation.y, 0.50000006f));
     }},
    {"an orientation whose length overflows stays finite",
     R"({"room": {"sources": [{"orientation": {"x": 3e38, "y": 3e38}}]}})", 0,
     [](const Controller& c) {
         // The square of 3e38 is beyond the float range, so a length computed in floats would be
         // infinite. Only finiteness is promised here, not a particular direction.
         EXPECT_TRUE(std::isfinite(c.room.sources[0].orientation.x));
         EXPECT_TRUE(std::isfinite(c.room.sources[0].orientation.y));
     }},
    {"points null, {} and [] give empty curves; a curve may hold one point",
     R"({"room": {"walls": [{"reflectivity": {"points": null}, "diffusivity": {"points": {}}},
                            {"reflectivity": {"points": []}},
                            {"reflectivity": {"points": [{"x": 5, "y": 0.5}]}, "diffusivity": {}}]}})",
     1,
     [](const Controller& c) {
         ASSERT_EQ(c.room.walls.size(), 3u);
         EXPECT_TRUE(c.room.walls[0].reflectivity.points.empty());
         EXPECT_TRUE(c.room.walls[0].diffusivity.points.empty());
         EXPECT_TRUE(c.room.walls[1].reflectivity.points.empty());
         // The second wall's document does not mention diffusivity, so that curve keeps its 100
         // points; an explicit null, {} or [] for points is what empties a curve.
         EXPECT_EQ(c.room.walls[1].diffusivity.points.size(), 100u);
         ASSERT_EQ(c.room.walls[2].reflectivity.points.size(), 1u);
         EXPECT_EQ(c.room.walls[2].reflectivity.points[0].x, 5.0f);
         EXPECT_EQ(c.room.walls[2].reflectivity.points[0].y, 0.5f);
         EXPECT_EQ(c.room.walls[2].reflectivity.points[0].isSet, 1);
         // An object without a points key counts as silence about the points, unlike points set to
         // {}, which clears them.
         EXPECT_EQ(c.room.walls[2].diffusivity.points.size(), 100u);
         for (const WallModel& w : c.room.walls)
             EXPECT_EQ(w.reflectivity.resolution, 100u);
     }},
    {"curve points keep what a point object leaves out; new points start at (0, 0)",
     R"({"room": {"walls": [{"reflectivity": {"points": [{"x": 7}]}}, {}, {}, {},
                            {"reflectivity": {"points": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                                         {"x": 3}]}}]}})",
     1,
     [](const Controller& c) {
         ASSERT_EQ(c.room.walls.size(), 5u);
         ASSERT_EQ(c.room.walls[0].reflectivity.points.size(), 1u);
         EXPECT_EQ(c.room.walls[0].reflectivity.points[0].x, 7.0f);
         // The list is cut to one point, and that point is the old first one with a new x, so y is
         // still 0.95.
         EXPECT_EQ(c.room.walls[0].reflectivity.points[0].y, 0.95f);
         // A new wall has 16 points, so the 16 empty objects match those and the last element is
         // the first truly new point. It starts at (0, 0) and receives only x.
         ASSERT_EQ(c.room.walls[4].reflectivity.points.size(), 17u);
         EXPECT_EQ(c.room.walls[4].reflectivity.points[16].x, 3.0f);
         EXPECT_EQ(c.room.walls[4].reflectivity.points[16].y, 0.0f);
     }},
    {"non-object wall ends and curves contribute nothing",
     R"({"room": {"walls": [{"start": 5, "end": [1], "reflectivity": 3, "diffusivity": "x"}, {}, {}, {}]}})", 0,
     [](const Controller& c) {
         expectPreparedRecords(c);
         EXPECT_EQ(c.room.walls[0].end.pos.x, 10.0f);
         EXPECT_EQ(c.room.walls[0].diffusivity.points.size(), 100u);
         // The wall is marked even though nothing in it changed: being covered by the list is
         // enough.
         EXPECT_EQ(c.room.walls[0].dirty, 1);
     }},
    {"non-object source and microphone elements keep the records", R"({"room": {"sources": [null], "mics": ["x", 7]}})",
     0,
     [](const Controller& c) {
         expectPreparedRecords(c);
         // A null element leaves the values alone, yet the record still counts as loaded and its
         // pattern is marked for another setup.
         EXPECT_EQ(c.room.sources[0].patternDirty, 1);
         EXPECT_EQ(c.room.mics[1].patternDirty, 1);
     }},
    {"a room that is not an object changes no record", R"({"room": 5})", 0,
     [](const Controller& c) { expectPreparedRecords(c); }},
    {"an atmosphere that is not an object keeps its values", R"({"atmosphere": 5})", 0,
     [](const Controller& c) {
         EXPECT_EQ(c.atmosphere.temperature, 22.0f);
         EXPECT_EQ(c.atmosphere.humidityPct, 75.0f);
         // The key alone raises the flag; whether its value held anything usable makes no
         // difference.
         EXPECT_EQ(c.atmosphere.dirty, 1);
     }},
    {"a document that is not an object contributes nothing", R"([1, 2])", 0,
     [](const Controller& c) {
         expectPreparedRecords(c);
         // loadState accepts such a document and applies nothing, whereas receiveControllerState
         // refuses a text whose top level is not an object.
         EXPECT_EQ(c.room.dirty, 0);
     }},
    {"a partial atmosphere keeps the rest", R"({"atmosphere": {"temperature": 30.5, "altitude": true}})", 0,
     [](const Controller& c) {
         EXPECT_EQ(c.atmosphere.temperature, 30.5f);
         EXPECT_EQ(c.atmosphere.altitude, 1.0f);
         EXPECT_EQ(c.atmosphere.humidityPct, 75.0f);
         EXPECT_EQ(c.atmosphere.dirty, 1);
         // Loading only the atmosphere marks neither the room nor its sources.
         EXPECT_EQ(c.room.dirty, 0);
         EXPECT_EQ(c.room.sources[0].dirty, 0);
     }},
    {"unknown keys are ignored",
     R"({"zzz": 1, "atmosphere": {"pressure": "high"},
         "room": {"extra": [1], "sources": [{"gain": -6, "colour": "red"}]},
         "view": {"center": {"x": 1, "y": 2, "z": "q"}, "scale": {"x": 20, "y": -20}, "rotation": "x"}})",
     0,
     [](const Controller& c) {
         EXPECT_EQ(c.room.sources[0].gain, -6.0f);
         EXPECT_EQ(c.view.center.x, 1.0f);
         EXPECT_EQ(c.view.scale.y, -20.0f);
     }},
    {"stateId and view only move the view",
     R"({"stateId": 2000, "view": {"center": {"x": 1, "y": 2}, "scale": {"x": 30}}})", 0,
     [](const Controller& c) {
         EXPECT_EQ(c.view.center.x, 1.0f);
         EXPECT_EQ(c.view.center.y, 2.0f);
         EXPECT_EQ(c.view.scale.x, 30.0f);
         // Scale lacks y and keeps the old -10. Both center and scale are present, which is what
         // makes the view acceptable; their members may be left out.
         EXPECT_EQ(c.view.scale.y, -10.0f);
         expectPreparedRecords(c);
         EXPECT_EQ(c.room.dirty, 0);
         EXPECT_EQ(c.atmosphere.dirty, 0);
         EXPECT_EQ(c.room.walls[0].dirty, 0);
         EXPECT_EQ(c.room.sources[0].dirty, 0);
         EXPECT_EQ(c.room.sources[0].setupTimer, 0.0f);
         // Moving the view leaves the sound setup alone, so none of the restart flags or timers is
         // raised.
         EXPECT_EQ(c.room.sources[0].patternDirty, 0);
         EXPECT_EQ(c.room.mics[0].patternDirty, 0);
     }},
    {"a sources list of the same length restarts every source", R"({"room": {"sources": [{}]}})", 0,
     [](const Controller& c) {
         expectPreparedRecords(c);
         EXPECT_EQ(c.room.dirty, 1);
         EXPECT_EQ(c.room.sources[0].patternDirty, 1);
         expectSourcesMarked(c);
     }},
    {"numbers of every kind convert",
     R"({"room": {"sources": [{"selected": 3.9, "owner": -1, "type": 2, "ogDist": 18446744073709551615, "gain": -3.4e38}],
                  "mics": [{"selected": -2147483648}, {"selected": 2147483647, "type": -2.5}],
                  "walls": [{"selected": true, "start": {"selected": -7.9, "pos": {"x": 1}}}, {"selected": 4294967295e-10}, {}, {}]}})",
     0,
     [](const Controller& c) {
         const SourceModel& s = c.room.sources[0];
         // Fractions are cut towards zero in integer fields: 3.9 becomes 3 here, and -7.9 becomes
         // -7 for the wall end below.
         EXPECT_EQ(s.selected, 3);
         // An owner of -1 is read as the signed spelling of an unsigned id and wraps to
         // 4294967295.
         EXPECT_EQ(s.owner, 4294967295u);
         EXPECT_EQ(s.type, 2.0f);
         // The document holds 2^64 - 1, the largest unsigned 64-bit integer; as a float it rounds
         // to 2^64, and the literal here rounds the same way.
         EXPECT_EQ(s.ogDist, 18446744073709551615.0f);
         EXPECT_EQ(s.gain, -3.4e38f);
         EXPECT_EQ(c.room.mics[0].selected, std::numeric_limits<int32_t>::min());
         EXPECT_EQ(c.room.mics[1].selected, std::numeric_limits<int32_t>::max());
         EXPECT_EQ(c.room.mics[1].type, -2.5f);
         EXPECT_EQ(c.room.walls[0].selected, 1);
         EXPECT_EQ(c.room.walls[0].start.selected, -7);
         EXPECT_EQ(c.room.walls[0].start.pos.x, 1.0f);
         EXPECT_EQ(c.room.walls[0].start.pos.y, 10.0f);
         // 4294967295e-10 is about 0.43 and is cut to 0; a reader that looked only at the digits
         // before the exponent would see an out-of-range number.
         EXPECT_EQ(c.room.walls[1].selected, 0);
     }},
};

TEST(SceneStateTolerate, ReadableDocumentsApplyWhatTheyHold)
{
    for (const ToleratedCase& t : kTolerated) {
        SCOPED_TRACE(t.name);
        Controller c;
        prepare(c);
        const uint32_t revision = c.revision;
        const json document = json::parse(t.text);
        EXPECT_TRUE(sceneDocumentReadable(document));
        ASSERT_TRUE(c.loadState(document, 2000));
        // The stamp comes from the argument, not from the document, which in most cases holds
        // none.
        EXPECT_EQ(c.stateId, 2000);
        // Each accepted load marks the controller, even when the document contributed nothing to
        // the scene.
        EXPECT_TRUE(c.dirty);
        EXPECT_EQ(c.revision, revision + static_cast<uint32_t>(t.revisionDelta));
        t.check(c);
    }
}

// ---------------------------------------------------------------------------------------
// One instance's text cache

TEST(ControllerStateCacheTest, TheFirstSaveSerialisesWhateverTheScenesStamp)
{
    Controller c;
    // The values include those a cache might plausibly start from, such as -1 and 0. An empty
    // cache must not hand back its empty text just because the scene's stamp happens to match.
    const int64_t stamps[] = {-1, 0, 1, wallClockMillis(), std::numeric_limits<int64_t>::max()};
    for (int64_t stamp : stamps) {
        SCOPED_TRACE(stamp);
        c.stateId = stamp;
        ControllerStateCache cache;
        const std::string text = controllerStateText(c, cache);
        EXPECT_EQ(text, savedText(c));
        EXPECT_EQ(json::parse(text)["stateId"].get<int64_t>(), stamp);
    }
}

TEST(ControllerStateCacheTest, AFreshInstanceSerialisesASceneRestoredWithTheLowestStamp)
{
    Controller c;
    ControllerStateCache first;
    ASSERT_TRUE(
        receiveControllerState(c, first, R"({"stateId": -9223372036854775808, "atmosphere": {"temperature": 30}})"));
    ASSERT_EQ(c.stateId, std::numeric_limits<int64_t>::min());
    // This cache has never held a text, so even the lowest possible stamp must lead to a real
    // save. The partial text was given to the other cache and must not matter here.
    ControllerStateCache fresh;
    EXPECT_EQ(controllerStateText(c, fresh), savedText(c));
}

// A whole scene document as a host may hand it back: the scene's own text with another view
// and stamp, indented.
std::string wholeText(Controller& c, int64_t stamp, float scale)
{
    json document = json::parse(savedText(c));
    document["stateId"] = stamp;
    // The new scale serves as a tracer: a load shows up as a changed view.
    document["view"]["scale"] = {{"x", scale}, {"y", -scale}};
    // Indenting makes the text differ from the compact form that the writer produces, so an exact
    // match later proves that the text came from the cache and was not serialised again.
    return document.dump(2);
}

TEST(ControllerStateCacheTest, ARestoredTextIsReturnedByteForByteUntilTheStampMoves)
{
    Controller c;
    prepare(c);
    ControllerStateCache cache;
    const std::string text = wholeText(c, 1700000000000, 20);
    ASSERT_TRUE(receiveControllerState(c, cache, text.c_str()));
    EXPECT_EQ(c.stateId, 1700000000000);
    EXPECT_EQ(c.view.scale.x, 20.0f);
    EXPECT_EQ(cache.knownStateId, 1700000000000);
    EXPECT_EQ(controllerStateText(c, cache), text);
    // Asked twice, because handing the text out must not change the cache.
    EXPECT_EQ(controllerStateText(c, cache), text);

    // An edit stamps the scene anew: every call serialises what the scene holds then.
    {
        ExclusiveHold hold(c.room.queue);
        c.room.sources[0].gain = 5;
        c.stateId = 1700000000001;
    }
    const std::string afterEdit = controllerStateText(c, cache);
    EXPECT_EQ(afterEdit, savedText(c));
    EXPECT_EQ(json::parse(afterEdit)["room"]["sources"][0]["gain"].get<double>(), 5.0);
    {
        ExclusiveHold hold(c.room.queue);
        // The gain changes without a new stamp. The scene's stamp still differs from the known
        // one, so the next call has to serialise again and must not reuse the text saved a moment
        // ago.
        c.room.sources[0].gain = 7;
    }
    const std::string second = controllerStateText(c, cache);
    EXPECT_EQ(json::parse(second)["room"]["sources"][0]["gain"].get<double>(), 7.0);
    EXPECT_EQ(cache.controllerStateJson, json::parse(second));
    // Serialising replaces the cached text and document but leaves the known stamp where the last
    // restore put it, which is why later calls keep serialising.
    EXPECT_EQ(cache.knownStateId, 1700000000000);

    // Back on the known stamp the last text is handed back without serialising.
    {
        ExclusiveHold hold(c.room.queue);
        c.room.sources[0].gain = 9;
        c.stateId = 1700000000000;
    }
    // The scene now holds gain 9, yet the text with gain 7 comes back: with the stamp equal to the
    // known one, the contents are not looked at.
    EXPECT_EQ(controllerStateText(c, cache), second);
}

// A text without the whole scene loads, but handing it back would save a project that has
// lost its room: saves serialise the scene instead.
TEST(ControllerStateCacheTest, APartialTextIsNeverHandedBack)
{
    const char* const texts[] = {
        "{}",
        R"({"stateId": 5})",
        R"({"stateId": 6, "view": {"center": {"x": 1, "y": 2}, "scale": {"x": 20, "y": -20}}})",
        // Every part but one: no sources, no view, no stamp.
        R"({"stateId": 7, "atmosphere": {}, "view": {"center": {}, "scale": {}}, "room": {"walls": [], "mics": []}})",
        R"({"stateId": 8, "atmosphere": {}, "room": {"walls": [], "sources": [], "mics": []}})",
        R"({"atmosphere": {}, "view": {"center": {}, "scale": {}}, "room": {"walls": [], "sources": [], "mics": []}})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Controller c;
        prepare(c);
        ControllerStateCache cache;
        // True means that the scene was loaded: none of these stamps, nor the 0 that stands in for
        // a missing one, equals the prepared 1000.
        EXPECT_TRUE(receiveControllerState(c, cache, text));
        const std::string saved = controllerStateText(c, cache);
        EXPECT_EQ(saved, savedText(c));
        EXPECT_TRUE(isWholeSceneDocument(json::parse(saved)));
        // A second instance of the same project finds the stamp in the scene: it hands back
        // the scene too.
        ControllerStateCache second;
        // The first restore has already given the scene this stamp, so nothing is loaded and the
        // result is false; false therefore does not by itself mean a bad text.
        EXPECT_FALSE(receiveControllerState(c, second, text));
        EXPECT_EQ(controllerStateText(c, second), savedText(c));
    }
}

TEST(ControllerStateCacheTest, TheScenesOwnStampKeepsTheTextWithoutLoading)
{
    Controller c;
    prepare(c);
    ControllerStateCache first;
    const std::string text = wholeText(c, 5000, 30);
    ASSERT_TRUE(receiveControllerState(c, first, text.c_str()));
    ASSERT_EQ(c.view.scale.x, 30.0f);
    // Clears what the first restore raised, so that a second load would show as newly set flags as
    // well as through the view.
    clearFlags(c);

    // A second instance restored from the same project finds the stamp in the scene.
    std::string other = wholeText(c, 5000, 40);
    const std::string before = describe(c);
    ControllerStateCache second;
    // Not loaded, but still adopted: the instance keeps its own text, document and stamp so that
    // it can hand them back, as the next checks show.
    EXPECT_FALSE(receiveControllerState(c, second, other.c_str()));
    EXPECT_EQ(describe(c), before);
    EXPECT_EQ(second.controllerStateText, other);
    EXPECT_EQ(second.controllerStateJson, json::parse(other));
    EXPECT_EQ(second.knownStateId, 5000);
    EXPECT_EQ(controllerStateText(c, second), other);
    // Each instance returns the text that it was given, although the two disagree about the view
    // and the scene has only one. They share the scene, not the cache.
    EXPECT_EQ(controllerStateText(c, first), text);
}

TEST(ControllerStateCacheTest, ABadTextChangesNeitherTheCacheNorTheScene)
{
    // Covers text that does not parse, including a trailing comma and a comment, then documents
    // that are not objects, stamps that are not integers or exceed the signed 64-bit maximum of
    // 9223372036854775807, and last a good stamp with unreadable contents.
    const char* const texts[] = {
        "",
        "not json",
        R"({"stateId": 5,})",
        R"({/* note */ "stateId": 5})",
        "[1, 2]",
        "5",
        "\"text\"",
        "null",
        R"({"stateId": "5"})",
        R"({"stateId": null})",
        R"({"stateId": [5]})",
        R"({"stateId": 1e19})",
        R"({"stateId": 9223372036854775808})",
        R"({"stateId": 5, "view": {"center": {}}})",
        R"({"stateId": 5, "room": {"sources": [{"name": 1}]}})",
        R"({"stateId": 5, "atmosphere": {"temperature": 1e999}})",
    };
    Controller c;
    prepare(c);
    const std::string before = describe(c);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ControllerStateCache cache;
        seedCache(cache);
        // Parse errors have to end as a plain false; an exception that got out of the call would
        // end the test here.
        EXPECT_FALSE(receiveControllerState(c, cache, text));
        expectCacheSeeded(cache);
        EXPECT_EQ(describe(c), before);
    }
}

TEST(ControllerStateCacheTest, ADocumentWithoutAStampLoadsAsStampZero)
{
    Controller c;
    prepare(c);
    ControllerStateCache cache;
    // The missing stamp is read as 0, which differs from the scene's 1000, so the document is
    // loaded and both the scene and the cache take 0.
    EXPECT_TRUE(receiveControllerState(c, cache, R"({"atmosphere": {"temperature": 10}})"));
    EXPECT_EQ(c.stateId, 0);
    EXPECT_EQ(cache.knownStateId, 0);
    EXPECT_EQ(c.atmosphere.temperature, 10.0f);
}

// ---------------------------------------------------------------------------------------
// Owner restore

TEST(SceneStateOwners, ARestoredSourceIsPlayedByTheInstanceWithItsOwnerId)
{
    Controller c;
    ControllerStateCache cache;
    // The owner in the signed 32-bit form: -294967296 is the id 4000000000.
    ASSERT_TRUE(receiveControllerState(c, cache, R"({"stateId": 42, "room": {"sources": [
        {"owner": -294967296, "name": "Kept", "pos": {"x": 1, "y": -1}, "orientation": {"x": 0, "y": 1}}]}})"));
    ASSERT_EQ(c.room.sources.size(), 1u);
    EXPECT_EQ(c.room.sources[0].owner, 4000000000u);

    const uint32_t owner = 4000000000u;
    ASSERT_EQ(c.registerOwner(owner), owner);
    Block block(64);
    // The update finds a source that already carries this owner id and sets that one up instead of
    // adding a default source.
    block.run(c, 64, owner);
    ASSERT_EQ(c.room.sources.size(), 1u) << "the update must not add a default source";
    EXPECT_EQ(c.room.sources[0].name, "Kept");
    ASSERT_EQ(c.simulations.size(), 1u);
    EXPECT_NE(c.simulations[0], nullptr);
    EXPECT_EQ(c.room.sources[0].dirty, 0) << "set up in its owner's block";
    for (const MicModel& m : c.room.mics) {
        // One source in the room means one channel on each microphone, created while the owner's
        // block runs.
        ASSERT_EQ(m.channels.size(), 1u);
        EXPECT_NE(m.channels[0], nullptr);
    }

    // Another instance gets a default source of its own.
    ASSERT_EQ(c.registerOwner(77), 77u);
    block.run(c, 64, 77);
    ASSERT_EQ(c.room.sources.size(), 2u);
    // The new source goes to the end, so the restored one keeps its index and its owner.
    EXPECT_EQ(c.room.sources[0].owner, owner);
    EXPECT_EQ(c.room.sources[1].owner, 77u);
}

}  // namespace
