// Velmor::EditorShell: the editor's work between the framework and the element tree, without the
// framework: the scene holds around input and frames, the cursor table and the edit announcement.
#pragma once

#include <cstdint>
#include <memory>

struct NVGcontext;
class Controller;

namespace Velmor {

class InterfaceWindow;
class Interface;

// The framework's cursor (DPF's MouseCursor order, 0 the arrow .. 8 anti-diagonal) for the
// cursor code an element asks for: codes 2..9 give cursors 1..8; the closed hand (10), which the
// framework lacks, and every other code give the arrow.
constexpr uint32_t kFrameworkCursorCount = 9;
uint32_t frameworkCursor(uint32_t elementCode);

// What the shell asks of the framework; the editor class implements it with DPF's calls. The
// shell makes none of these calls while it holds the scene: some of them re-enter the host.
// [main]
class ShellHost {
public:
    virtual ~ShellHost() = default;
    virtual void setEditorSize(uint32_t width, uint32_t height) = 0;  // the top-level window
    virtual void setCanvasSize(uint32_t width, uint32_t height) = 0;
    virtual void setCursor(uint32_t frameworkCursor) = 0;
    virtual void repaint() = 0;
    virtual void editParameter(uint32_t index, bool started) = 0;
    virtual void setParameterValue(uint32_t index, float value) = 0;
    // An exception stopped an input dispatch or a frame; the editor goes on with the next one.
    virtual void reportError(const char* what) = 0;
};

// Tells the host that the shared scene was edited, by toggling "Dummy Param". A release noted
// while the scene has `modified` set claims the edit (clears the flag, stamps `stateId`) under
// the exclusive hold; the host hears of it once the hold is gone, as one complete gesture:
// begin, the value (-1, +1, -1, ...), end. [main]
class EditAnnouncement {
public:
    static constexpr uint32_t kParameter = 0;  // "Dummy Param"

    // A mouse-up or key-up, before the tree handles it. [scene held exclusive]
    void noteRelease(Controller* controller, int64_t nowMs);
    // The announcement claimed since the last call, if any; true when one was sent. [scene free]
    bool sendDue(ShellHost& host);

    bool due() const { return announcementDue; }
    int32_t editToggle = 1;  // negated before each value sent

private:
    bool announcementDue = false;
};

// One open editor's tree and its traffic with the framework. The root window (800 x 600 at the
// first frame) and the Interface are made here; the root's model is the shared scene. Input
// runs under the scene's exclusive hold, a frame under its shared hold; the holds end on every
// way out, exceptions included, and no exception leaves these operations (it goes to
// ShellHost::reportError). Host calls the tree asked for follow once the hold is released.
// Everything is [main].
class EditorShell {
public:
    static constexpr float kInitialWidth = 800.0f;
    static constexpr float kInitialHeight = 600.0f;

    // `controller` may be null (no scene): the tree then never takes input.
    EditorShell(Controller* controller, ShellHost& host);
    ~EditorShell();
    EditorShell(const EditorShell&) = delete;
    EditorShell& operator=(const EditorShell&) = delete;

    // The framework's input, in its codes and canvas pixels.
    void keyboard(uint32_t key, bool press) noexcept;
    // A typed character (Unicode code point), after the key event that produced it.
    void character(uint32_t codepoint) noexcept;
    void mouse(uint32_t button, bool press) noexcept;
    void motion(float x, float y) noexcept;
    void scroll(float dx, float dy) noexcept;
    void resize(uint32_t width, uint32_t height) noexcept;
    // One frame into `vg`: the first one sizes the editor; then beforeDraw, layout and drawing.
    void frame(NVGcontext* vg) noexcept;
    // The framework's idle tick: passes on a change the root's throttle held back.
    void idle() noexcept;
    // A state the host set; the editor reads the shared scene, so a new scene only repaints.
    void stateChanged(const char* key) noexcept;

    InterfaceWindow& root() { return *rootWindow; }
    Interface& mainInterface() { return *mainPanel; }
    const EditAnnouncement& announcement() const { return editAnnouncement; }

private:
    template <typename Work>
    void guarded(Work work) noexcept;
    template <typename Work>
    void underExclusiveHold(Work work) noexcept;
    void sendHostCalls() noexcept;
    void updateCursor() noexcept;

    Controller* controller;
    ShellHost& host;
    std::unique_ptr<InterfaceWindow> rootWindow;
    Interface* mainPanel = nullptr;  // a child of the root, owned through it
    EditAnnouncement editAnnouncement;
    bool repaintDue = false;  // the root passed a change on while the scene was held
};

}  // namespace Velmor
