// The editor class: construction of the canvas and the shell, the framework's callbacks handed
// to the shell, and the framework calls the shell asks for.
#include "velmor_ui.h"

#include "velmor_plugin.h"

#include <utility>

START_NAMESPACE_DISTRHO

UI* createUI()
{
    return new VelmorUI();
}

VelmorUI::MyCanvas::MyCanvas(DGL_NAMESPACE::Widget* parent)
    : NanoBaseWidget<DGL_NAMESPACE::SubWidget>(parent, CREATE_ANTIALIAS)
{
}

VelmorUI::MyCanvas::~MyCanvas() = default;

void VelmorUI::MyCanvas::onNanoDisplay()
{
    if (drawCallback)
        drawCallback(*this);
}

VelmorUI::VelmorUI() : UI(0, 0, true)
{
    plugin = static_cast<VelmorPlugin*>(getPluginInstancePointer());
    controller = plugin != nullptr ? plugin->getController() : nullptr;
    canvas = std::make_unique<MyCanvas>(this);
    shell = std::make_unique<Velmor::EditorShell>(controller, frameworkCalls);
    canvas->drawCallback = [this](DGL_NAMESPACE::NanoVG& vg) { shell->frame(vg.getContext()); };
}

VelmorUI::~VelmorUI()
{
    // The tree holds images of the canvas's NanoVG context (the logo), so the shell goes while
    // the context lives; the canvas's callback, which reaches into the shell, is cut first. The
    // framework makes the GL context current around the editor's deletion.
    canvas->drawCallback = nullptr;
    shell.reset();
    canvas.reset();
}

bool VelmorUI::onKeyboard(const KeyboardEvent& ev)
{
    shell->keyboard(ev.key, ev.press);
    return true;
}

bool VelmorUI::onCharacterInput(const CharacterInputEvent& ev)
{
    // The shifted, layout-aware character; key events carry only the unshifted key.
    shell->character(ev.character);
    return true;
}

bool VelmorUI::onMouse(const MouseEvent& ev)
{
    shell->mouse(ev.button, ev.press);
    return true;
}

bool VelmorUI::onMotion(const MotionEvent& ev)
{
    shell->motion(static_cast<float>(ev.pos.getX()), static_cast<float>(ev.pos.getY()));
    return true;
}

bool VelmorUI::onScroll(const ScrollEvent& ev)
{
    shell->scroll(static_cast<float>(ev.delta.getX()), static_cast<float>(ev.delta.getY()));
    return true;
}

void VelmorUI::onResize(const ResizeEvent& ev)
{
    UI::onResize(ev);  // the framework tells the host of the new size
    if (shell != nullptr)
        shell->resize(ev.size.getWidth(), ev.size.getHeight());
}

void VelmorUI::uiIdle()
{
    shell->idle();
}

void VelmorUI::stateChanged(const char* key, const char*)
{
    shell->stateChanged(key);
}

void VelmorUI::FrameworkCalls::setEditorSize(uint32_t width, uint32_t height)
{
    ui.setSize(width, height);
}

void VelmorUI::FrameworkCalls::setCanvasSize(uint32_t width, uint32_t height)
{
    if (ui.canvas != nullptr)
        ui.canvas->setSize(width, height);
}

void VelmorUI::FrameworkCalls::setCursor(uint32_t frameworkCursor)
{
    // The shell's cursors are the framework's enum, 0 .. 8.
    ui.setCursor(static_cast<DGL_NAMESPACE::MouseCursor>(frameworkCursor));
}

void VelmorUI::FrameworkCalls::repaint()
{
    ui.repaint();
}

void VelmorUI::FrameworkCalls::editParameter(uint32_t index, bool started)
{
    ui.editParameter(index, started);
}

void VelmorUI::FrameworkCalls::setParameterValue(uint32_t index, float value)
{
    ui.setParameterValue(index, value);
}

void VelmorUI::FrameworkCalls::reportError(const char* what)
{
    d_stderr2("[velmor] editor: %s", what);
}

END_NAMESPACE_DISTRHO
