// The sound sources of the room view: each source's name field and the rename through it, and
// the aim that turns the selected sources.
#include "room/sources.h"

#include "engine/controller.h"
#include "room/record_binding.h"
#include "room/room.h"
#include "room/view_transform.h"
#include "scene/scene.h"
#include "toolkit/pfr_pattern.h"
#include "toolkit/text_input.h"

#include <cmath>

namespace Velmor {

namespace {

constexpr float kNameFieldTopPx = 6.0f;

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

Source::Source(Element* parent_) : RecordMarker<SourceModel>(parent_, "Source", ColorRecord(0.0f, 1.0f, 1.0f, 1.0f))
{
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
    return (nameField->visible && nameField->containsPoint(p)) || markerOrPatternContains(p);
}

void Source::beforeDraw(Dynamic::Event& event)
{
    if (record != nullptr) {
        showRecord(!isVirtual && record->selected != 0);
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
