// Wavefront OBJ whose material statements stand in the same file.
#include "axis_maps.h"
#include "output_file.h"
#include "writers.h"

bool writeObj(const std::string& path, const Model& model, WriteContext& context) {
    if (!acceptModel(path, model, context)) return false;
    std::string& error = context.error;
    OutputFile out;
    if (!out.open(path, error)) return false;
    out.put("# This file uses meters as units for non-parametric coordinates.\n# materials : ");
    out.number(materialCount(model));
    out.put('\n');
    // Material i is named material followed by its unpadded index, the same name that usemtl gives
    // below for a mesh's materialIndex.
    for (std::uint32_t i = 0; i < materialCount(model); ++i) {
        out.put("newmtl material");
        out.number(i);
        out.put("\n Ka 0.5000 0.5000 0.5000\n Kd 1.0000 1.0000 1.0000\n illum 1\n");
        // An untextured material has no map statements: a map needs a file name.
        if (const std::string& texture = model.materials[i].textureName; !texture.empty()) {
            out.put(" map_Ka ");
            out.put(texture);
            out.put("\n map_Kd ");
            out.put(texture);
            out.put('\n');
        }
        out.put('\n');
    }
    // The library named is the written file itself, given by file name only.
    out.put("mtllib ");
    out.put(fileNameOf(path));
    out.put("\n# meshes : ");
    out.number(meshCount(model));
    out.put('\n');
    // Face numbers are 1-based and count across the whole file, so base starts at 1 and grows by
    // each mesh's vertex count: if mesh 0 has 4 vertices, its index 2 goes out as 3, and mesh 1's
    // index 0 goes out as 5.
    std::int64_t base = 1;
    for (std::uint32_t k = 0; k < meshCount(model); ++k) {
        const Mesh& mesh = model.meshes[k];
        // The group is named by the zero-padded material index, so meshes that share a material
        // share a group; the object is named by the mesh index.
        out.put("g Group");
        out.zeroPadded(mesh.materialIndex, 5);
        out.put("\nusemtl material");
        out.number(mesh.materialIndex);
        out.put("\no Mesh");
        out.zeroPadded(k, 5);
        out.put("\n# vertices : ");
        out.number(vertexCount(mesh));
        out.put('\n');
        for (const Vertex& v : mesh.vertices) {
            const auto p = mapPoint(axes::obj.points, v);
            out.put("v ");
            out.fixedRow({p[0], p[1], p[2]});
            out.put('\n');
        }
        for (const Normal& n : mesh.normals) {
            const auto q = mapPoint(axes::obj.points, n);
            out.put("vn ");
            out.fixedRow({q[0], q[1], q[2]});
            out.put('\n');
        }
        // Each face corner writes one number for v, vt and vn, so a mesh's nth vt and nth vn must
        // belong to its nth v.
        for (const Vertex& v : mesh.vertices) {
            out.put("vt ");
            out.fixedRow({v.u, mapV(axes::obj, v.v)});
            out.put('\n');
        }
        // Indices past the last whole triangle still count in the index comment but form no face.
        const std::size_t triangles = mesh.indices.size() / 3;
        out.put("# faces : ");
        out.number(static_cast<std::int64_t>(triangles));
        out.put("\n# indices : ");
        out.number(indexCount(mesh));
        out.put('\n');
        for (std::size_t t = 0; t < triangles; ++t) {
            std::int64_t corners[3];
            for (std::size_t c = 0; c < 3; ++c) corners[c] = mesh.indices[cornerAt(axes::obj, 3 * t, c)] + base;
            // A line takes at most 1 + 9 × 21 + 1 = 191 bytes (f, nine separators with up to 20
            // digits each, and a newline), within the 256 requested.
            out.format(256, [&](char* at) {
                *at++ = 'f';
                for (std::int64_t c : corners) {
                    // " c/c/c": the digits formatted once and stored three times.
                    if (c >= 100000000) {
                        for (char separator : {' ', '/', '/'}) {
                            *at = separator;
                            at = formatUnsigned(at + 1, static_cast<std::uint64_t>(c));
                        }
                        continue;
                    }
                    const Digits digits = digitsBelow1e8(static_cast<std::uint32_t>(c));
                    for (char separator : {' ', '/', '/'}) {
                        *at = separator;
                        // All eight bytes are copied, but at moves on only by digits.size, so for
                        // c = 42 the spare bytes are overwritten by the next separator or lie past
                        // the returned end.
                        std::memcpy(at + 1, &digits.text, 8);
                        at += 1 + digits.size;
                    }
                }
                *at++ = '\n';
                return at;
            });
        }
        base += vertexCount(mesh);
    }
    return out.close(error);
}
