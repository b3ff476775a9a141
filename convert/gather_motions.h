// The motions that go with a skeleton model: those inside the model file, those of the
// motion files its references name, and those of files named on the command line.
// Each source is read, checked against the skeleton by bone name, and either taken
// whole or left out with one note that names it and says why; the conversion goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "find_texture.h"
#include "motion.h"

struct GatheredMotions {
    // Bone parts of every source taken, each motion's bonePart renumbered to match.
    MotionSet motions;
    // One line per source left out.
    std::vector<std::string> notes;
};

// The motions for `model`, loaded from `modelPath` whose bytes are `modelBytes` (the
// motions inside it keep them for their keys), in this order: inside the model,
// through its references (findMotionFile with `basePaths`), then `motionFiles`. Only
// an OGF model holds motions or references; a model without bones takes none, and each
// of `motionFiles` gets a note. A source is taken when every bone it keys is a bone of
// the model; a file found twice is read once, and a motion whose name came before is
// left out silently, so that each name is written once.
GatheredMotions gatherMotions(const std::string& modelPath, std::shared_ptr<const FileBytes> modelBytes,
                              const Model& model, std::span<const std::string> motionFiles,
                              const BasePaths& basePaths);

// The motion files that the references of the model at `modelPath`, whose bytes are
// `modelBytes`, lead to, as gatherMotions finds them (nothing for a model without
// bones, or not an OGF model).
std::vector<std::string> referencedMotionFiles(const std::string& modelPath, std::span<const std::uint8_t> modelBytes,
                                               const Model& model, const BasePaths& basePaths);
