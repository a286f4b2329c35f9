// The scene document: the writer (every record with every saved key; f32 numbers written
// as floats, ids and selections as integers) and the reader that rejects a document whole.
#include "state/scene_document.h"

#include "patterns/pattern_library.h"
#include "state/state_numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using nlohmann::json;

// Converts the scene to JSON and back. Writing nests the to_json overloads from the room down to
// single positions. Reading takes two steps: readSceneDocument overlays the document's keys on
// copies of the live records in a SceneDraft, then applySceneDraft moves that draft into the
// scene. A malformed value throws through reject and makes readSceneDocument return false while
// the live scene is still untouched; the draft may then be half filled and must not be applied.
// sceneDocumentReadable runs the first step alone, against an empty scene.
void to_json(json& j, const Pos& p)
{
    j = json {{"x", p.x}, {"y", p.y}};
}

// The curve's resolution is not written, so it has to come from the record being read into.
void to_json(json& j, const Curve& c)
{
    j = json {{"points", c.points}};
}

void to_json(json& j, const WallPoint& w)
{
    j = json {{"pos", w.pos}, {"selected", w.selected}};
}

void to_json(json& j, const WallModel& w)
{
    j = json {{"selected", w.selected},
              {"start", w.start},
              {"end", w.end},
              {"reflectivity", w.reflectivity},
              {"diffusivity", w.diffusivity}};
}

void to_json(json& j, const SourceModel& s)
{
    j = json {{"pos", s.pos},   {"orientation", s.orientation}, {"owner", s.owner},       {"name", s.name},
              {"gain", s.gain}, {"ogDist", s.ogDist},           {"selected", s.selected}, {"channel", s.channel},
              {"type", s.type}};
}

void to_json(json& j, const MicModel& m)
{
    j = json {{"pos", m.pos},           {"orientation", m.orientation}, {"gain", m.gain},
              {"selected", m.selected}, {"channel", m.channel},         {"type", m.type}};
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
    j = json {{"altitude", a.altitude}, {"temperature", a.temperature}, {"humidityPct", a.humidityPct}};
}

void to_json(json& j, const View& v)
{
    j = json {{"center", v.center}, {"scale", v.scale}};
}

namespace {

// readSceneDocument catches this type and drops the text. Being noreturn lets elementCount end on
// a call to it without returning a value.
[[noreturn]] void reject(const char* what)
{
    throw SceneDocumentError(what);
}

// A key counts as present when the value it is looked up in is an object holding it.
const json* member(const json& parent, const char* key)
{
    if (!parent.is_object())
        return nullptr;
    const auto it = parent.find(key);
    // A key holding null still counts as present, which is how a null list comes to mean "no
    // records" while a missing one leaves the list alone.
    return it == parent.end() ? nullptr : &*it;
}

void readFloatKey(const json& parent, const char* key, float& field)
{
    if (const json* value = member(parent, key))
        if (!readFloat(*value, field))
            reject(key);
}

void readInt32Key(const json& parent, const char* key, int32_t& field)
{
    if (const json* value = member(parent, key)) {
        int64_t whole = 0;
        if (!readWhole(*value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), whole))
            reject(key);
        field = static_cast<int32_t>(whole);
    }
}

// Owner ids are written unsigned; the signed 32-bit form of "PluginState" is taken too.
void readOwnerKey(const json& parent, const char* key, uint32_t& field)
{
    if (const json* value = member(parent, key)) {
        int64_t whole = 0;
        if (!readWhole(*value, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), whole))
            reject(key);
        // A negative id wraps modulo 2^32, keeping its bits: -1 becomes 4294967295.
        field = static_cast<uint32_t>(whole);
    }
}

void readPosKey(const json& parent, const char* key, Pos& field)
{
    if (const json* value = member(parent, key))
        from_json(*value, field);
}

// An orientation is stored as a unit vector. One of length 0 (or one whose length does not
// fit) has no direction: the record keeps the orientation it had.
void readOrientationKey(const json& parent, const char* key, Pos& field)
{
    const json* value = member(parent, key);
    if (value == nullptr)
        return;
    // Reading into a copy leaves the field alone until the length is checked. An axis the document
    // omits comes from the old value: {"x": 1} over (0, 1) reads as (1, 1) and is stored as about
    // (0.707, 0.707).
    Pos read = field;
    from_json(*value, read);
    const float size = length(read);
    if (!(size > 0) || !std::isfinite(size))
        return;
    field = Pos(read.x / size, read.y / size);
}

