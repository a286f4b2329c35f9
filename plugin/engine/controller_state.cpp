// Saving and restoring one instance's "ControllerState" text.
#include "engine/controller_state.h"

#include "state/scene_document.h"
#include "state/state_numbers.h"

std::string controllerStateText(Controller& controller, ControllerStateCache& cache)
{
    if (cache.knowsStateId && controller.stateId == cache.knownStateId)
        return cache.controllerStateText;
    try {
        nlohmann::json document;
        controller.saveState(document);
        std::string text = dumpStateText(document);
        cache.controllerStateJson = std::move(document);
        cache.controllerStateText = std::move(text);
    } catch (const std::exception&) {
        // Keep the last good text: an older scene beats losing the project's scene.
    }
    return cache.controllerStateText.empty() ? std::string("{}") : cache.controllerStateText;
}

bool receiveControllerState(Controller& controller, ControllerStateCache& cache, const char* text)
{
    try {
        nlohmann::json document = nlohmann::json::parse(text);
        int64_t id = 0;
        if (!document.is_object() || !readStateId(document, id) || !sceneDocumentReadable(document))
            return false;
        // A text without the whole scene is never handed back: saves serialise the scene.
        const bool whole = isWholeSceneDocument(document);
        cache.controllerStateJson = std::move(document);
        cache.controllerStateText = text;
        cache.knownStateId = id;
        cache.knowsStateId = whole;
        if (id == controller.stateId)
            return false;  // the scene already holds this document
        return controller.loadState(cache.controllerStateJson, id);
    } catch (const std::exception&) {
        return false;
    }
}
