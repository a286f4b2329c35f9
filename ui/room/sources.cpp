// The sound sources of the room view: each source's marker, pattern outline and name field, the
// press, move and aim gestures on them, and the rename through the field.
#include "room/sources.h"

#include "engine/controller.h"
#include "room/record_binding.h"
#include "room/room.h"
#include "room/view_transform.h"
#include "room/world.h"
#include "scene/scene.h"
#include "toolkit/circle.h"
#include "toolkit/pfr_pattern.h"
#include "toolkit/text_input.h"

#include <cmath>

namespace Velmor {

namespace {

constexpr float kMarkerRadiusPx = 5.0f;
constexpr float kMarkerHoverRadiusPx = 7.5f;
constexpr float kNameFieldTopPx = 6.0f;

ColorRecord times(const ColorRecord& a, const ColorRecord& b)
{
    return ColorRecord(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// The unit vector from `from` to `to`; false, leaving `out` alone, when they coincide, so an
// aim exactly on a source keeps its orientation finite.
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

Sources::Sources(Element* parent_) : Element(parent_)
{
    name = "Sources";
}

bool Sources::containsPoint(const Pos& p) const
{
    return anyVisibleChildContains(*this, p);
}

void Sources::beforeDraw(Dynamic::Event& event)
{
    syncChildren<Source, SourceModel>(*this, records, isVirtual, event);
}

Source::Source(Element* parent_) : Element(parent_)
{
    name = "Source";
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
    marker->center = Pos();  // unset: centred on the source's position
    marker->radius = kMarkerRadiusPx;
    marker->name = "Circle";
    marker->cursor = Dynamic::kCursorHand;
    marker->addEventListener(HandlerKey::onMouseEnter, [this](Dynamic::Event& e) { onMarkerEnter(e); });
    marker->addEventListener(HandlerKey::onMouseLeave, [this](Dynamic::Event& e) { onMarkerLeave(e); });
    marker->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event& e) { onMarkerDown(e); });
    marker->addEventListener(HandlerKey::onDrag, [this](Dynamic::Event& e) { onMarkerDrag(e); });

    // Borderless until focused; its size follows the name.
    nameField = new Elements::TextInput(this);
    nameField->top = StyleValue(kNameFieldTopPx);
    nameField->text->color = ColorRecord(1.0f, 1.0f, 1.0f, 0.5f);
    nameField->setBorderColor(ColorRecord(0.0f, 0.0f, 0.0f, 0.0f));
    nameField->normalBorder = ColorRecord(0.0f, 0.0f, 0.0f, 0.0f);
    nameField->hoverBorder = ColorRecord(0.0f, 0.0f, 0.0f, 0.0f);
}

bool Source::containsPoint(const Pos& p) const
{
    return (nameField->visible && nameField->containsPoint(p)) || (marker->visible && marker->containsPoint(p)) ||
        (patternElement->visible && patternElement->containsPoint(p));
}

void Source::beforeDraw(Dynamic::Event& event)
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
        patternElement->fillColor.a = !isVirtual && record->selected != 0 ? 0.2f : 0.05f;
        nameField->text->text = record->name;
    }
    Element::beforeDraw(event);
}

void Source::onChange(Dynamic::Event& event)
{
    // Hover and focus changes pass here too, with the name as it was: only a real change is an
    // edit, and the host keeps the name in its state.
    SourceModel* source = liveBinding(record, boundRevision, model);
    if (source != nullptr && source->name != nameField->text->text) {
        source->name = nameField->text->text;
        model->modified = 1;
    }
    Element::onChange(event);
}

void Source::onPatternEnter(Dynamic::Event& event)
{
    patternElement->strokeColor.a = 1.0f;
    onChange(event);
}

void Source::onPatternLeave(Dynamic::Event& event)
{
    patternElement->strokeColor.a = 0.5f;
    onChange(event);
}

void Source::onMarkerEnter(Dynamic::Event& event)
{
    marker->radius = kMarkerHoverRadiusPx;
    onChange(event);
}

void Source::onMarkerLeave(Dynamic::Event& event)
{
    marker->radius = kMarkerRadiusPx;
    onChange(event);
}

void Source::onMarkerDown(Dynamic::Event& event)
{
    SourceModel* source = liveBinding(record, boundRevision, model);
    // An already selected source lets the press go on to whatever else lies under it.
    if (source == nullptr || source->selected != 0)
        return;
    if (!event.shiftKey.held())
        World::deselectOthers(model->room, event.pressCounter);
    source->selected = static_cast<int32_t>(event.pressCounter);
    event.propagate = 0;
    onChange(event);
}

void Source::onPatternDown(Dynamic::Event& event)
{
    onMarkerDown(event);
}

void Source::onMarkerDrag(Dynamic::Event& event)
{
    World::dragSelection(*this, event);
    event.propagate = 0;
    onChange(event);
}

void Source::onPatternDrag(Dynamic::Event& event)
{
    if (model == nullptr || view == nullptr)
        return;
    const Pos p = view->toWorld(event.pointer);
    for (SourceModel& source : model->room.sources) {
        if (source.selected == 0)
            continue;
        // Only the turned sources need a new simulation.
        if (directionTowards(source.pos, p, source.orientation)) {
            source.patternDirty = 1;
            source.dirty = 1;
        }
    }
    model->markEdit(SceneChange::sourcesTurned);
    event.propagate = 0;
    onChange(event);
}

bool Source::nameFieldHasKeyboard(const Dynamic::Event& event) const
{
    return nameField->state == Elements::TextInput::kFocused && nameField->pressId == event.pressCounter;
}

}  // namespace Velmor
