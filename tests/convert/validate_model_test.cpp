// validateModel, and the refusal at the entry of every format of the converter's table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "formats.h"
#include "model.h"
#include "temp_dir.h"

namespace {

// A valid mesh: three vertices, three matching normals and one triangle.
Mesh triangle() {
    Mesh mesh;
    mesh.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
    mesh.normals.assign(3, Normal{0, 0, 1});
    mesh.indices = {0, 1, 2};
    return mesh;
}

// The case mesh goes second, after a valid triangle, so every expected reason names mesh 1.
Model modelOf(Mesh mesh) {
    Model model;
    model.meshes = {triangle(), std::move(mesh)};
    model.materials.resize(1);
    return model;
}

struct Case {
    const char* name;
    Mesh mesh;
    const char* why;     // part of the reason; nullptr: valid
    bool finiteOnly;     // refused only when non-finite values are not allowed
};

std::vector<Case> cases() {
    const float nan = std::nanf(""), inf = INFINITY;
    std::vector<Case> c;
    c.push_back({"valid", triangle(), nullptr, false});
    // A mesh with no vertices and no indices counts as valid.
    c.push_back({"no triangles at all", Mesh{}, nullptr, false});
    Mesh outOfRange = triangle();
    outOfRange.indices = {0, 1, 2, 2, 1, 3};
    // Index position 5 holds 3, one past the last of the mesh's 3 vertices.
    c.push_back({"index past the vertices", outOfRange, "index 5 of mesh 1 names vertex 3, the mesh has 3", false});
    Mesh fewNormals = triangle();
    fewNormals.normals.pop_back();
    c.push_back({"a normal missing", fewNormals, "mesh 1 has 2 normals for 3 vertices", false});
    Mesh nanPosition = triangle();
    nanPosition.vertices[2].y = nan;
    // The non-finite cases set finiteOnly: only the strict check refuses them.
    c.push_back({"NaN position", nanPosition, "vertex 2 of mesh 1 holds a value that is not a finite number", true});
    Mesh infiniteV = triangle();
    infiniteV.vertices[0].v = -inf;
    c.push_back({"infinite v", infiniteV, "vertex 0 of mesh 1 holds", true});
    Mesh nanNormal = triangle();
    nanNormal.normals[1].z = nan;
    c.push_back({"NaN normal", nanNormal, "vertex 1 of mesh 1 holds", true});
    return c;
}

TEST(ValidateModel, FindsTheFirstRecordAtFault) {
    for (const Case& c : cases()) {
        const Model model = modelOf(c.mesh);
        std::string why;
        EXPECT_EQ(validateModel(model, why), c.why == nullptr) << c.name;
        if (c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
        std::string lenient;
        // The lenient check, with allowNonFinite, accepts the valid cases and also the ones
        // refused only for non-finite values.
        EXPECT_EQ(validateModel(model, lenient, {.allowNonFinite = true}), c.why == nullptr || c.finiteOnly)
            << c.name << ": " << lenient;
    }
    std::string why;
    // A model with no meshes at all passes validation.
    EXPECT_TRUE(validateModel(Model{}, why)) << why;
}

// A model whose indices leave their mesh reaches no writer: each format refuses it
// with the reason and leaves no file (the dump prints nothing).
TEST(ValidateModel, EveryFormatRefusesABrokenModelAtItsEntry) {
    Mesh broken = triangle();
    // Position 2 names vertex 7 of a 3-vertex mesh, which gives the reason "index 2 of mesh 1
    // names vertex 7".
    broken.indices = {0, 1, 7};
    const Model model = modelOf(broken);
    const TempDir dir;
    for (const OutputFormat& format : outputFormats()) {
        const std::string path = (dir.path() / ("out" + std::string(format.extension))).string();
        WriteContext context;
        // Stdout is captured so that anything a format prints before refusing shows up as a
        // failure.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(format.writer(path, model, context)) << format.number;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << format.number;
        EXPECT_NE(context.error.find("index 2 of mesh 1 names vertex 7"), std::string::npos)
            << format.number << ": " << context.error;
        EXPECT_FALSE(std::filesystem::exists(path)) << format.number;
    }
}

}  // namespace
