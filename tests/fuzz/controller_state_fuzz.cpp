// Fuzz target: arbitrary text restored as an instance's "ControllerState". Nothing may
// crash; a rejected text changes nothing; an accepted one saves to a text that loads back.
#include "engine/controller.h"
#include "engine/controller_state.h"
#include "state/scene_document.h"
#include "state/state_numbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Controller& scene()
{
    static Controller controller;
    return controller;
}

std::string sceneText(Controller& c)
{
    nlohmann::json document;
    c.saveState(document);
    return dumpStateText(document);
}

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "controller state fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Orientations are normalised on every load, which may move their last bit; everything
// else must come back exactly.
bool sameScene(const nlohmann::json& a, const nlohmann::json& b, bool inOrientation)
{
    if (a.is_number_float() && b.is_number_float() && inOrientation)
        return std::fabs(a.get<double>() - b.get<double>()) <= 1e-6;
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameScene(*it, *other, inOrientation || it.key() == "orientation"))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameScene(a[i], b[i], inOrientation))
                return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Controller& c = scene();
    {
        // Every input starts from the same small scene (one record of each kind, short
        // curves), so the scene cannot grow run by run and a run stays quick.
        ExclusiveHold hold(c.room.queue);
        c.resetRoom();
        c.room.walls.resize(1);
        c.room.walls[0].reflectivity.points = {Pos(0, 0.9f), Pos(24000, 0.5f)};
        c.room.walls[0].diffusivity.points = {Pos(0, 0.1f), Pos(24000, 0.8f)};
        c.room.mics.resize(1);
        c.room.addSource(Pos(1, 2), 1, Pos(0, 1), 1, 3, 77, 1);
        c.atmosphere.altitude = 0;
        c.atmosphere.temperature = 22;
        c.atmosphere.humidityPct = 75;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
    const std::string before = sceneText(c);
    const int64_t stampBefore = c.stateId;
    const uint32_t revisionBefore = c.revision;

    ControllerStateCache cache;
    cache.controllerStateText = "untouched";
    cache.knownStateId = 42;
    const bool loaded = receiveControllerState(c, cache, text.c_str());

    if (!loaded) {
        if (sceneText(c) != before || c.stateId != stampBefore || c.revision != revisionBefore)
            fail("a text that was not loaded changed the scene", text);
        const bool cacheTouched = cache.controllerStateText != "untouched" || cache.knownStateId != 42;
        if (cacheTouched && (cache.controllerStateText != text || cache.knownStateId != stampBefore))
            fail("a rejected text changed the instance's cache", text);
        return 0;
    }

    // Accepted: what the scene saves now must load back into it (as under a new stamp)
    // and save to the same scene again.
    nlohmann::json saved;
    c.saveState(saved);
    const int64_t stamp = c.stateId;
    c.stateId = stamp + 1;
    if (!c.loadState(saved, stamp))
        fail("the scene's own text was rejected", dumpStateText(saved));
    nlohmann::json again;
    c.saveState(again);
    if (!sameScene(saved, again, false))
        fail("the saved scene did not load back to itself", dumpStateText(saved) + "\n" + dumpStateText(again));
    return 0;
}
