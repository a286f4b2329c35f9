// The editor shell's framework-free work: holds around input and frames, the cursor table, the
// deferred repaint and the edit announcement.
#include "room/editor_shell.h"

#include "engine/controller.h"
#include "room/interface.h"
#include "toolkit/interface_window.h"
#include "toolkit/layout.h"

#include <exception>
#include <optional>
#include <string_view>

namespace Velmor {

uint32_t frameworkCursor(uint32_t elementCode)
{
    if (elementCode >= 2 && elementCode - 1 < kFrameworkCursorCount)
        return elementCode - 1;
    return 0;
}

void EditAnnouncement::noteRelease(Controller* controller, int64_t nowMs)
{
    if (controller == nullptr || controller->modified == 0)
        return;
    controller->modified = 0;
    controller->stateId = nowMs;  // the next state request serialises the scene again
    announcementDue = true;
}

bool EditAnnouncement::sendDue(ShellHost& host)
{
    if (!announcementDue)
        return false;
    announcementDue = false;
    host.editParameter(kParameter, true);
    editToggle = -editToggle;
    host.setParameterValue(kParameter, static_cast<float>(editToggle));
    host.editParameter(kParameter, false);
    return true;
}

namespace {

// The scene's hold of one callback; none without a scene.
template <typename Hold>
class SceneHold {
public:
    explicit SceneHold(Controller* controller)
    {
        if (controller != nullptr)
            hold.emplace(controller->room.queue);
    }

private:
    std::optional<Hold> hold;
};

}  // namespace

template <typename Work>
void EditorShell::guarded(Work work) noexcept
{
    // Exceptions end at the framework's boundary: the editor reports them and takes the next event.
    try {
        work();
    } catch (const std::exception& e) {
        host.reportError(e.what());
    } catch (...) {
        host.reportError("unknown exception");
    }
}

EditorShell::EditorShell(Controller* controller_, ShellHost& host_)
    : controller(controller_), host(host_), rootWindow(std::make_unique<InterfaceWindow>(kInitialWidth, kInitialHeight))
{
    rootWindow->model = controller;
    // The listeners only take note: repaints and announcements can re-enter the host, so they
    // wait until the hold of the callback that caused them has ended.
    rootWindow->addEventListener(HandlerKey::onChange, [this](Dynamic::Event&) { repaintDue = true; });
    const auto noteRelease = [this](Dynamic::Event&) { editAnnouncement.noteRelease(controller, wallClockMillis()); };
    rootWindow->addEventListener(HandlerKey::onMouseUp, noteRelease);
    rootWindow->addEventListener(HandlerKey::onKeyUp, noteRelease);
    mainPanel = new Interface(rootWindow.get());
}

EditorShell::~EditorShell() = default;

template <typename Work>
void EditorShell::underExclusiveHold(Work work) noexcept
{
    guarded([&] {
        SceneHold<ExclusiveHold> hold(controller);
        work();
    });
}

void EditorShell::sendHostCalls() noexcept
{
    guarded([&] {
        if (repaintDue) {
            repaintDue = false;
            host.repaint();
        }
        editAnnouncement.sendDue(host);
    });
}

void EditorShell::updateCursor() noexcept
{
    host.setCursor(frameworkCursor(rootWindow->event.cursor));
}

void EditorShell::keyboard(uint32_t key, bool press) noexcept
{
    underExclusiveHold([&] { rootWindow->keyboardInput(key, press); });
    sendHostCalls();
}

void EditorShell::character(uint32_t codepoint) noexcept
{
    underExclusiveHold([&] { rootWindow->characterInput(codepoint); });
    sendHostCalls();
}

void EditorShell::mouse(uint32_t button, bool press) noexcept
{
    underExclusiveHold([&] { rootWindow->mouseInput(button, press); });
    updateCursor();
    sendHostCalls();
}

void EditorShell::motion(float x, float y) noexcept
{
    underExclusiveHold([&] { rootWindow->motionInput(x, y); });
    updateCursor();
    sendHostCalls();
}

void EditorShell::scroll(float dx, float dy) noexcept
{
    underExclusiveHold([&] { rootWindow->scrollInput(dx, dy); });
    updateCursor();
    sendHostCalls();
}

void EditorShell::resize(uint32_t width, uint32_t height) noexcept
{
    host.setCanvasSize(width, height);
    updateCursor();
    underExclusiveHold([&] { rootWindow->resizeInput(static_cast<float>(width), static_cast<float>(height)); });
    sendHostCalls();
}

void EditorShell::frame(NVGcontext* vg) noexcept
{
    guarded([&] {
        // Before the hold: sizing the window can call back into the editor's resize.
        if (rootWindow->applyInitialSize()) {
            const auto w = static_cast<uint32_t>(rootWindow->initialSize.width);
            const auto h = static_cast<uint32_t>(rootWindow->initialSize.height);
            host.setEditorSize(w, h);
            host.setCanvasSize(w, h);
        }
        SceneHold<SharedHold> hold(controller);
        Dynamic::Event& event = rootWindow->event;
        event.nanovg = vg;
        rootWindow->beforeDraw(event);
        layoutTree(*rootWindow);
        Element::drawTree(*rootWindow, event);
    });
    sendHostCalls();
}

void EditorShell::idle() noexcept
{
    guarded([&] { rootWindow->passPendingChange(); });
    sendHostCalls();
}

void EditorShell::stateChanged(const char* key) noexcept
{
    if (key != nullptr && std::string_view(key) == "ControllerState")
        host.repaint();
}

}  // namespace Velmor
