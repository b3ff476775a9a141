// Arbitrary bytes into the motion reader and the motion reference reader. A read must
// either give motions that keep the records' promises (a track per bone of the set,
// one key or one per frame, unit quaternions, finite parts of the set named) or fail
// with a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "motion.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkMotions(const MotionSet& set) {
    for (const Motion& motion : set.motions) {
        check(motion.length >= 1);
        check(motion.bonePart == allBoneParts || motion.bonePart < set.parts.size());
        check(motion.tracks.size() == set.motions.front().tracks.size());
        for (const MotionTrack& track : motion.tracks) {
            // Views of keys outside the file would throw.
            const RotationKeys rotations = rotationsOf(motion, track);
            const TranslationKeys translations = translationsOf(motion, track);
            check(rotations.size() == 1 || rotations.size() == motion.length);
            check(translations.size() == 1 || translations.size() == motion.length);
            for (std::size_t i = 0; i < rotations.size(); ++i) {
                const RotationKey q = rotations[i];
                const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
                check(std::fabs(norm - 1) < 1e-3f);
            }
            for (std::size_t i = 0; i < translations.size(); ++i) translations[i];
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const MotionReadResult result = readMotions(bytes);
    if (result.error.empty())
        checkMotions(result.motions);
    else
        check(result.motions.motions.empty());
    for (const std::string& name : readMotionReferences(bytes)) check(!name.empty());
    return 0;
}
