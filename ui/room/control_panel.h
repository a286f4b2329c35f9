// Velmor::ControlPanel, Velmor::Tabs and Velmor::Tab: the editor's right-hand column with the tab
// bar "Source / Mic" | "Walls / Atmosphere" above the panel of the selected tab.
#pragma once

#include "toolkit/box.h"
#include "toolkit/style.h"

#include <cstdint>
#include <string>

namespace Elements {
class Text;
}

namespace Velmor {

class SourceAndMicPanel;
class Tab;
class Tabs;
class WallsAndAtmospherePanel;

// The second child of the Interface: 220 px wide along its right edge, as tall as it. Shows the
// panel of the selected tab and hides the other (whose beforeDraw then does not run). Presses,
// releases and wheel turns that reach it go no further, so none falls through to the room view.
// Input [main, scene held exclusive], the frame [main, scene held shared].
class ControlPanel : public Elements::Box {
public:
    explicit ControlPanel(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;
    void onMouseUp(Dynamic::Event& event) override;
    void onScroll(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;

    Tabs* tabs = nullptr;
    SourceAndMicPanel* sourceAndMicPanel = nullptr;
    WallsAndAtmospherePanel* wallsAndAtmospherePanel = nullptr;
};

// The tab bar: the two tabs in a row; "Source / Mic" selected at the start. A press on a tab
// selects it alone; a press on the bar beside both tabs keeps the tab that was selected.
class Tabs : public Elements::Box {
public:
    explicit Tabs(Element* parent);

    void onMouseDown(Dynamic::Event& event) override;

    Tab* sourceAndMicTab = nullptr;
    Tab* wallsAndAtmosphereTab = nullptr;
};

// One tab: its title centred, dimmed and without the bottom edge while unselected, with a hover
// fill and the pointing hand while unselected and under the pointer.
class Tab : public Elements::Box {
public:
    Tab(Element* parent, std::string title);

    void onMouseDown(Dynamic::Event& event) override;
    void onMouseEnter(Dynamic::Event& event) override;
    void onMouseLeave(Dynamic::Event& event) override;
    void beforeDraw(Dynamic::Event& event) override;

    Elements::Text* text = nullptr;
    std::string title = "Tab";
    uint8_t selected = 0;
    ColorRecord textColor {1.0f, 1.0f, 1.0f, 0.8f};
    ColorRecord normalBackground {0.0f, 0.0f, 0.0f, 0.0f};
    ColorRecord hoverBackground {1.0f, 1.0f, 1.0f, 0.1f};
    ColorRecord rightBorderColor {1.0f, 1.0f, 1.0f, 0.1f};
    ColorRecord bottomBorderColor {0.1f, 0.1f, 0.1f, 1.0f};
};

}  // namespace Velmor
