// DISTRHO::VelmorUI: the plug-in's editor class, the only editor file that includes the
// framework. It owns the canvas and the shell, and hands every framework callback to the shell.
#pragma once

#include "DistrhoUI.hpp"
#include "NanoVG.hpp"
#include "room/editor_shell.h"

#include <functional>
#include <memory>

class Controller;

START_NAMESPACE_DISTRHO

class VelmorPlugin;

// Created by the framework through createUI when the host opens the editor, deleted when it
// closes it. Each editor has its own tree; all edit the one shared scene. Every callback is
// [main]; none lets an exception out.
class VelmorUI : public UI {
public:
    VelmorUI();
    ~VelmorUI() override;

    // The drawing canvas: a child widget with a NanoVG context of its own, which calls the draw
    // callback inside its frame (sized to the canvas, ratio 1).
    class MyCanvas : public DGL_NAMESPACE::NanoBaseWidget<DGL_NAMESPACE::SubWidget> {
    public:
        explicit MyCanvas(DGL_NAMESPACE::Widget* parent);
        ~MyCanvas() override;

        std::function<void(DGL_NAMESPACE::NanoVG&)> drawCallback;  // empty until the editor sets it

    protected:
        void onNanoDisplay() override;
    };

protected:
    void onDisplay() override { }
    bool onKeyboard(const KeyboardEvent& ev) override;
    bool onCharacterInput(const CharacterInputEvent& ev) override;
    bool onMouse(const MouseEvent& ev) override;
    bool onMotion(const MotionEvent& ev) override;
    bool onScroll(const ScrollEvent& ev) override;
    void onResize(const ResizeEvent& ev) override;
    void uiIdle() override;

    // Host changes of "Dummy Param" and programs mean nothing to the editor.
    void parameterChanged(uint32_t, float) override { }
    void programLoaded(uint32_t) override { }
    void stateChanged(const char* key, const char* value) override;

private:
    // What the shell asks of the framework, done with this editor's calls. A class of its own,
    // since the framework's UI has members of the same names.
    class FrameworkCalls : public Velmor::ShellHost {
    public:
        explicit FrameworkCalls(VelmorUI& ui_) : ui(ui_) { }
        void setEditorSize(uint32_t width, uint32_t height) override;
        void setCanvasSize(uint32_t width, uint32_t height) override;
        void setCursor(uint32_t frameworkCursor) override;
        void repaint() override;
        void editParameter(uint32_t index, bool started) override;
        void setParameterValue(uint32_t index, float value) override;
        void reportError(const char* what) override;

    private:
        VelmorUI& ui;
    };

    VelmorPlugin* plugin = nullptr;  // this editor's instance, not owned
    Controller* controller = nullptr;  // the shared scene, taken from `plugin`, not owned
    FrameworkCalls frameworkCalls {*this};
    std::unique_ptr<MyCanvas> canvas;
    std::unique_ptr<Velmor::EditorShell> shell;  // the root window and the Interface

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmorUI)
};

END_NAMESPACE_DISTRHO
