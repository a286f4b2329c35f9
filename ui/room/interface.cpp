// The Interface: its box styles, the input gate and the revision it takes each frame.
#include "room/interface.h"

#include "engine/controller.h"
#include "room/control_panel.h"
#include "room/world.h"

namespace Velmor {

Interface::Interface(Element* parent_) : Element(parent_)
{
    name = "Interface";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    height = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    background[0] = 0.1f;
    background[1] = 0.1f;
    background[2] = 0.1f;
    background[3] = 1.0f;
    hasBackground = 1;
    new World(this);
    new ControlPanel(this);  // after the room view: on top of it and hit first
}

bool Interface::acceptsInput() const
{
    return model != nullptr && seenRevision == model->revision;
}

bool Interface::dropped(Dynamic::Event& event)
{
    if (acceptsInput())
        return false;
    event.propagate = 0;
    onChange(event);  // the next frame binds again and opens the gate
    return true;
}

void Interface::onMouseDown(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onMouseDown(event);
}

void Interface::onMouseUp(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onMouseUp(event);
}

void Interface::onMouseMove(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onMouseMove(event);
}

void Interface::onDrag(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onDrag(event);
}

void Interface::onScroll(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onScroll(event);
}

void Interface::onKeyDown(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onKeyDown(event);
}

void Interface::onKeyUp(Dynamic::Event& event)
{
    if (!dropped(event))
        Element::onKeyUp(event);
}

void Interface::beforeDraw(Dynamic::Event& event)
{
    if (model != nullptr)
        seenRevision = model->revision;
    Element::beforeDraw(event);
}

}  // namespace Velmor
