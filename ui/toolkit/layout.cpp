// The default layout passes of Element: measure the content bottom-up, resolve the sizes
// top-down, place the children along their flow (wrapping into further lines when asked),
// align each line, shift by the scroll offset, and collect the children's bounds.
#include "toolkit/layout.h"

#include "toolkit/element.h"

#include <algorithm>
#include <limits>

namespace {

// An element's margins in pixels against its own size.
struct Margins {
    float left, right, top, bottom;
};

Margins marginsOf(const Element& e, float width, float height)
{
    return {e.marginLeft.pixelsOf(width), e.marginRight.pixelsOf(width), e.marginTop.pixelsOf(height),
            e.marginBottom.pixelsOf(height)};
}

Margins marginsOf(const Element& e)
{
    return marginsOf(e, e.rect.width, e.rect.height);
}

bool isPixelSize(const StyleValue& s)
{
    return s.isSet && !s.isRelative();
}

// A negative box cannot be hit or drawn; too large margins or negative styles end at 0.
float nonNegative(float size)
{
    return size > 0.0f ? size : 0.0f;
}

// The edge offsets of a child, later ones winning: left, right, top, bottom.
void applyOffsets(const Element& parent, Element& child)
{
    const Rect& r = parent.rect;
    if (child.left.isSet)
        child.rect.x = r.x + child.left.pixelsOf(r.width);
    if (child.right.isSet)
        child.rect.x = r.x + r.width - child.rect.width - child.right.pixelsOf(r.width);
    if (child.top.isSet)
        child.rect.y = r.y + child.top.pixelsOf(r.height);
    if (child.bottom.isSet)
        child.rect.y = r.y + r.height - child.rect.height - child.bottom.pixelsOf(r.height);
}

bool placedX(const Element& e)
{
    return e.left.isSet || e.right.isSet;
}

bool placedY(const Element& e)
{
    return e.top.isSet || e.bottom.isSet;
}

// An extent along one axis, margins included; empty until something is taken in.
struct Span {
    float lo = std::numeric_limits<float>::max();
    float hi = -std::numeric_limits<float>::max();

