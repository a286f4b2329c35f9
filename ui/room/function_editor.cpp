// Velmor::FunctionEditor: the title and plot of a curve editor, the drag that pulls the shown
// curve towards the pointer's height, and the copy of the shown curve into the other targets.
#include "room/function_editor.h"

#include "base/curve.h"
#include "toolkit/plot.h"
#include "toolkit/text.h"

#include <algorithm>
#include <cmath>

namespace Velmor {

namespace {

constexpr float kMarginPx = 4.0f;
constexpr float kPlotHeightPx = 100.0f;

void setMargins(Element& e, float px)
{
    e.marginLeft = StyleValue(px);
    e.marginRight = StyleValue(px);
    e.marginTop = StyleValue(px);
    e.marginBottom = StyleValue(px);
}

// A pointer coordinate as a fraction of a span, held to the span: a pointer beyond the rect acts
// as on its nearest edge, and a rect without extent as on its start.
float fractionIn(float coordinate, float start, float extent)
{
    if (!(extent > 0.0f))
        return 0.0f;
    return std::clamp((coordinate - start) / extent, 0.0f, 1.0f);
}

}  // namespace

FunctionEditor::FunctionEditor(Element* parent_) : Elements::Box(parent_)
{
    name = "FunctionEditor";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    direction = Direction::column;

    titleText = new Elements::Text(this);
    setMargins(*titleText, kMarginPx);
    titleText->size = 6.0f;
    titleText->color = ColorRecord(1.0f, 1.0f, 1.0f, 0.667f);
    titleText->text = title;

    plot = new Elements::Plot(this);
    plot->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    plot->height = StyleValue(kPlotHeightPx);
    setMargins(*plot, kMarginPx);
    plot->setBorderColor(ColorRecord(1.0f, 1.0f, 1.0f, 0.05f));
}

void FunctionEditor::addTarget(Curve* target)
{
    if (target == nullptr || std::find(targets.begin(), targets.end(), target) != targets.end())
        return;
    targets.push_back(target);
}

void FunctionEditor::onMouseUp(Dynamic::Event& event)
{
    // No onChange: the owner reads the flag only when some other change reaches it this frame.
    changed = 1;
    Elements::Box::onMouseUp(event);
}

void FunctionEditor::onDrag(Dynamic::Event& event)
{
    // The plot only draws its source; the editor may write it, as it is the first target.
    auto* shown = const_cast<Curve*>(plot->sourceCurve);
    if (shown != nullptr) {
        const Rect& r = plot->rect;
        const float u = fractionIn(event.pointer.x, r.x, r.width);
        const float v = fractionIn(event.pointer.y, r.y, r.height);
        // Not the inverse of the plot's y mapping for exponents other than 1, by design.
        const float yT = plot->yMax - (plot->yMax - plot->yMin) * std::pow(v, plot->yExponent);
        const float xSpan = plot->xMax - plot->xMin;
        for (Pos& p : shown->points) {
            const float t = std::clamp((p.x - plot->xMin) / xSpan, 0.0f, 1.0f);
            const float d = std::fabs(std::pow(t, plot->xExponent) - u);
            const float w = std::pow(1.0f / (1.0f + d), sharpness);
            p.y = p.y + w * (yT - p.y);
        }
        changed = 1;
        onChange(event);
    }
    Elements::Box::onDrag(event);
}

void FunctionEditor::beforeDraw(Dynamic::Event& event)
{
    changed = 0;
    titleText->text = title;
    plot->sourceCurve = nullptr;
    for (Curve* target : targets) {
        if (target != nullptr) {
            plot->sourceCurve = target;
            break;
        }
    }
    Elements::Box::beforeDraw(event);
}

void FunctionEditor::onChange(Dynamic::Event& event)
{
    const Curve* source = nullptr;
    for (Curve* target : targets) {
        if (target == nullptr)
            continue;
        if (source == nullptr)
            source = plot->sourceCurve != nullptr ? plot->sourceCurve : &plot->curve;
        target->resolution = source->resolution;
        if (target != source)
            target->points = source->points;
    }
    Elements::Box::onChange(event);
}

}  // namespace Velmor
