// The surfaceless EGL canvas: display, GL 3.3 core context, framebuffer with colour and
// stencil, NanoVG's GL3 backend compiled here from DPF's copy of NanoVG.
#include "egl_canvas.h"

#define EGL_EGLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#define NANOVG_GL3_IMPLEMENTATION
#include "nanovg_gl.h"

#include <cstring>

namespace testing_nanovg {

// Sets up an offscreen GL context, lets NanoVG draw into a framebuffer of its own and copies the
// result to memory, so pixels can be checked one by one. create() makes the context current and
// leaves it so; beginFrame() and endFrame() rely on that and must run on the same thread. Drawing
// goes between those two calls, and at() reads only the copy that endFrame() took. The handles
// here start out empty, which tells the destructor how far create() got.
struct EglCanvas::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
};

// Each early return drops the half-built canvas, whose destructor releases whatever exists by
// then.
std::unique_ptr<EglCanvas> EglCanvas::create(int width, int height, std::string& whyNot)
{
    std::unique_ptr<EglCanvas> canvas(new EglCanvas());
    canvas->egl = std::make_unique<Egl>();
    canvas->width_ = width;
    canvas->height_ = height;
    Egl& e = *canvas->egl;

    // Client extensions are asked for without a display, before one exists; the answer is null
    // where EGL doesn't support that query.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr || std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr) {
        whyNot = "EGL without the surfaceless Mesa platform";
        return nullptr;
    }
    e.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, nullptr, nullptr)) {
        // Cleared also when only eglInitialize failed, so the destructor does not terminate a
        // display that never started.
        e.display = EGL_NO_DISPLAY;
        whyNot = "no surfaceless EGL display";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        whyNot = "EGL without desktop OpenGL";
        return nullptr;
    }
    // The surface type must be given as 0: left out, it defaults to window support, which a
    // surfaceless platform need not offer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(e.display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        whyNot = "no EGL config for OpenGL";
        return nullptr;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    e.context = eglCreateContext(e.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (e.context == EGL_NO_CONTEXT || !eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context)) {
        whyNot = "no GL 3.3 core context without a surface";
        return nullptr;
    }

    glGenFramebuffers(1, &e.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, e.framebuffer);
    glGenRenderbuffers(1, &e.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, e.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, e.colour);
    glGenRenderbuffers(1, &e.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, e.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, e.depthStencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        whyNot = "incomplete framebuffer";
        return nullptr;
    }
    // Stencil strokes, like NanoVG's fills, need the stencil attachment made above.
    canvas->vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (canvas->vg == nullptr) {
        whyNot = "NanoVG's GL3 backend did not start";
        return nullptr;
    }
    return canvas;
}

EglCanvas::~EglCanvas()
{
    if (!egl)
        return;
    if (egl->context != EGL_NO_CONTEXT) {
        // Deleting GL objects acts on the current context, so this one is made current first, and
        // NanoVG goes while it still exists.
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context);
        if (vg != nullptr)
            nvgDeleteGL3(vg);
        if (egl->framebuffer != 0) {
            glDeleteRenderbuffers(1, &egl->depthStencil);
            glDeleteRenderbuffers(1, &egl->colour);
            glDeleteFramebuffers(1, &egl->framebuffer);
        }
        // A context that is still current would only be marked for destruction, so it is let go
        // first.
        eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl->display, egl->context);
    }
    if (egl->display != EGL_NO_DISPLAY)
        eglTerminate(egl->display);
    eglReleaseThread();
}

void EglCanvas::beginFrame()
{
    glBindFramebuffer(GL_FRAMEBUFFER, egl->framebuffer);
    glViewport(0, 0, width_, height_);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    nvgBeginFrame(vg, float(width_), float(height_), 1.0f);
}

void EglCanvas::endFrame()
{
    // NanoVG queues its drawing until here, so the pixels can be read only afterwards.
    nvgEndFrame(vg);
    glFinish();
    pixels.assign(size_t(width_) * size_t(height_) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

Rgba EglCanvas::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels.empty())
        return Rgba {};
    // Flips y, since GL's bottom row comes first: on a 4x3 canvas, at(1, 0) reads row 2, byte (2 *
    // 4 + 1) * 4 = 36.
    const uint8_t* p = &pixels[(size_t(height_ - 1 - y) * width_ + x) * 4];
    return Rgba {p[0], p[1], p[2], p[3]};
}

}  // namespace testing_nanovg
