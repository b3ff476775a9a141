// drawModel: wireframe loops, flat colours, and the two textured passes.
#include <GL/gl.h>

#include "draw_model.h"

namespace {

void setVertexPointer(const Mesh& mesh) { glVertexPointer(3, GL_FLOAT, sizeof(Vertex), mesh.vertices.data()); }

void setNormalPointer(const Mesh& mesh) { glNormalPointer(GL_FLOAT, sizeof(Normal), mesh.normals.data()); }

void setAllPointers(const Mesh& mesh) {
    setNormalPointer(mesh);
    setVertexPointer(mesh);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), mesh.vertices.empty() ? nullptr : &mesh.vertices[0].u);
}

void submitIndexed(const Mesh& mesh) {
    const GLsizei count = static_cast<GLsizei>(mesh.indices.size() / 3 * 3);
    if (count > 0) glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, mesh.indices.data());
}

void drawWireframe(const Model& model) {
    glColor3ub(0, 0, 0);
    for (const Mesh& mesh : model.meshes) {
        if (mesh.visibility == 0) continue;
        setVertexPointer(mesh);
        for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            glBegin(GL_LINE_LOOP);
            glArrayElement(mesh.indices[k]);
            glArrayElement(mesh.indices[k + 1]);
            glArrayElement(mesh.indices[k + 2]);
            glEnd();
        }
    }
}

void drawSolid(const Model& model, bool lit, SubmitTriangles submit) {
    if (lit) {
        glEnable(GL_LIGHTING);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    for (const Mesh& mesh : model.meshes) {
        if (mesh.visibility == 0) continue;
        const Material& material = model.materials[mesh.materialIndex];
        if (lit) {
            glColor3ubv(material.litColor);
            setNormalPointer(mesh);
        } else {
            glColor3ubv(material.unlitColor);
        }
        setVertexPointer(mesh);
        submit(mesh);
    }
    if (lit) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_LIGHTING);
    }
}

void drawTextured(const Model& model, bool lit, SubmitTriangles submit) {
    glColor3ub(255, 255, 255);
    if (lit) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnable(GL_LIGHTING);
    }
    glEnable(GL_TEXTURE_2D);
    for (const Mesh& mesh : model.meshes) {
        const Material& material = model.materials[mesh.materialIndex];
        if (mesh.visibility == 0 || (material.flags & 7) != 0 || material.texture == 0) continue;
        glBindTexture(GL_TEXTURE_2D, material.texture);
        setAllPointers(mesh);
        submit(mesh);
    }
    glDisable(GL_CULL_FACE);
    for (const Mesh& mesh : model.meshes) {
        const Material& material = model.materials[mesh.materialIndex];
        if (mesh.visibility == 0 || !isBlendedPass(material.flags, lit) || material.texture == 0) continue;
        applyMaterialState(material.flags);
        glBindTexture(GL_TEXTURE_2D, material.texture);
        setAllPointers(mesh);
        submit(mesh);
        restoreMaterialState(lit);
    }
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    if (lit) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_LIGHTING);
    }
}

}  // namespace

bool isBlendedPass(MaterialFlags flags, bool lit) {
    return (flags & 7) != 0 && (lit || (flags & materialflag::light) == 0);
}

void applyMaterialState(MaterialFlags flags) {
    if (flags & materialflag::alphaTest) glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, flags == materialflag::alphaTest ? 0.5f : 0.0f);
    const int blend = flags & (materialflag::blendA | materialflag::blendB);
    if (blend == 0) return;
    if (blend == (materialflag::blendA | materialflag::blendB)) {
        glDisable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    } else if (blend == materialflag::blendB) {
        glDisable(GL_LIGHTING);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnable(GL_BLEND);
}

void restoreMaterialState(bool lit) {
    if (lit) glEnable(GL_LIGHTING);
    if (glIsEnabled(GL_BLEND)) glDisable(GL_BLEND);
    if (glIsEnabled(GL_ALPHA_TEST)) glDisable(GL_ALPHA_TEST);
}

void drawModelWith(const Model& model, int renderMode, int lightMode, SubmitTriangles submit) {
    const bool lit = lightMode != 0;
    switch (renderMode) {
    case 0:
        drawWireframe(model);
        break;
    case 1:
        drawSolid(model, lit, submit);
        break;
    case 2:
        drawTextured(model, lit, submit);
        break;
    default:
        break;
    }
}

void drawModel(const Model& model, int renderMode, int lightMode) {
    drawModelWith(model, renderMode, lightMode, submitIndexed);
}
