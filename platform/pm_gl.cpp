// The GL binding of the PM-style layer: visual configurations and contexts on GLX,
// for the X window of an anchor block's standard window.
#include <cstdlib>
#include <vector>

#include "pm_internal.h"

using namespace pm;

namespace {

constexpr int maxAttributes = 64;

struct XFreer {
    void operator()(void* p) const { XFree(p); }
};
using VisualInfoPtr = std::unique_ptr<XVisualInfo, XFreer>;

// The first standard window of the anchor block: its display is where contexts live.
GlWindow* firstWindowOf(HAB hab) {
    for (auto& [handle, window] : system().windows)
        if (window.hab == hab && window.gl) return window.gl.get();
    return nullptr;
}

VisualInfoPtr visualInfo(::Display* display, VisualID id) {
    XVisualInfo pattern{};
    pattern.visualid = id;
    int count = 0;
    return VisualInfoPtr(XGetVisualInfo(display, VisualIDMask, &pattern, &count));
}

VisualID windowVisual(const GlWindow& gl) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(gl.display(), gl.window(), &attributes) || !attributes.visual) return 0;
    return XVisualIDFromVisual(attributes.visual);
}

// The attribute list as a GLX list; false for a list that is too long or holds an
// attribute this binding does not know.
bool glxAttributes(const std::int32_t* list, std::vector<int>& glx) {
    for (int n = 0; n < maxAttributes; ++n) {
        const std::int32_t a = list[n];
        switch (a) {
        case PGL_None:
            glx.push_back(None);
            return true;
        case PGL_RGBA: glx.push_back(GLX_RGBA); break;
        case PGL_DOUBLEBUFFER: glx.push_back(GLX_DOUBLEBUFFER); break;
        case PGL_RED_SIZE:
        case PGL_GREEN_SIZE:
        case PGL_BLUE_SIZE:
        case PGL_ALPHA_SIZE:
        case PGL_DEPTH_SIZE:
        case PGL_STENCIL_SIZE: {
            static constexpr int sizes[] = {GLX_RED_SIZE,   GLX_GREEN_SIZE, GLX_BLUE_SIZE,
                                            GLX_ALPHA_SIZE, GLX_DEPTH_SIZE, GLX_STENCIL_SIZE};
            if (++n >= maxAttributes) return false;
            glx.push_back(sizes[a - PGL_RED_SIZE]);
            glx.push_back(list[n]);
            break;
        }
        default: return false;
        }
    }
    return false;
}

int glxValue(::Display* display, XVisualInfo* info, int attribute) {
    int value = 0;
    glXGetConfig(display, info, attribute, &value);
    return value;
}

// Whether a visual offers every attribute of a GLX list.
bool offers(::Display* display, XVisualInfo* info, const std::vector<int>& glx) {
    if (!glxValue(display, info, GLX_USE_GL)) return false;
    bool rgba = false, doubleBuffer = false;
    for (std::size_t i = 0; glx[i] != None; ++i) {
        if (glx[i] == GLX_RGBA)
            rgba = true;
        else if (glx[i] == GLX_DOUBLEBUFFER)
            doubleBuffer = true;
        else if (glxValue(display, info, glx[i]) < glx[i + 1])
            return false;
        else
            ++i;
    }
    return glxValue(display, info, GLX_RGBA) == rgba && glxValue(display, info, GLX_DOUBLEBUFFER) == doubleBuffer;
}

}  // namespace

namespace pm {

Context::~Context() {
    if (!context) return;
    if (glXGetCurrentContext() == context) glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
}

}  // namespace pm

VisualConfig* pglChooseConfig(HAB hab, const std::int32_t* attributes) {
    GlWindow* gl = firstWindowOf(hab);
    std::vector<int> glx;
    if (!gl || !attributes || !glxAttributes(attributes, glx)) return nullptr;
    ::Display* display = gl->display();
    VisualInfoPtr info = visualInfo(display, windowVisual(*gl));
    if (!info || !offers(display, info.get(), glx))
        info.reset(glXChooseVisual(display, DefaultScreen(display), glx.data()));
    if (!info) return nullptr;

    auto* config = static_cast<VisualConfig*>(std::malloc(sizeof(VisualConfig)));
    if (!config) return nullptr;
    config->visualId = info->visualid;
    config->redSize = glxValue(display, info.get(), GLX_RED_SIZE);
    config->greenSize = glxValue(display, info.get(), GLX_GREEN_SIZE);
    config->blueSize = glxValue(display, info.get(), GLX_BLUE_SIZE);
    config->alphaSize = glxValue(display, info.get(), GLX_ALPHA_SIZE);
    config->depthSize = glxValue(display, info.get(), GLX_DEPTH_SIZE);
    config->stencilSize = glxValue(display, info.get(), GLX_STENCIL_SIZE);
    config->doubleBuffer = glxValue(display, info.get(), GLX_DOUBLEBUFFER);
    return config;
}

HGC pglCreateContext(HAB hab, const VisualConfig* config, HGC share, bool direct) {
    GlWindow* gl = firstWindowOf(hab);
    if (!gl || !config) return 0;
    VisualInfoPtr info = visualInfo(gl->display(), config->visualId);
    if (!info) return 0;
    System& s = system();
    const auto* shared = share ? find(s.contexts, share) : nullptr;
    if (share && !shared) return 0;
    auto context = std::make_unique<Context>();
    context->hab = hab;
    context->display = gl->display();
    context->visualId = config->visualId;
    context->context = glXCreateContext(gl->display(), info.get(), shared ? (*shared)->context : nullptr, direct);
    if (!context->context) return 0;
    const HGC handle = s.newHandle();
    s.contexts[handle] = std::move(context);
    return handle;
}

bool pglMakeCurrent(HAB, HGC handle, HWND window) {
    if (!handle && !window) {
        if (::Display* display = glXGetCurrentDisplay()) glXMakeCurrent(display, None, nullptr);
        return true;
    }
    const auto* context = find(system().contexts, handle);
    GlWindow* gl = glWindowOf(window);
    // A context draws only into windows of its own display and visual; anything else
    // would end in an X protocol error.
    if (!context || !gl || (*context)->display != gl->display() || (*context)->visualId != windowVisual(*gl))
        return false;
    return glXMakeCurrent(gl->display(), gl->window(), (*context)->context);
}

bool pglSwapBuffers(HAB, HWND window) {
    GlWindow* gl = glWindowOf(window);
    if (!gl) return false;
    gl->swapBuffers();
    return true;
}

bool pglDestroyContext(HAB, HGC handle) { return system().contexts.erase(handle) > 0; }
