// The scene document writer: every record with every saved key; numbers that are f32 in
// the scene are written as floats, ids and selections as integers.
#include "scene_state.h"

using nlohmann::json;

void to_json(json& j, const Pos& p)
{
    j = json{{"x", p.x}, {"y", p.y}};
}

void to_json(json& j, const Curve& c)
{
    j = json{{"points", c.points}};
}

void to_json(json& j, const WallPoint& w)
{
    j = json{{"pos", w.pos}, {"selected", w.selected}};
}

void to_json(json& j, const WallModel& w)
{
    j = json{{"selected", w.selected},
             {"start", w.start},
             {"end", w.end},
             {"reflectivity", w.reflectivity},
             {"diffusivity", w.diffusivity}};
}

void to_json(json& j, const SourceModel& s)
{
    j = json{{"pos", s.pos},         {"orientation", s.orientation}, {"owner", s.owner},
             {"name", s.name},       {"gain", s.gain},               {"ogDist", s.ogDist},
             {"selected", s.selected}, {"channel", s.channel},       {"type", s.type}};
}

void to_json(json& j, const MicModel& m)
{
    j = json{{"pos", m.pos},       {"orientation", m.orientation}, {"gain", m.gain},
             {"selected", m.selected}, {"channel", m.channel},     {"type", m.type}};
}

void to_json(json& j, const RoomModel& r)
{
    // Arrays even when empty, so a reader can tell "no walls" from "not saved".
    j = json::object();
    j["walls"] = json::array();
    for (const WallModel& w : r.walls)
        j["walls"].push_back(w);
    j["sources"] = json::array();
    for (const SourceModel& s : r.sources)
        j["sources"].push_back(s);
    j["mics"] = json::array();
    for (const MicModel& m : r.mics)
        j["mics"].push_back(m);
}

void to_json(json& j, const Atmosphere& a)
{
    j = json{{"altitude", a.altitude}, {"temperature", a.temperature}, {"humidityPct", a.humidityPct}};
}

void to_json(json& j, const View& v)
{
    j = json{{"center", v.center}, {"scale", v.scale}};
}

void Controller::saveState(json& document)
{
    SharedHold hold(room.queue);
    document = json::object();
    document["stateId"] = stateId.load();
    document["atmosphere"] = atmosphere;
    document["room"] = room;
    document["view"] = view;
}

void Controller::loadState(const json& document, int64_t id)
{
    (void)document;  // the scene reader is not built yet: only the stamp is taken over
    if (id == stateId)
        return;
    ExclusiveHold hold(room.queue);
    stateId = id;
    dirty = true;
}
