// The microphones of the room view: the container's press order, each microphone's marker,
// pattern outline and label, and the press, move and aim gestures on them.
#include "room/mics.h"

#include "engine/controller.h"
#include "patterns/pfr.h"
#include "room/record_binding.h"
#include "room/room.h"
#include "room/view_transform.h"
#include "room/world.h"
#include "scene/scene.h"
#include "toolkit/circle.h"
#include "toolkit/pfr_pattern.h"
#include "toolkit/text.h"

#include <cmath>

namespace Velmor {

namespace {

constexpr float kMarkerRadiusPx = 5.0f;
constexpr float kMarkerHoverRadiusPx = 7.5f;
constexpr float kLabelTopPx = 6.0f;

ColorRecord times(const ColorRecord& a, const ColorRecord& b)
{
    return ColorRecord(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// The unit vector from `from` to `to`; false, leaving `out` alone, when they coincide, so an
// aim exactly on a microphone keeps its orientation finite.
bool directionTowards(Pos from, Pos to, Pos& out)
{
    const Pos v = minus(to, from);
    const float l = length(v);
    if (!(l > 0.0f) || !std::isfinite(l))
        return false;
    out = Pos(v.x / l, v.y / l);
    return true;
}

}  // namespace

Mics::Mics(Element* parent_) : Element(parent_)
{
    name = "Mics";
}

void Mics::onMouseDown(Dynamic::Event& event)
{
    const Pos p = event.pointer;
    // By index: a handler must not leave the walk holding a stale iterator.
    for (size_t i = 0; i < children.size(); ++i) {
        auto* mic = static_cast<Mic*>(children[i]);
        if (!mic->marker->containsPoint(p))
            continue;
        mic->marker->onMouseDown(event);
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

Mic::Mic(Element* parent_) : Element(parent_)
{
    name = "Mic";
    view = parent_ != nullptr ? parent_->view : nullptr;
    alignX = Align::center;
    alignY = Align::center;
    width = StyleValue(0.0f);
    height = StyleValue(0.0f);

    patternElement = new Elements::PfrPattern(this);
    patternElement->band = 1000.0f;
    patternElement->rotation = 0.0f;
    patternElement->pointCount = 100.0f;
    patternElement->strokeWidth = StyleValue(1.0f);
    patternElement->size = StyleValue(10.0f);
    patternElement->strokeColor = times(baseColor, outlineFactor);
    patternElement->fillColor = times(baseColor, fillFactor);
    patternElement->width = StyleValue(0.0f);
    patternElement->height = StyleValue(0.0f);
    patternElement->left = StyleValue(0.0f);
    patternElement->top = StyleValue(0.0f);
    patternElement->addEventListener(HandlerKey::onMouseEnter, [this](Dynamic::Event& e) { onPatternEnter(e); });
    patternElement->addEventListener(HandlerKey::onMouseLeave, [this](Dynamic::Event& e) { onPatternLeave(e); });
    patternElement->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event& e) { onPatternDown(e); });
    patternElement->addEventListener(HandlerKey::onDrag, [this](Dynamic::Event& e) { onPatternDrag(e); });

    marker = new Elements::Circle(this);
    marker->fillColor = baseColor;
    marker->strokeColor = ColorRecord(0.0f, 0.0f, 0.0f, 0.0f, 0);
    marker->strokeWidth = StyleValue(1.0f);
    marker->center = Pos();  // unset: centred on the microphone's position
    marker->radius = kMarkerRadiusPx;
    marker->name = "Circle";
    marker->cursor = Dynamic::kCursorHand;
    marker->addEventListener(HandlerKey::onMouseEnter, [this](Dynamic::Event& e) { onMarkerEnter(e); });
    marker->addEventListener(HandlerKey::onMouseLeave, [this](Dynamic::Event& e) { onMarkerLeave(e); });
    marker->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event& e) { onMarkerDown(e); });
    marker->addEventListener(HandlerKey::onDrag, [this](Dynamic::Event& e) { onMarkerDrag(e); });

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
    // The label has no area of its own.
    return (marker->visible && marker->containsPoint(p)) ||
        (patternElement->visible && patternElement->containsPoint(p));
}

void Mic::beforeDraw(Dynamic::Event& event)
{
    if (record != nullptr) {
        if (isVirtual)
            baseColor.a = 0.5f;
        if (view != nullptr) {
            const Pos pixel = view->toPixel(record->pos);
            left = StyleValue(pixel.x);
            top = StyleValue(pixel.y);
            patternElement->size = StyleValue(length(view->scale));
        }
        patternElement->rotation = std::atan2(record->orientation.y, record->orientation.x);
        patternElement->band = record->band;
        patternElement->pattern = record->pattern;
        if (record->pattern == nullptr)
            patternElement->polygon.clear();  // a pattern of the record bound before must not stay
        if (colorsDirty) {
            patternElement->fillColor = times(baseColor, fillFactor);
            patternElement->strokeColor = times(baseColor, outlineFactor);
            colorsDirty = 0;
        }
        patternElement->fillColor.a = record->selected != 0 ? 0.2f : 0.05f;
        if (record->pattern != nullptr)
            label->setText("%s", record->pattern->name.c_str());
        else
            label->text.clear();
    }
    Element::beforeDraw(event);
}

void Mic::onPatternEnter(Dynamic::Event& event)
{
    patternElement->strokeColor.a = 1.0f;
    onChange(event);
}

void Mic::onPatternLeave(Dynamic::Event& event)
{
    patternElement->strokeColor.a = 0.5f;
    onChange(event);
}

void Mic::onMarkerEnter(Dynamic::Event& event)
{
    marker->radius = kMarkerHoverRadiusPx;
    onChange(event);
}

void Mic::onMarkerLeave(Dynamic::Event& event)
{
    marker->radius = kMarkerRadiusPx;
    onChange(event);
}

void Mic::onMarkerDown(Dynamic::Event& event)
{
    MicModel* mic = liveBinding(record, boundRevision, model);
    // An already selected microphone lets the press go on to whatever else lies under it.
    if (mic == nullptr || mic->selected != 0)
        return;
    if (!event.shiftKey.held())
        World::deselectOthers(model->room, event.pressCounter);
    mic->selected = static_cast<int32_t>(event.pressCounter);
    event.propagate = 0;
    onChange(event);
}

void Mic::onPatternDown(Dynamic::Event& event)
{
    onMarkerDown(event);
}

void Mic::onMarkerDrag(Dynamic::Event& event)
{
    World::dragSelection(*this, event);
    event.propagate = 0;
    onChange(event);
}

void Mic::onPatternDrag(Dynamic::Event& event)
{
    if (model == nullptr || view == nullptr)
        return;
    const Pos p = view->toWorld(event.pointer);
    for (MicModel& mic : model->room.mics) {
        if (mic.selected == 0)
            continue;
        if (directionTowards(mic.pos, p, mic.orientation))
            mic.patternDirty = 1;
    }
    // Every source's simulation depends on every microphone.
    model->markEdit(SceneChange::micsTurned);
    event.propagate = 0;
    onChange(event);
}

}  // namespace Velmor
