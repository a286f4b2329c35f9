// Record binding: the pass by which a room-view container keeps one child element per scene
// record, and the check an element makes before it touches its record outside a frame.
#pragma once

#include "engine/controller.h"
#include "toolkit/element.h"

#include <cstdint>
#include <vector>

namespace Velmor {

// A record pointer (or a pointer into a record) bound by the frame's binding pass, or null, when
// the scene's revision is still the one the binding saw: a record added or removed since may have
// moved every record of its vector. Input handlers and onChange read their records only through
// this. [main]
template <typename Pointer>
Pointer liveBinding(Pointer bound, uint32_t boundRevision, const Controller* model)
{
    if (bound == nullptr || model == nullptr || model->revision != boundRevision)
        return nullptr;
    return bound;
}

// The binding pass, the first work of a container's beforeDraw. Without records it only hands
// the frame down. Otherwise the container gets exactly one `Child` (constructed with the
// container as parent) per record, child i bound to record i with the scene's revision, its
// `isVirtual` from the container and, when `followDeleteMarks`, visible unless the record is
// marked for deletion; then every visible child gets the frame's context and its beforeDraw.
// Every child of the container must be a `Child`. [main, scene held shared]
template <typename Child, typename Record, bool followDeleteMarks = true>
void syncChildren(Element& container, std::vector<Record>* records, uint8_t isVirtual, Dynamic::Event& event)
{
    if (records != nullptr) {
        while (container.children.size() < records->size())
            new Child(&container);
        while (container.children.size() > records->size()) {
            delete container.children.back();
            container.children.pop_back();
        }
        const uint32_t revision = container.model != nullptr ? container.model->revision : UINT32_MAX;
        for (size_t i = 0; i < records->size(); ++i) {
            auto* child = static_cast<Child*>(container.children[i]);
            Record& record = (*records)[i];
            child->record = &record;
            child->boundRevision = revision;
            child->isVirtual = isVirtual;
            if constexpr (followDeleteMarks)
                child->visible = record.deleteMark == 0;
        }
    }
    for (Element* child : container.children) {
        if (child->visible) {
            child->nanovg = event.nanovg;
            child->beforeDraw(event);
        }
    }
}

}  // namespace Velmor
