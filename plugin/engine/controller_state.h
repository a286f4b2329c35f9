// The "ControllerState" text of one plug-in instance: the cached scene text by stamp, and
// the restore that applies a host's text to the shared scene at most once per stamp.
#pragma once

#include "engine/controller.h"

#include <nlohmann/json.hpp>  // the cache holds a document by value

#include <cstdint>
#include <limits>
#include <string>

struct ControllerStateCache {
    nlohmann::json controllerStateJson;  // the last document parsed or written
    std::string controllerStateText;  // the text handed back while the stamp holds
    // Stamp of the last document parsed, when `knowsStateId`: until a text is taken every
    // save serialises (any stamp, even the lowest, can be restored into a scene).
    int64_t knownStateId = std::numeric_limits<int64_t>::min();
    bool knowsStateId = false;
};

// The text to save: the cached one while the scene's stamp is the one last restored, else
// a fresh serialisation ("{}" if there never was a good one). Never throws. [main]
std::string controllerStateText(Controller& controller, ControllerStateCache& cache);

// A host's text: a text that does not parse, is not an object, or holds a value of a type
// the scene reader cannot take changes nothing. Otherwise the cache takes it (to be handed
// back only when it holds the whole scene), and the scene loads it unless it already carries
// its stamp. Returns whether the scene loaded it.
// Never throws. [main]
bool receiveControllerState(Controller& controller, ControllerStateCache& cache, const char* text);
