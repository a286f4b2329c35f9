// The room operations: adding records and the two-phase erase passes.
#include "scene/scene.h"

#include "patterns/pattern_library.h"

#include <algorithm>

// Adds walls, sources and microphones to the room and erases the records whose deleteMark is set.
// A source is known by its index: entry i of the sources, of the simulation table and of each
// microphone's channels belong together, so erasing a source takes its entry out of all three. A
// change to the record lists raises the room's dirty flag; adding or erasing a wall and adding a
// microphone also flag all sources for set-up.
void RoomModel::markSourcesForSetup()
{
    for (SourceModel& source : sources) {
        source.dirty = 1;
        source.setupTimer = 100;
    }
}

void RoomModel::addWall(WallPoint start, WallPoint end)
{
    walls.emplace_back(start, end);
    dirty = 1;
    markSourcesForSetup();
}

void RoomModel::addSource(Pos position, uint8_t positionSet, Pos orientation, uint8_t orientationSet, int32_t channel,
                          uint32_t owner, float type)
{
    SourceModel source;
    source.owner = owner;
    source.pos = position;
    source.pos.isSet = positionSet;
    source.orientation = orientation;
    source.orientation.isSet = orientationSet;
    // Counts every existing source of every owner, so names can repeat after deletions.
    source.name = sources.empty() ? "Source" : "Source (" + std::to_string(sources.size()) + ")";
    source.type = type;
    source.channel = static_cast<float>(channel);
    source.pattern = omniPattern();
    sources.push_back(std::move(source));
    // The other sources keep their timers: the new record already has dirty 1 and setupTimer 100
    // from its member defaults.
    dirty = 1;
}

void RoomModel::addMic(Pos position, uint8_t positionSet, Pos orientation, uint8_t orientationSet, int32_t channel,
                       float type)
{
    MicModel mic;
    mic.pos = position;
    mic.pos.isSet = positionSet;
    mic.orientation = orientation;
    mic.orientation.isSet = orientationSet;
    mic.type = type;
    mic.channel = static_cast<float>(channel);
    mic.pattern = omniPattern();
    mics.push_back(std::move(mic));
    markSourcesForSetup();
    dirty = 1;
}

void RoomModel::removeMarked(SimulationTable& simulations)
{
    const size_t wallCount = walls.size();
    walls.erase(std::remove_if(walls.begin(), walls.end(), [](const WallModel& w) { return w.deleteMark != 0; }),
                walls.end());
    if (walls.size() != wallCount) {
        dirty = 1;
        markSourcesForSetup();
    }
    removeMarkedSources(simulations);
    removeMarkedMics();
}

void RoomModel::removeMarkedSources(SimulationTable& simulations)
{
    const size_t sourceCount = sources.size();
    // From the highest index down, so the indices still to visit stay valid.
    for (size_t i = sourceCount; i-- > 0;) {
        if (!sources[i].deleteMark)
            continue;
        // addSource does not grow this table, so it can be shorter than the source list: with 3
        // sources and 2 simulations, erasing source 2 finds none to destroy.
        if (i < simulations.size()) {
            destroySimulation(simulations[i]);
            simulations.erase(simulations.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (MicModel& mic : mics) {
            if (i < mic.channels.size()) {
                destroyChannel(mic.channels[i]);
                mic.channels.erase(mic.channels.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (sources.size() != sourceCount)
        dirty = 1;
}

void RoomModel::removeMarkedMics()
{
    const size_t micCount = mics.size();
    for (MicModel& mic : mics) {
        // Records hold raw channel pointers, so erasing one frees nothing. The channels must go
        // before remove_if moves surviving records over the marked ones.
        if (mic.deleteMark)
            mic.destroyChannels();
    }
    mics.erase(std::remove_if(mics.begin(), mics.end(), [](const MicModel& m) { return m.deleteMark != 0; }),
               mics.end());
    if (mics.size() != micCount)
        dirty = 1;
}
