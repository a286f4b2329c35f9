// The room view's edit operations on the scene records: clearing and rubber-band selection,
// moving the selection, snapping wall ends and removing short or repeated walls.
#include "room/world.h"

#include "scene/scene.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace Velmor {

namespace {

// Ends closer than this are one joint: a selected wall drags them along, a snap moves them as one.
constexpr float jointDistance = 0.001f;

bool within(Pos a, Pos b, float distance)
{
    return length(minus(a, b)) < distance;
}

void clearUnless(int32_t& selected, int32_t keep)
{
    if (selected != keep)
        selected = 0;
}

// The rubber band's rule for one record: strictly inside takes the press's id unless another
// press already selected it; outside (or on the edge) gives back only this press's id.
void selectIfInside(int32_t& selected, Pos p, Pos a, Pos b, int32_t id)
{
    const bool inside =
        p.x > std::min(a.x, b.x) && p.x < std::max(a.x, b.x) && p.y > std::min(a.y, b.y) && p.y < std::max(a.y, b.y);
    if (inside) {
        if (selected < 1)
            selected = id;
    } else if (selected == id) {
        selected = 0;
    }
}

void translate(Pos& p, Pos d)
{
    p.x += d.x;
    p.y += d.y;
}

void markSources(RoomModel& room)
{
    for (SourceModel& source : room.sources)
        source.dirty = 1;
}

// Wall ends by index: 2 w is wall w's start, 2 w + 1 its end.
WallPoint& endAt(std::vector<WallModel>& walls, size_t k)
{
    WallModel& wall = walls[k / 2];
    return k % 2 == 0 ? wall.start : wall.end;
}

size_t findRoot(std::vector<size_t>& parent, size_t k)
{
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

// Nearer first; at equal distance the smaller x, then the smaller y, so no record order decides.
bool nearer(float distance, Pos p, float bestDistance, Pos best)
{
    if (distance != bestDistance)
        return distance < bestDistance;
    if (p.x != best.x)
        return p.x < best.x;
    return p.y < best.y;
}

}  // namespace

void World::deselectOthers(RoomModel& room, uint32_t id)
{
    const int32_t keep = static_cast<int32_t>(id);
    for (WallModel& wall : room.walls)
        clearUnless(wall.selected, keep);
    for (WallModel& wall : room.walls) {
        clearUnless(wall.start.selected, keep);
        clearUnless(wall.end.selected, keep);
    }
    for (SourceModel& source : room.sources)
        clearUnless(source.selected, keep);
    for (MicModel& mic : room.mics)
        clearUnless(mic.selected, keep);
}

void World::selectWallsInRect(RoomModel& room, Pos a, Pos b, uint32_t id)
{
    const int32_t pressId = static_cast<int32_t>(id);
    for (WallModel& wall : room.walls) {
        selectIfInside(wall.start.selected, wall.start.pos, a, b, pressId);
        selectIfInside(wall.end.selected, wall.end.pos, a, b, pressId);
    }
}

void World::selectInRect(RoomModel& room, Pos a, Pos b, uint32_t id)
{
    selectWallsInRect(room, a, b, id);
    const int32_t pressId = static_cast<int32_t>(id);
    for (SourceModel& source : room.sources)
        selectIfInside(source.selected, source.pos, a, b, pressId);
    for (MicModel& mic : room.mics)
        selectIfInside(mic.selected, mic.pos, a, b, pressId);
}

bool World::moveSelectedWalls(RoomModel& room, Pos d)
{
    bool moved = false;
    for (WallModel& w : room.walls) {
        if (w.selected == 0)
            continue;
        // The unselected walls' ends on this wall's joints follow it, so the room stays closed.
        for (WallModel& o : room.walls) {
            if (&o == &w || o.selected != 0)
                continue;
            for (WallPoint* p : {&o.start, &o.end}) {
                if (p->selected == 0 &&
                    (within(p->pos, w.start.pos, jointDistance) || within(p->pos, w.end.pos, jointDistance))) {
                    translate(p->pos, d);
                    o.dirty = 1;
                }
            }
        }
        translate(w.start.pos, d);
        translate(w.end.pos, d);
        w.dirty = 1;
        moved = true;
    }
    if (moved) {
        room.dirty = 1;
        markSources(room);
    }
    return moved;
}

bool World::moveSelection(RoomModel& room, Pos d)
{
    bool moved = moveSelectedWalls(room, d);

    bool endMoved = false;
    for (WallModel& wall : room.walls) {
        if (wall.selected != 0)
            continue;
        bool wallMoved = false;
        for (WallPoint* p : {&wall.start, &wall.end}) {
            if (p->selected != 0) {
                translate(p->pos, d);
                wallMoved = true;
            }
        }
        if (wallMoved) {
            wall.dirty = 1;
            endMoved = true;
        }
    }

    bool micMoved = false;
    for (MicModel& mic : room.mics) {
        if (mic.selected != 0) {
            translate(mic.pos, d);
            micMoved = true;
        }
    }

    // The simulations read the walls and microphones: a change of either sets every source up again.
    if (endMoved || micMoved)
        markSources(room);
    for (SourceModel& source : room.sources) {
        if (source.selected != 0) {
            translate(source.pos, d);
            source.patternDirty = 1;
            source.dirty = 1;
            moved = true;
        }
    }
    moved = moved || endMoved || micMoved;
    if (moved)
        room.dirty = 1;
    return moved;
}

bool World::snapSelectedVertices(std::vector<WallModel>& walls, float threshold)
{
    const size_t count = walls.size() * 2;
    std::vector<uint8_t> moving(count);
    for (size_t k = 0; k < count; ++k)
        moving[k] = endAt(walls, k).selected != 0 || walls[k / 2].selected != 0;

    // Groups: moving ends joined transitively at their joints, with the resting ends on those
    // joints (a selected wall drags these along, so they travel with the group).
    std::vector<size_t> parent(count);
    std::iota(parent.begin(), parent.end(), size_t {0});
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if ((moving[i] || moving[j]) && within(endAt(walls, i).pos, endAt(walls, j).pos, jointDistance))
                parent[findRoot(parent, i)] = findRoot(parent, j);
        }
    }
    std::vector<std::vector<size_t>> groups;  // the ends of each group
    std::vector<size_t> groupOfRoot(count, count);
    for (size_t k = 0; k < count; ++k) {
        const size_t root = findRoot(parent, k);
        if (moving[k] && groupOfRoot[root] == count) {
            groupOfRoot[root] = groups.size();
            groups.emplace_back();
        }
    }
    std::vector<uint8_t> grouped(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t g = groupOfRoot[findRoot(parent, k)];
        if (g != count) {
            groups[g].push_back(k);
            grouped[k] = 1;
        }
    }

    // Every group's target from the positions before this call, so no group sees another's snap.
    std::vector<Pos> targets(groups.size());
    std::vector<uint8_t> found(groups.size());
    std::vector<uint8_t> attached(walls.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        std::fill(attached.begin(), attached.end(), 0);
        for (size_t k : groups[g])
            attached[k / 2] = 1;
        float bestDistance = threshold;
        for (size_t t = 0; t < count; ++t) {
            if (grouped[t] || attached[t / 2])
                continue;
            const Pos target = endAt(walls, t).pos;
            for (size_t k : groups[g]) {
                const float distance = length(minus(endAt(walls, k).pos, target));
                if (distance < threshold && (!found[g] || nearer(distance, target, bestDistance, targets[g]))) {
                    found[g] = 1;
                    bestDistance = distance;
                    targets[g] = target;
                }
            }
        }
    }

    // No target lies exactly on an end of its group (it would share that joint and belong to
    // the group), so every end set here changes.
    bool changed = false;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!found[g])
            continue;
        for (size_t k : groups[g]) {
            endAt(walls, k).pos = targets[g];
            walls[k / 2].dirty = 1;
            changed = true;
        }
    }
    return changed;
}

void World::removeShortWalls(RoomModel& room, float threshold)
{
    std::vector<WallModel>& walls = room.walls;
    for (size_t i = 0; i < walls.size(); ++i) {
        WallModel& w = walls[i];
        if (within(w.end.pos, w.start.pos, threshold))
            w.deleteMark = 1;
        // Every pair is seen from both sides, so both walls of a repeated pair go.
        for (size_t j = 0; j < walls.size(); ++j) {
            if (j == i)
                continue;
            const WallModel& o = walls[j];
            const bool same = within(o.start.pos, w.start.pos, threshold) && within(o.end.pos, w.end.pos, threshold);
            const bool reversed =
                within(o.end.pos, w.start.pos, threshold) && within(o.start.pos, w.end.pos, threshold);
            if (same || reversed)
                w.deleteMark = 1;
        }
    }
    // Walls own no engine objects: the kept ones move forward in order and the tail goes.
    const size_t wallCount = walls.size();
    walls.erase(std::remove_if(walls.begin(), walls.end(), [](const WallModel& w) { return w.deleteMark != 0; }),
                walls.end());
    if (walls.size() != wallCount) {
        room.dirty = 1;
        room.markSourcesForSetup();
    }
}

}  // namespace Velmor
