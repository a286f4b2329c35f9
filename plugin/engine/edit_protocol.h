// The edit protocol: which scene-wide marks each kind of scene change sets, so the engine
// recomputes what the change touched and the host learns of edits. Record flags are the editor's.
#pragma once

#include <cstdint>

enum class SceneChange : uint8_t {
    wallEndsMoved,
    sourcesMoved,
    micsMoved,
    sourcesTurned,
    micsTurned,
    wallAdded,
    micAdded,
    recordsDeleted,  // after the delete marks and the erase pass
    roomMouseUp,  // after snapping and the removal of short or repeated walls
    patternType,
    levelOrChannel,  // source gain or distance, microphone gain or channel
    band,  // not saved
    atmosphere,  // after the immediate atmosphere update
    wallCurves,
    selection,
    view,
};

enum class Mark : uint8_t {
    keep,  // left unchanged
    set,  // set (the revision: incremented)
    ifRoomDirty,  // set only when RoomModel::dirty is set once the change is done
};

struct EditMarks {
    bool everySourceDirty;  // every source's simulation must be rebuilt
    Mark roomDirty;
    Mark controllerDirty;
    Mark revision;
    Mark modified;
};

constexpr EditMarks editMarks(SceneChange change)
{
    constexpr Mark k = Mark::keep, s = Mark::set, r = Mark::ifRoomDirty;
    switch (change) {
    case SceneChange::wallEndsMoved:
        return {true, s, s, k, s};
    case SceneChange::sourcesMoved:
        return {false, s, s, k, s};
    case SceneChange::micsMoved:
        return {true, s, s, k, s};
    case SceneChange::sourcesTurned:
        return {false, s, s, k, s};
    case SceneChange::micsTurned:
        return {true, s, s, k, s};
    case SceneChange::wallAdded:
        return {false, s, s, s, s};  // addWall marks the sources
    case SceneChange::micAdded:
        return {false, s, s, s, s};  // addMic marks the sources
    case SceneChange::recordsDeleted:
        return {false, k, r, r, r};  // the erase pass sets roomDirty
    case SceneChange::roomMouseUp:
        return {false, k, r, r, r};
    case SceneChange::patternType:
        return {false, s, s, k, s};
    case SceneChange::levelOrChannel:
        return {false, k, k, k, s};
    case SceneChange::band:
        return {false, k, k, k, k};
    case SceneChange::atmosphere:
        return {true, k, s, k, s};
    case SceneChange::wallCurves:
        return {true, s, s, k, s};
    case SceneChange::selection:
        return {false, k, k, k, k};
    case SceneChange::view:
        return {false, k, k, k, k};
    }
    return {false, k, k, k, k};
}
