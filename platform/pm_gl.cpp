// The GL binding of the PM-style layer: visual configurations and contexts for the
// window of an anchor block's standard window.
#include <cstdlib>
#include <vector>

#include "pm_internal.h"

using namespace pm;

namespace {

// Upper bound on the slots read from an attribute list, so a list with no PGL_None stops here.
constexpr int maxAttributes = 64;

// The first standard window of the anchor block: its visual comes first. 0 when none.
HWND firstFrameOf(HAB hab) {
    // windows is a std::map ordered by handle, and only frames own a GL window. The result is the
    // live frame of this anchor block with the lowest handle; handles only grow, so that is the
    // oldest one still open.
    for (auto& [handle, window] : system().windows)
        if (window.hab == hab && window.gl) return handle;
    return 0;
}

GlWindow* firstWindowOf(HAB hab) { return glWindowOf(firstFrameOf(hab)); }

// The attribute list in the window core's terms; false for a list that is too long
// or holds an attribute this binding does not know.
bool coreAttributes(const std::int32_t* list, std::vector<GlAttributeValue>& out) {
    // Entries are tokens, and each size token takes the next slot as its value. {PGL_RGBA,
    // PGL_DEPTH_SIZE, 24, PGL_None} yields rgba and depthSize 24 and returns true.
    for (int n = 0; n < maxAttributes; ++n) {
        const std::int32_t a = list[n];
        switch (a) {
        case PGL_None: return true;
        case PGL_RGBA: out.push_back({GlAttribute::rgba, 0}); break;
        case PGL_DOUBLEBUFFER: out.push_back({GlAttribute::doubleBuffer, 0}); break;
        case PGL_RED_SIZE:
        case PGL_GREEN_SIZE:
        case PGL_BLUE_SIZE:
        case PGL_ALPHA_SIZE:
        case PGL_DEPTH_SIZE:
        case PGL_STENCIL_SIZE: {
            static constexpr GlAttribute sizes[] = {GlAttribute::redSize,   GlAttribute::greenSize,
                                                    GlAttribute::blueSize,  GlAttribute::alphaSize,
                                                    GlAttribute::depthSize, GlAttribute::stencilSize};
            if (++n >= maxAttributes) return false;
            // Indexing by the offset from PGL_RED_SIZE requires the six size tokens to be
            // consecutive, in the order of the sizes array.
            out.push_back({sizes[a - PGL_RED_SIZE], list[n]});
            break;
        }
        default: return false;
        }
    }
    // All slots were read without finding PGL_None.
    return false;
}

}  // namespace

// Matches against the visual of the anchor block's first frame. Returns null when there is no
// frame, no list, an unknown or over-long list, or no matching configuration. The record comes
// from malloc, so its owner releases it with free.
VisualConfig* pglChooseConfig(HAB hab, const std::int32_t* attributes) {
    GlWindow* gl = firstWindowOf(hab);
    std::vector<GlAttributeValue> list;
    if (!gl || !attributes || !coreAttributes(attributes, list)) return nullptr;
    const std::optional<GlConfig> chosen = chooseGlConfig(*gl, list);
    if (!chosen) return nullptr;

    auto* config = static_cast<VisualConfig*>(std::malloc(sizeof(VisualConfig)));
    if (!config) return nullptr;
    config->visualId = chosen->visualId;
    config->redSize = chosen->redSize;
    config->greenSize = chosen->greenSize;
    config->blueSize = chosen->blueSize;
    config->alphaSize = chosen->alphaSize;
    config->depthSize = chosen->depthSize;
    config->stencilSize = chosen->stencilSize;
    config->doubleBuffer = chosen->doubleBuffer ? 1 : 0;
    return config;
}

HGC pglCreateContext(HAB hab, const VisualConfig* config, HGC share, bool direct) {
    GlWindow* gl = firstWindowOf(hab);
    if (!gl || !config) return 0;
    System& s = system();
    // A nonzero share handle must name a live context; otherwise creation fails instead of making
    // an unshared context.
    const Context* shared = share ? find(s.contexts, share) : nullptr;
    if (share && !shared) return 0;
    std::string error;
    std::unique_ptr<GlContext> made =
        GlContext::create(*gl, config->visualId, shared ? shared->gl.get() : nullptr, direct, error);
    if (!made) return 0;
    const HGC handle = s.newHandle();
    // Recorded against the first frame, so destroying that frame erases this context too.
    s.contexts[handle] = Context{hab, firstFrameOf(hab), std::move(made)};
    return handle;
}

bool pglMakeCurrent(HAB, HGC handle, HWND window) {
    // Both zero releases the current context; a handle without a window, or the reverse, fails
    // below.
    if (!handle && !window) {
        releaseCurrentGlContext();
        return true;
    }
    const Context* context = find(system().contexts, handle);
    GlWindow* gl = glWindowOf(window);
    // window may be a client; glWindowOf takes it to its frame's X window.
    return context && gl && context->gl->makeCurrent(*gl);
}

bool pglSwapBuffers(HAB, HWND window) {
    GlWindow* gl = glWindowOf(window);
    if (!gl) return false;
    gl->swapBuffers();
    return true;
}

// Erasing the record destroys its GlContext through the unique_ptr.
bool pglDestroyContext(HAB, HGC handle) { return system().contexts.erase(handle) > 0; }
