// The control panel column, its tab bar and tabs: box styles, which panel shows, the tab
// selection by press and the hover looks of an unselected tab.
#include "room/control_panel.h"

#include "room/source_and_mic_panel.h"
#include "room/walls_and_atmosphere_panel.h"
#include "toolkit/text.h"

#include <utility>

namespace Velmor {

namespace {

constexpr float kPanelWidthPx = 220.0f;
constexpr float kTabBottomBorderPx = 2.0f;
constexpr float kTitleMarginXPx = 8.0f;
constexpr float kTitleMarginYPx = 6.0f;
constexpr float kTitleSize = 6.0f;  // a 12-pixel font
constexpr float kUnselectedTitleDimming = 0.5f;

bool hits(const Element* element, const Pos& p)
{
    return element != nullptr && element->visible && element->containsPoint(p);
}

}  // namespace

ControlPanel::ControlPanel(Element* parent_) : Box(parent_)
{
    name = "ControlPanel";
    right = StyleValue(0.0f);
    top = StyleValue(0.0f);
    width = StyleValue(kPanelWidthPx);
    height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    alignX = Align::center;
    alignY = Align::start;
    fillColor = ColorRecord(0.1f, 0.1f, 0.1f, 1.0f);
    borderLeft.color = ColorRecord(1.0f, 1.0f, 1.0f, 0.1f);
    tabs = new Tabs(this);
    sourceAndMicPanel = new SourceAndMicPanel(this);
    wallsAndAtmospherePanel = new WallsAndAtmospherePanel(this);
}

// The room view lies under the panel: what lands here must not fall through to it.
void ControlPanel::onMouseDown(Dynamic::Event& event)
{
    Box::onMouseDown(event);
    event.propagate = 0;
}

void ControlPanel::onMouseUp(Dynamic::Event& event)
{
    Box::onMouseUp(event);
    event.propagate = 0;
}

void ControlPanel::onScroll(Dynamic::Event& event)
{
    Box::onScroll(event);
    event.propagate = 0;
}

// Visibility first, so the hidden panel neither binds nor samples in this frame.
void ControlPanel::beforeDraw(Dynamic::Event& event)
{
    sourceAndMicPanel->visible = tabs->sourceAndMicTab->selected ? 1 : 0;
    wallsAndAtmospherePanel->visible = tabs->wallsAndAtmosphereTab->selected ? 1 : 0;
    Box::beforeDraw(event);
}

Tabs::Tabs(Element* parent_) : Box(parent_)
{
    name = "Tabs";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    direction = Direction::row;
    alignY = Align::center;
    alignX = Align::start;
    borderBottom.color = ColorRecord(1.0f, 1.0f, 1.0f, 0.1f);
    sourceAndMicTab = new Tab(this, "Source / Mic");
    wallsAndAtmosphereTab = new Tab(this, "Walls / Atmosphere");
    sourceAndMicTab->selected = 1;
}

// Only a press on a tab changes the selection: the bar beside the tabs would otherwise leave
// none selected and both panels hidden.
void Tabs::onMouseDown(Dynamic::Event& event)
{
    if (hits(sourceAndMicTab, event.pointer) || hits(wallsAndAtmosphereTab, event.pointer)) {
        sourceAndMicTab->selected = 0;
        wallsAndAtmosphereTab->selected = 0;
    }
    Box::onMouseDown(event);
}

Tab::Tab(Element* parent_, std::string title_) : Box(parent_)
{
    name = "Tab";
    title = std::move(title_);
    alignY = Align::center;
    alignX = Align::center;
    borderRight.color = rightBorderColor;
    borderBottom.color = bottomBorderColor;
    borderBottom.width = StyleValue(kTabBottomBorderPx);

    text = new Elements::Text(this);
    text->marginLeft = StyleValue(kTitleMarginXPx);
    text->marginRight = StyleValue(kTitleMarginXPx);
    text->marginTop = StyleValue(kTitleMarginYPx);
    text->marginBottom = StyleValue(kTitleMarginYPx);
    text->size = kTitleSize;
    text->color = textColor;
    text->text = title;
    // The title is a child of the tab and goes with it, so the captured pointer never dangles.
    text->addEventListener(HandlerKey::onMouseEnter, [this](Dynamic::Event& event) { onChange(event); });
    text->addEventListener(HandlerKey::onMouseLeave, [this](Dynamic::Event& event) { onChange(event); });
}

void Tab::onMouseDown(Dynamic::Event& event)
{
    selected = 1;
    onChange(event);
    Box::onMouseDown(event);
}

void Tab::onMouseEnter(Dynamic::Event& event)
{
    setBackground(hoverBackground);
    onChange(event);
    Box::onMouseEnter(event);
}

void Tab::onMouseLeave(Dynamic::Event& event)
{
    setBackground(normalBackground);
    onChange(event);
    Box::onMouseLeave(event);
}

void Tab::beforeDraw(Dynamic::Event& event)
{
    if (selected) {
        // The selected tab never keeps the hover fill it had when it was pressed.
        setBackground(normalBackground);
        text->color.a = textColor.a;
        borderBottom.color.a = 1.0f;
        cursor = Dynamic::kCursorNone;
    } else {
        text->color.a = textColor.a * kUnselectedTitleDimming;
        borderBottom.color.a = 0.0f;
        cursor = Dynamic::kCursorHand;
    }
    text->text = title;
    Box::beforeDraw(event);
}

}  // namespace Velmor
