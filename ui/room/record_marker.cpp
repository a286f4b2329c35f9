// The shared marker and pattern outline of microphones and sources: their construction, the
// frame's placement and colours, hover looks, the selecting press and the moving drag.
#include "room/record_marker.h"

#include "engine/controller.h"
#include "room/record_binding.h"
#include "room/view_transform.h"
#include "room/world.h"
#include "scene/scene.h"
#include "toolkit/circle.h"
#include "toolkit/pfr_pattern.h"

#include <cmath>

namespace Velmor {

namespace {

constexpr float kMarkerRadiusPx = 5.0f;
constexpr float kMarkerHoverRadiusPx = 7.5f;

// Componentwise, alpha included, so a factor scales opacity along with colour.
ColorRecord times(const ColorRecord& a, const ColorRecord& b)
{
    return ColorRecord(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

}  // namespace

// Writes the unit vector to `out`, or returns false and leaves `out` as it was when the points
// coincide or the distance is not finite. From (1, 1) to (4, 5) the difference is (3, 4), its
// length 5 and the result (0.6, 0.8). The negated test catches NaN as well as zero.
bool directionTowards(Pos from, Pos to, Pos& out)
{
    const Pos v = minus(to, from);
    const float l = length(v);
    if (!(l > 0.0f) || !std::isfinite(l))
        return false;
    out = Pos(v.x / l, v.y / l);
    return true;
}

template <typename Record>
RecordMarker<Record>::RecordMarker(Element* parent_, const char* kindName, ColorRecord base)
    : Element(parent_), baseColor(base)
{
    name = kindName;
    // Copied once, at construction: the container needs its view before it makes children,
    // otherwise showRecord skips the placement.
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
    // The lambdas call the handlers when the event arrives, by virtual dispatch, so a derived
    // class's onPatternDrag is reached although the listener is registered in the base
    // constructor.
    patternElement->addEventListener(HandlerKey::onMouseEnter, [this](Dynamic::Event& e) { onPatternEnter(e); });
    patternElement->addEventListener(HandlerKey::onMouseLeave, [this](Dynamic::Event& e) { onPatternLeave(e); });
    patternElement->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event& e) { onPatternDown(e); });
    patternElement->addEventListener(HandlerKey::onDrag, [this](Dynamic::Event& e) { onPatternDrag(e); });

    marker = new Elements::Circle(this);
    marker->fillColor = baseColor;
    marker->strokeColor = ColorRecord(0.0f, 0.0f, 0.0f, 0.0f, 0);
    marker->strokeWidth = StyleValue(1.0f);
    marker->center = Pos();  // unset: centred on the record's position
    marker->radius = kMarkerRadiusPx;
    marker->name = "Circle";
    marker->cursor = Dynamic::kCursorHand;
    marker->addEventListener(HandlerKey::onMouseEnter, [this](Dynamic::Event& e) { onMarkerEnter(e); });
    marker->addEventListener(HandlerKey::onMouseLeave, [this](Dynamic::Event& e) { onMarkerLeave(e); });
    marker->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event& e) { onMarkerDown(e); });
    marker->addEventListener(HandlerKey::onDrag, [this](Dynamic::Event& e) { onMarkerDrag(e); });
}

// Carries the bound record's state into the two child elements once a frame. Reads `record`
// unchecked, so the caller tests it for null first.
template <typename Record>
void RecordMarker<Record>::showRecord(bool selected)
{
    // Set ahead of the colorsDirty step so that recomputed colours take up this alpha. It is an
    // assignment, not a scaling, so repeating it every frame does not fade the colour further.
    if (isVirtual)
        baseColor.a = 0.5f;
    if (view != nullptr) {
        const Pos pixel = view->toPixel(record->pos);
        left = StyleValue(pixel.x);
        top = StyleValue(pixel.y);
        // The length of the scale vector: a scale of (3, 4) gives a size of 5.
        patternElement->size = StyleValue(length(view->scale));
    }
    patternElement->rotation = std::atan2(record->orientation.y, record->orientation.x);
    patternElement->band = record->band;
    patternElement->pattern = record->pattern;
    if (record->pattern == nullptr)
        patternElement->polygon.clear();  // a pattern of the record bound before must not stay
    // The outline colour is rewritten only when dirty, which lets the alpha set by the hover
    // handlers last from frame to frame.
    if (colorsDirty) {
        patternElement->fillColor = times(baseColor, fillFactor);
        patternElement->strokeColor = times(baseColor, outlineFactor);
        colorsDirty = 0;
    }
    // Must follow the recolouring, which would otherwise overwrite the selection's look; the alpha
    // from fillFactor is therefore replaced in every frame.
    patternElement->fillColor.a = selected ? 0.2f : 0.05f;
}

template <typename Record>
bool RecordMarker<Record>::markerOrPatternContains(const Pos& p) const
{
    return (marker->visible && marker->containsPoint(p)) ||
        (patternElement->visible && patternElement->containsPoint(p));
}

template <typename Record>
void RecordMarker<Record>::onPatternEnter(Dynamic::Event& event)
{
    patternElement->strokeColor.a = 1.0f;
    onChange(event);
}

template <typename Record>
void RecordMarker<Record>::onPatternLeave(Dynamic::Event& event)
{
    patternElement->strokeColor.a = 0.5f;
    onChange(event);
}

template <typename Record>
void RecordMarker<Record>::onMarkerEnter(Dynamic::Event& event)
{
    marker->radius = kMarkerHoverRadiusPx;
    onChange(event);
}

template <typename Record>
void RecordMarker<Record>::onMarkerLeave(Dynamic::Event& event)
{
    marker->radius = kMarkerRadiusPx;
    onChange(event);
}

// Selects the record by storing the press number in it. Without shift the other records are
// deselected first; with shift they stay selected. Press 7 on an unselected record leaves 7 in
// `selected` and stops the event. A press on an already selected record changes nothing, so a
// group survives the press that starts dragging it.
template <typename Record>
void RecordMarker<Record>::onMarkerDown(Dynamic::Event& event)
{
    // A non-null result also means that model is not null, which the access to its room below
    // relies on.
    Record* bound = liveBinding(record, boundRevision, model);
    // An already selected record lets the press go on to whatever else lies under it.
    if (bound == nullptr || bound->selected != 0)
        return;
    if (!event.shiftKey.held())
        World::deselectOthers(model->room, event.pressCounter);
    bound->selected = static_cast<int32_t>(event.pressCounter);
    event.propagate = 0;
    onChange(event);
}

// Selects just as the marker does, so a drag that starts on an unselected record's pattern finds
// that record selected.
template <typename Record>
void RecordMarker<Record>::onPatternDown(Dynamic::Event& event)
{
    onMarkerDown(event);
}

// Moves the selection as a whole through World, and stops the event whatever the outcome there.
template <typename Record>
void RecordMarker<Record>::onMarkerDrag(Dynamic::Event& event)
{
    World::dragSelection(*this, event);
    event.propagate = 0;
    onChange(event);
}

// The member templates are defined in this source file, so a further record type needs its own
// instantiation here to link.
template class RecordMarker<MicModel>;
template class RecordMarker<SourceModel>;

}  // namespace Velmor
