// The microphones of the room view: the container's press order (markers before patterns, the
// first microphone first), each microphone's label and the aim that turns the selected ones.
#include "room/mics.h"

#include "engine/controller.h"
#include "patterns/pfr.h"
#include "room/record_binding.h"
#include "room/room.h"
#include "room/view_transform.h"
#include "scene/scene.h"
#include "toolkit/circle.h"
#include "toolkit/pfr_pattern.h"
#include "toolkit/text.h"

#include <cmath>

namespace Velmor {

namespace {

constexpr float kLabelTopPx = 6.0f;

}  // namespace

Mics::Mics(Element* parent_) : Element(parent_)
{
    name = "Mics";
}

// Replaces the default dispatch: the parts get the press directly from here, so their press stamps
// are set here too. With microphone A's marker inside microphone B's pattern, A's marker gets the
// press first even if B comes earlier. If A is already selected, its handler leaves propagate set,
// the walk goes on and B's pattern gets the press as well.
void Mics::onMouseDown(Dynamic::Event& event)
{
    const Pos p = event.pointer;
    // By index: a handler must not leave the walk holding a stale iterator.
    for (size_t i = 0; i < children.size(); ++i) {
        auto* mic = static_cast<Mic*>(children[i]);
        if (!mic->marker->containsPoint(p))
            continue;
        mic->marker->onMouseDown(event);
        // Stamped before the propagate test, so a press that stops here is still recorded on the
        // part and on its microphone.
        mic->marker->pressId = event.pressCounter;
        mic->pressId = event.pressCounter;
        if (!event.propagate)
            return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        auto* mic = static_cast<Mic*>(children[i]);
        if (!mic->patternElement->containsPoint(p))
            continue;
        mic->patternElement->onMouseDown(event);
        mic->patternElement->pressId = event.pressCounter;
        mic->pressId = event.pressCounter;
        if (!event.propagate)
            return;
    }
}

bool Mics::containsPoint(const Pos& p) const
{
    return anyVisibleChildContains(*this, p);
}

void Mics::beforeDraw(Dynamic::Event& event)
{
    syncChildren<Mic, MicModel>(*this, records, isVirtual, event);
}

Mic::Mic(Element* parent_) : RecordMarker<MicModel>(parent_, "Mic", ColorRecord(1.0f, 0.0f, 0.0f, 1.0f))
{
    label = new Elements::Text(this);
    label->width = StyleValue(0.0f);
    label->height = StyleValue(0.0f);
    label->top = StyleValue(kLabelTopPx);
    label->color = ColorRecord(1.0f, 1.0f, 1.0f, 0.5f);
    label->size = 6.0f;
    label->centered = 1;
    label->text.clear();
}

bool Mic::containsPoint(const Pos& p) const
{
    return markerOrPatternContains(p);
}

void Mic::beforeDraw(Dynamic::Event& event)
{
    if (record != nullptr) {
        showRecord(record->selected != 0);
        // The name goes through "%s", so a percent sign in it is not read as a format.
        if (record->pattern != nullptr)
            label->setText("%s", record->pattern->name.c_str());
        else
            label->text.clear();
    }
    Element::beforeDraw(event);
}

// Works on the scene's own list instead of the bound record, so no binding check is needed. Each
// selected microphone turns from its own position, so they converge on the pointer rather than
// turn in parallel.
void Mic::onPatternDrag(Dynamic::Event& event)
{
    if (model == nullptr || view == nullptr)
        return;
    const Pos p = view->toWorld(event.pointer);
    for (MicModel& mic : model->room.mics) {
        if (mic.selected == 0)
            continue;
        // With the pointer exactly on a microphone there is no direction: it keeps its orientation
        // and is not marked dirty.
        if (directionTowards(mic.pos, p, mic.orientation))
            mic.patternDirty = 1;
    }
    // Every source's simulation depends on every microphone.
    model->markEdit(SceneChange::micsTurned);
    event.propagate = 0;
    onChange(event);
}

}  // namespace Velmor
