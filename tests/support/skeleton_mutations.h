// Broken skeleton data: mutations of the generated skinned model (skinnedOgfModel)
// that the reader loads, keeping the geometry, and that checkSkeleton then rejects.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "ogf_builder.h"

// One broken variant of the skinned model: a label, an edit to the model, and text that
// checkSkeleton's message must contain.
struct SkeletonMutation {
    const char* name;
    // Edits the model in place.
    std::function<void(OgfSkeletonModel&)> apply;
    const char* reason;  // part of what checkSkeleton says
};

// Built once, on the first call, as a function-local static, and shared by every caller.
inline const std::vector<SkeletonMutation>& skeletonMutations() {
    static const std::vector<SkeletonMutation> mutations = {
        {"unknown parent", [](OgfSkeletonModel& m) { m.bones[2].parent = "nobody"; }, "names the parent 'nobody'"},
        {"cycle", [](OgfSkeletonModel& m) { m.bones[0].parent = "head"; }, "cycle"},
        {"bone index out of range", [](OgfSkeletonModel& m) { m.visuals[1].vertices[3].bones[1] = 9; },
         "mesh 1, vertex 3 names bone 9, but there are 4 bones"},
        {"one-link index beyond 16 bits", [](OgfSkeletonModel& m) { m.visuals[0].vertices[0].bones[0] = 70000; },
         "beyond 65535"},
        {"weight not finite",
         [](OgfSkeletonModel& m) { m.visuals[2].vertices[1].weights[0] = std::numeric_limits<float>::quiet_NaN(); },
         "mesh 2, vertex 1 has a weight that is not a finite number"},
        {"bind position not finite",
         [](OgfSkeletonModel& m) { m.bones[1].position[0] = std::numeric_limits<float>::infinity(); },
         "bone 'spine' has a bind pose that is not a finite number"},
        {"bind rotation not finite",
         [](OgfSkeletonModel& m) { m.bones[3].rotation[2] = std::numeric_limits<float>::quiet_NaN(); },
         "bone 'arm' has a bind pose that is not a finite number"},
        {"bind positions adding up beyond float range",
         [](OgfSkeletonModel& m) {
             // Each 3e38 stays under the float maximum of about 3.4e38, so only their sum, 6e38,
             // leaves float range. The expected reason names 'head', not 'spine' (which an earlier
             // case shows is bone 1).
             m.bones[1].position[2] = 3e38f;
             m.bones[2].position[2] = 3e38f;
         },
         "bone 'head' has a bind pose that is not a finite number"},
        {"bone names cut short", [](OgfSkeletonModel& m) { m.cutBoneNames = 30; }, "chunk 13"},
        {"bone count with no bones behind it", [](OgfSkeletonModel& m) { m.cutBoneNames = 62 * 4; }, "bone count"},
        {"IK data cut short", [](OgfSkeletonModel& m) { m.cutIkData = 20; }, "chunk 16"},
        {"IK data missing", [](OgfSkeletonModel& m) { m.cutIkData = 1 << 20; }, "IK data"},
        {"unknown IK data version", [](OgfSkeletonModel& m) { m.ikVersion = 7; }, "IK data version 7"},
    };
    return mutations;
}
