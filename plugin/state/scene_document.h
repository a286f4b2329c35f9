// The scene document of "ControllerState": the JSON forms of the scene types (the writer's
// to_json, the reader's from_json) and the one reader of a whole document into a draft.
#pragma once

#include "acoustics/atmosphere.h"
#include "scene/scene.h"
#include "scene/view.h"

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <vector>

void to_json(nlohmann::json& j, const Pos& p);
void to_json(nlohmann::json& j, const Curve& c);
void to_json(nlohmann::json& j, const WallPoint& w);
void to_json(nlohmann::json& j, const WallModel& w);
void to_json(nlohmann::json& j, const SourceModel& s);
void to_json(nlohmann::json& j, const MicModel& m);
void to_json(nlohmann::json& j, const RoomModel& r);
void to_json(nlohmann::json& j, const Atmosphere& a);
void to_json(nlohmann::json& j, const View& v);

// A value in a scene document of a type the reader cannot take. The document is rejected
// whole: readSceneDocument reads all of it into a draft before anything is applied.
struct SceneDocumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Readers: present keys are read into the record, missing keys leave its fields as they
// are. They throw SceneDocumentError, and may then have changed the record in part.
void from_json(const nlohmann::json& j, Pos& p);
void from_json(const nlohmann::json& j, Curve& c);
void from_json(const nlohmann::json& j, WallPoint& w);
void from_json(const nlohmann::json& j, WallModel& w);
void from_json(const nlohmann::json& j, SourceModel& s);
void from_json(const nlohmann::json& j, MicModel& m);
void from_json(const nlohmann::json& j, Atmosphere& a);

// One record list of the room as a document gives it; `read` when the document holds it.
template <typename Record>
struct ListDraft {
    std::vector<Record> records;
    bool read = false;
};

// Everything a document sets, read into copies so that a rejected document leaves the
// scene as it was. What the document does not hold is neither read nor applied.
struct SceneDraft {
    bool hasAtmosphere = false;
    Atmosphere atmosphere;  // only altitude, temperature and humidityPct are read and applied
    bool hasView = false;
    View view;
    bool hasRoom = false;
    ListDraft<WallModel> walls;
    ListDraft<SourceModel> sources;
    ListDraft<MicModel> mics;
};

// The one reader of a scene document: atmosphere, view and the room's record lists, each
// read on top of the current values given (records matched by index), so a key left out
// keeps its value. "view" needs both of its keys. False when any value is of a
// type the reader cannot take; the draft is then of no use.
// [any thread; the caller keeps `air`, `view` and `room` from changing meanwhile]
bool readSceneDocument(const nlohmann::json& document, const Atmosphere& air, const View& view, const RoomModel& room,
                       SceneDraft& draft);

// Puts what a draft read in place: the atmosphere's inputs (marked for recomputation), the
// view, and every record list the document held, with the dropped microphones' channels
// destroyed; a held room marks the room and every source for set-up. [main; exclusive]
void applySceneDraft(SceneDraft& draft, Atmosphere& air, View& view, RoomModel& room);

// Whether the whole document can be read: readSceneDocument against blank records, so it
// needs no lock. [any thread]
bool sceneDocumentReadable(const nlohmann::json& document);

// Whether a document holds the whole scene, as the writer writes it: "stateId", "atmosphere",
// "room" with its "walls", "sources" and "mics", and "view". Only such a text may be handed
// back in place of the scene: a partial one would lose the rest of the room. [any thread]
bool isWholeSceneDocument(const nlohmann::json& document);