    void take(float a, float b)
    {
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    float center() const { return lo + (hi - lo) * 0.5f; }
};

// How far an extent moves to sit at the start, the end or the centre of [start, start + size].
float alignShift(uint32_t mode, const Span& s, float start, float size)
{
    switch (mode) {
    case Align::start:
        return start - s.lo;
    case Align::end:
        return start + size - s.hi;
    case Align::center:
        return start + size * 0.5f - s.center();
    default:
        return 0.0f;
    }
}

void takeX(Span& s, const Element& e)
{
    const Margins m = marginsOf(e);
    s.take(e.rect.x - m.left, e.rect.x + e.rect.width + m.right);
}

void takeY(Span& s, const Element& e)
{
    const Margins m = marginsOf(e);
    s.take(e.rect.y - m.top, e.rect.y + e.rect.height + m.bottom);
}

}  // namespace

void layoutTree(Element& root)
{
    root.measureContent();
    root.resolveSize();
    root.positionChildren();
    root.alignLines();
    root.applyScroll(0.0f);
    root.computeContentBounds();
}

Rect Element::measureContent()
{
    float w = 0.0f, h = 0.0f;
    for (Element* child : children) {
        if (!child->visible)
            continue;
        const Rect c = child->measureContent();
        const Margins m = marginsOf(*child, c.width, c.height);
        if (direction == Direction::row) {
            w += c.width + m.left + m.right;
            h = std::max(h, c.height + m.top + m.bottom);
        } else if (direction == Direction::column) {
            h += c.height + m.top + m.bottom;
            w = std::max(w, c.width + m.left + m.right);
        }
    }
    // Relative sizes are resolved against the container later; they do not replace the content.
    if (isPixelSize(width))
        w = nonNegative(width.value);
    if (isPixelSize(height))
        h = nonNegative(height.value);
    rect.width = w;
    rect.height = h;
    return Rect {0.0f, 0.0f, w, h};
}

Rect Element::resolveSize()
{
    const Rect container = containerRect();
    float w = rect.width, h = rect.height;
    if (width.isSet)
        w = width.pixelsOf(container.width);
    if (height.isSet)
        h = height.pixelsOf(container.height);
    // Minimum after maximum, so a minimum wins.
    if (maxWidth.isSet)
        w = std::min(w, maxWidth.pixelsOf(container.width));
    if (minWidth.isSet)
        w = std::max(w, minWidth.pixelsOf(container.width));
    if (maxHeight.isSet)
        h = std::min(h, maxHeight.pixelsOf(container.height));
    if (minHeight.isSet)
        h = std::max(h, minHeight.pixelsOf(container.height));
    // A fraction of the container inside the element's own margins; the second margin is
    // taken against the width the first one left.
    if (width.isSet && width.unit == StyleUnit::fractionInsideMargins) {
        if (marginLeft.isSet)
            w -= marginLeft.pixelsOf(w);
        if (marginRight.isSet)
            w -= marginRight.pixelsOf(w);
    }
    if (height.isSet && height.unit == StyleUnit::fractionInsideMargins) {
        if (marginTop.isSet)
            h -= marginTop.pixelsOf(h);
        if (marginBottom.isSet)
            h -= marginBottom.pixelsOf(h);
    }
    rect.width = nonNegative(w);
    rect.height = nonNegative(h);
    for (Element* child : children) {
        if (child->visible)
            child->resolveSize();
    }
    return rect;
}

void Element::positionChildren()
{
    const bool wrap = overflow == Overflow::wrap;
    float cx = rect.x, cy = rect.y;
    int32_t lineIndex = 0;
    // Size of the current line across the flow, so that the next line starts past all of it,
    // and whether it holds a child yet: a child opens a new line only after another one.
    float lineDepth = 0.0f;
    bool lineEmpty = true;
    for (Element* child : children) {
        if (!child->visible)
            continue;
        Element& c = *child;
        const float w = c.rect.width, h = c.rect.height;
        const Margins m = marginsOf(c, w, h);
        if (direction == Direction::column) {
            const float along = h + m.top + m.bottom;
            if (wrap && !lineEmpty && cy + along > rect.y + rect.height) {
                cx += lineDepth;
                cy = rect.y;
                ++lineIndex;
                lineDepth = 0.0f;
            }
            c.rect.x = cx + m.left;
            c.rect.y = cy + m.top;
            cy += along;
            lineDepth = std::max(lineDepth, w + m.left + m.right);
            lineEmpty = false;
        } else if (direction == Direction::row) {
            const float along = w + m.left + m.right;
            if (wrap && !lineEmpty && cx + along > rect.x + rect.width) {
                cy += lineDepth;
                cx = rect.x;
                ++lineIndex;
                lineDepth = 0.0f;
            }
            c.rect.x = cx + m.left;
            c.rect.y = cy + m.top;
            cx += along;
            lineDepth = std::max(lineDepth, h + m.top + m.bottom);
            lineEmpty = false;
        }
        c.line = lineIndex;
    }
    for (Element* child : children) {
        if (child->visible)
            applyOffsets(*this, *child);
    }
    for (Element* child : children)
        child->positionChildren();
}

void Element::alignLines()
{
    bool any = false;
    int32_t firstLine = 0, lastLine = 0;
    // Across the flow the lines move as one block, so wrapped lines stay stacked; along the
    // flow each line is aligned by itself. With one line both come to the same.
    Span blockX, blockY;
    for (Element* child : children) {
        if (!child->visible)
            continue;
        firstLine = any ? std::min(firstLine, child->line) : child->line;
        lastLine = any ? std::max(lastLine, child->line) : child->line;
        any = true;
        if (!placedX(*child))
            takeX(blockX, *child);
        if (!placedY(*child))
            takeY(blockY, *child);
    }
    const bool row = direction == Direction::row;
    const bool column = direction == Direction::column;
    const float blockShiftX = alignShift(alignX, blockX, rect.x, rect.width);
    const float blockShiftY = alignShift(alignY, blockY, rect.y, rect.height);

    for (int64_t l = firstLine; any && l <= lastLine; ++l) {
        Span lineX, lineY;
        bool lineUsed = false;
        for (Element* child : children) {
            if (!child->visible || child->line != l)
                continue;
            lineUsed = true;
            if (!placedX(*child))
                takeX(lineX, *child);
            if (!placedY(*child))
                takeY(lineY, *child);
        }
        if (!lineUsed)
            continue;
        const float lineShiftX = alignShift(alignX, lineX, rect.x, rect.width);
        const float lineShiftY = alignShift(alignY, lineY, rect.y, rect.height);
        for (Element* child : children) {
            if (!child->visible || child->line != l)
                continue;
            Rect& r = child->rect;
            if (!placedX(*child)) {
                if (column && alignX == Align::center)
                    r.x = lineX.center() + blockShiftX - r.width * 0.5f;  // each child centred by itself
                else
                    r.x += column ? blockShiftX : lineShiftX;
            }
            if (!placedY(*child)) {
                if (row && alignY == Align::center)
                    r.y = lineY.center() + blockShiftY - r.height * 0.5f;
                else
                    r.y += row ? blockShiftY : lineShiftY;
            }
        }
    }
    for (Element* child : children) {
        if (child->visible)
            applyOffsets(*this, *child);
    }
    for (Element* child : children) {
        if (child->visible)
            child->alignLines();
    }
}

void Element::applyScroll(float offset)
{
    const float s = scrollOffset + offset;
    for (Element* child : children) {
        if (!child->visible)
            continue;
        child->rect.y += s;
        child->applyScroll(s);
    }
}

void Element::computeContentBounds()
{
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (Element* child : children) {
        if (!child->visible)
            continue;
        const Rect& r = child->rect;
        const Margins m = marginsOf(*child);
        minX = std::min(minX, r.x - m.left);
        maxX = std::max(maxX, r.x + r.width + m.right);
        minY = std::min(minY, r.y - m.top);
        maxY = std::max(maxY, r.y + r.height + m.bottom);
    }
    // With no visible child this is (1e9, 1e9, -2e9, -2e9): an empty box.
    contentRect = Rect {minX, minY, maxX - minX, maxY - minY};
    for (Element* child : children) {
        if (child->visible)
            child->computeContentBounds();
    }
}
