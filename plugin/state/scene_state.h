// JSON forms of the scene types for the "ControllerState" document: the writer's to_json
// and the reader's from_json, which rejects a value of a type it cannot take.
#pragma once

#include "acoustics/atmosphere.h"
#include "engine/controller.h"
#include "scene/scene.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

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
// whole: Controller::loadState reads every part into drafts before it changes the scene.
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
// Records are matched by index; when "mics" shortens the list, the dropped microphones'
// convolution channels are deleted. Nothing changes when it throws.
void from_json(const nlohmann::json& j, RoomModel& r);

// Whether the whole document can be read: the same type rules as the reader, applied to
// throwaway records, so it needs no lock. [any thread]
bool sceneDocumentReadable(const nlohmann::json& document);

// Whether a document holds the whole scene, as the writer writes it: "stateId", "atmosphere",
// "room" with its "walls", "sources" and "mics", and "view". Only such a text may be handed
// back in place of the scene: a partial one would lose the rest of the room. [any thread]
bool isWholeSceneDocument(const nlohmann::json& document);
