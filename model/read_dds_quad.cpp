// A DDS image shown as one textured quad with the image's aspect ratio; the image
// itself is the texture, named after the model file.
#include "byte_reader.h"
#include "readers.h"

void readDdsQuad(std::span<const std::uint8_t> file, std::string_view fileName, Model& model) {
    ByteReader r(file, 0, "DDS image");
    r.seek(12);
    const std::uint32_t height = r.u32("height");
    const std::uint32_t width = r.u32("width");

    Mesh mesh;
    mesh.vertices = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}, {-1, 1, 0, 0, 0}};
    mesh.normals.assign(4, Normal{0, 0, -1});
    mesh.indices = {0, 3, 1, 1, 3, 2};
    // The longer side spans -1 to 1.
    const auto aspect = [](std::uint32_t shorter, std::uint32_t longer) {
        return static_cast<float>(double(shorter) / double(longer));
    };
    for (Vertex& v : mesh.vertices) {
        if (height < width) v.y *= aspect(height, width);
        if (width < height) v.x *= aspect(width, height);
        v.y = -v.y;
    }

    Material material;
    // The file name without its extension; a name of fewer than four characters is
    // taken whole.
    material.textureName = std::string(fileName.size() < 4 ? fileName : fileName.substr(0, fileName.size() - 4));
    material.shaderName = "default";
    model.materials.push_back(std::move(material));
    mesh.materialIndex = 0;
    model.meshes.push_back(std::move(mesh));
}
