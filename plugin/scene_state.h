// JSON forms of the scene types for the "ControllerState" document.
#pragma once

#include "atmosphere.h"
#include "controller.h"
#include "scene.h"

#include <nlohmann/json.hpp>

// nlohmann::json finds these overloads by argument-dependent lookup, so they must stay in the
// global namespace with the types they convert. Each one replaces whatever `j` held before.
void to_json(nlohmann::json& j, const Pos& p);
void to_json(nlohmann::json& j, const Curve& c);
void to_json(nlohmann::json& j, const WallPoint& w);
void to_json(nlohmann::json& j, const WallModel& w);
void to_json(nlohmann::json& j, const SourceModel& s);
void to_json(nlohmann::json& j, const MicModel& m);
void to_json(nlohmann::json& j, const RoomModel& r);
void to_json(nlohmann::json& j, const Atmosphere& a);
void to_json(nlohmann::json& j, const View& v);