// Elements of a record list: an array, or null or an empty object for none.
size_t elementCount(const json& list, const char* key)
{
    if (list.is_array())
        return list.size();
    if (list.is_null() || (list.is_object() && list.empty()))
        return 0;
    reject(key);
}

// The shared null outlives the call, so a reference to it stays valid. An array is indexed
// unchecked: `i` must be below elementCount of the same list.
const json& element(const json& list, size_t i)
{
    static const json none;
    return list.is_array() ? list[i] : none;
}

// A source or microphone the load appends: a whole channel and "Omni" until the next
// update selects its own pattern.
void finishAppended(WallModel&)
{
}

template <typename Record>
void finishAppended(Record& record)
{
    // Drops the fraction towards zero, so 2.9 becomes 2. Records that were already in the scene do
    // not pass here and keep the fraction they read.
    record.channel = std::trunc(record.channel);
    record.pattern = omniPattern();
}

// Records are matched by position, not by name or owner. Starting from copies of the live ones
// preserves what the document does not carry, such as a microphone's channel pointers. With 3 live
// records, a list of 2 keeps the first two and drops the third; a list of 5 overlays three and
// appends two default records.
template <typename Record>
void readRecords(const json& room, const char* key, const std::vector<Record>& current, ListDraft<Record>& draft)
{
    const json* list = member(room, key);
    if (list == nullptr)
        return;
    const size_t count = elementCount(*list, key);
    draft.read = true;
    draft.records.assign(current.begin(), current.begin() + static_cast<ptrdiff_t>(std::min(count, current.size())));
    const size_t kept = draft.records.size();
    draft.records.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Record& record = draft.records[i];
        from_json(element(*list, i), record);
        if (i >= kept)
            finishAppended(record);
    }
}

template <typename Record>
void applyList(ListDraft<Record>& draft, std::vector<Record>& records)
{
    if (draft.read)
        records = std::move(draft.records);
}

// "view" needs both of its keys.
void readView(const json& value, View& view)
{
    const json* center = member(value, "center");
    const json* scale = member(value, "scale");
    if (center == nullptr || scale == nullptr)
        reject("view");
    from_json(*center, view.center);
    from_json(*scale, view.scale);
}

}  // namespace

void from_json(const json& j, Pos& p)
{
    // A position must be an object, yet either axis may be missing and then keeps its value. An
    // empty object moves nothing but still marks the position as set.
    if (!j.is_object())
        reject("position");
    readFloatKey(j, "x", p.x);
    readFloatKey(j, "y", p.y);
    p.isSet = 1;
}

void from_json(const json& j, Curve& c)
{
    const json* list = member(j, "points");
    if (list == nullptr)
        return;
    const size_t count = elementCount(*list, "points");
    // Resizing keeps the points already there, so a kept wall's point without "y" retains the old
    // y at that index.
    c.points.resize(count);
    for (size_t i = 0; i < count; ++i)
        from_json(element(*list, i), c.points[i]);
}

void from_json(const json& j, WallPoint& w)
{
    readPosKey(j, "pos", w.pos);
    readInt32Key(j, "selected", w.selected);
}

void from_json(const json& j, WallModel& w)
{
    readInt32Key(j, "selected", w.selected);
    if (const json* start = member(j, "start"))
        from_json(*start, w.start);
    if (const json* end = member(j, "end"))
        from_json(*end, w.end);
    if (const json* curve = member(j, "reflectivity"))
        from_json(*curve, w.reflectivity);
    if (const json* curve = member(j, "diffusivity"))
        from_json(*curve, w.diffusivity);
    // Direction, normal and the per-bin tables still belong to the old ends and curves until
    // WallModel::prepare runs again.
    w.dirty = 1;
}

void from_json(const json& j, SourceModel& s)
{
    readPosKey(j, "pos", s.pos);
    readOrientationKey(j, "orientation", s.orientation);
    readOwnerKey(j, "owner", s.owner);
    if (const json* name = member(j, "name")) {
        if (!name->is_string())
            reject("name");
        s.name = name->get<std::string>();
    }
    readFloatKey(j, "gain", s.gain);
    readFloatKey(j, "ogDist", s.ogDist);
    readInt32Key(j, "selected", s.selected);
    readFloatKey(j, "channel", s.channel);
    readFloatKey(j, "type", s.type);
    // Only the pattern is flagged here; the source's own dirty flag and timer are set by
    // applySceneDraft through markSourcesForSetup.
    s.patternDirty = 1;
}

