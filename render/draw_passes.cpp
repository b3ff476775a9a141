// The render state of a material of the second textured pass.
#include "draw_passes.h"

bool isBlendedPass(MaterialFlags flags, bool lit) {
    // Example: with lighting off, a material whose low three bits are set but that carries the
    // light flag is left out of the second pass.
    return (flags & 7) != 0 && (lit || (flags & materialflag::light) == 0);
}

void applyMaterialState(MaterialFlags flags) {
    if (flags & materialflag::alphaTest) glEnable(GL_ALPHA_TEST);
    // The reference is 0.5 only when the flags equal alphaTest exactly; any other combination
    // passes every alpha above 0. The function is set even when the test stays disabled.
    glAlphaFunc(GL_GREATER, flags == materialflag::alphaTest ? 0.5f : 0.0f);
    const int blend = flags & (materialflag::alphaBlend | materialflag::unlitBlend);
    if (blend == 0) return;
    // Both blend bits, and the unlit bit alone, switch lighting off. restoreMaterialState turns it
    // back on when lit.
    if (blend == (materialflag::alphaBlend | materialflag::unlitBlend)) {
        glDisable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    } else if (blend == materialflag::unlitBlend) {
        glDisable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnable(GL_BLEND);
}

void restoreMaterialState(bool lit) {
    if (lit) glEnable(GL_LIGHTING);
    // Queried, so that whatever applyMaterialState enabled is switched off whichever branch it
    // took.
    if (glIsEnabled(GL_BLEND)) glDisable(GL_BLEND);
    if (glIsEnabled(GL_ALPHA_TEST)) glDisable(GL_ALPHA_TEST);
}
