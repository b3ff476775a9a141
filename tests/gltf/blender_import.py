# Imports each model file into an empty Blender scene of its own and prints what
# arrived, one JSON object per file on a line that starts with "IMPORTED ":
#   {"file", "meshes": [{"name", "vertices", "faces"}...], "images": [{"name", "width", "height"}...],
#    "armatures": [{"name", "bones": [{"name", "parent", "head"}...]}...],
#    "actions": [{"name", "frames": [first, last]}...]}
# A mesh with vertex groups also lists "weights": per vertex {"at": [x, y, z], "groups":
# {group name: weight}}. Heads and vertex positions are in world space (Blender's axes).
# Run as: blender -b --factory-startup --python blender_import.py -- FILE...
import json
import os
import sys

import bpy
import numpy

# Debian's Blender 3.4 glTF importer still names numpy.bool, which numpy 1.24 removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool


def mesh_of(o):
    mesh = {"name": o.name, "vertices": len(o.data.vertices), "faces": len(o.data.polygons)}
    if o.vertex_groups:
        names = {g.index: g.name for g in o.vertex_groups}
        mesh["weights"] = [
            {"at": list(o.matrix_world @ v.co), "groups": {names[g.group]: g.weight for g in v.groups}}
            for v in o.data.vertices
        ]
    return mesh


def import_file(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    extension = os.path.splitext(path)[1].lower()
    importers = {
        ".glb": lambda: bpy.ops.import_scene.gltf(filepath=path),
        ".obj": lambda: bpy.ops.wm.obj_import(filepath=path),
        ".dae": lambda: bpy.ops.wm.collada_import(filepath=path),
        ".stl": lambda: bpy.ops.import_mesh.stl(filepath=path),
    }
    if "FINISHED" not in importers[extension]():
        print("IMPORT FAILED", path)
        sys.exit(1)
    meshes = [mesh_of(o) for o in bpy.context.scene.objects if o.type == "MESH"]
    armatures = [
        {
            "name": o.name,
            "bones": [
                {
                    "name": b.name,
                    "parent": b.parent.name if b.parent else "",
                    "head": list(o.matrix_world @ b.head_local),
                }
                for b in o.data.bones
            ],
        }
        for o in bpy.context.scene.objects
        if o.type == "ARMATURE"
    ]
    images = [
        {"name": i.name, "width": i.size[0], "height": i.size[1]}
        for i in bpy.data.images
        if i.type == "IMAGE"
    ]
    actions = [
        {"name": a.name, "frames": [round(a.frame_range[0], 3), round(a.frame_range[1], 3)]}
        for a in bpy.data.actions
    ]
    result = {
        "file": path,
        "meshes": sorted(meshes, key=lambda m: m["name"]),
        "images": images,
        "armatures": armatures,
        "actions": sorted(actions, key=lambda a: a["name"]),
    }
    print("IMPORTED " + json.dumps(result))


for path in sys.argv[sys.argv.index("--") + 1 :]:
    import_file(path)