void from_json(const json& j, MicModel& m)
{
    readPosKey(j, "pos", m.pos);
    readOrientationKey(j, "orientation", m.orientation);
    readFloatKey(j, "gain", m.gain);
    readInt32Key(j, "selected", m.selected);
    readFloatKey(j, "channel", m.channel);
    readFloatKey(j, "type", m.type);
    m.patternDirty = 1;
}

void from_json(const json& j, Atmosphere& a)
{
    readFloatKey(j, "altitude", a.altitude);
    readFloatKey(j, "temperature", a.temperature);
    readFloatKey(j, "humidityPct", a.humidityPct);
    a.dirty = 1;
}

bool readSceneDocument(const json& document, const Atmosphere& air, const View& view, const RoomModel& room,
                       SceneDraft& draft)
{
    try {
        if (const json* airValue = member(document, "atmosphere")) {
            draft.hasAtmosphere = true;
            // Seeded with the live values, so a key missing from the document leaves that quantity
            // as it is.
            draft.atmosphere.altitude = air.altitude;
            draft.atmosphere.temperature = air.temperature;
            draft.atmosphere.humidityPct = air.humidityPct;
            from_json(*airValue, draft.atmosphere);
        }
        if (const json* viewValue = member(document, "view")) {
            draft.hasView = true;
            draft.view = view;
            readView(*viewValue, draft.view);
        }
        if (const json* roomValue = member(document, "room")) {
            // Set even when the room holds no list at all, in which case applying the draft
            // changes no record but still sets up every source again.
            draft.hasRoom = true;
            readRecords(*roomValue, "walls", room.walls, draft.walls);
            readRecords(*roomValue, "sources", room.sources, draft.sources);
            readRecords(*roomValue, "mics", room.mics, draft.mics);
        }
    } catch (const SceneDocumentError&) {
        return false;
    }
    return true;
}

// The draft's microphones carry copies of live channel pointers, so the room must not change
// between reading and applying: a channel destroyed in between would come back as a dangling
// pointer.
void applySceneDraft(SceneDraft& draft, Atmosphere& air, View& view, RoomModel& room)
{
    if (draft.hasAtmosphere) {
        air.altitude = draft.atmosphere.altitude;
        air.temperature = draft.atmosphere.temperature;
        air.humidityPct = draft.atmosphere.humidityPct;
        air.dirty = 1;
    }
    if (draft.hasRoom) {
        // Must run before the lists are replaced, while the dropped records still hold their
        // pointers. With 3 live microphones and 1 in the draft, those at 1 and 2 lose their
        // channels; the draft's copy of microphone 0 carries its channels on.
        if (draft.mics.read)
            for (size_t i = draft.mics.records.size(); i < room.mics.size(); ++i)
                room.mics[i].destroyChannels();
        applyList(draft.walls, room.walls);
        // A shorter source list destroys no simulation or channel here; the scene update trims
        // those per-source tables.
        applyList(draft.sources, room.sources);
        applyList(draft.mics, room.mics);
        room.dirty = 1;
        room.markSourcesForSetup();
    }
    if (draft.hasView)
        view = draft.view;
}

bool sceneDocumentReadable(const json& document)
{
    const Atmosphere air;
    const View view;
    const RoomModel room;
    SceneDraft scratch;
    return readSceneDocument(document, air, view, room, scratch);
}

// Checks shape only, without looking inside the records. It is stricter than the reader about
// lists: null or an empty object passes there as an empty list but fails here. "stateId" may hold
// any value.
bool isWholeSceneDocument(const json& document)
{
    const auto object = [](const json* value) { return value != nullptr && value->is_object(); };
    const auto array = [](const json* value) { return value != nullptr && value->is_array(); };
    const json* room = member(document, "room");
    // The object test on `room` has to precede the list lookups, which dereference it and would
    // otherwise follow a null pointer when "room" is missing.
    return member(document, "stateId") != nullptr && object(member(document, "atmosphere")) &&
        object(member(document, "view")) && object(room) && array(member(*room, "walls")) &&
        array(member(*room, "sources")) && array(member(*room, "mics"));
}
