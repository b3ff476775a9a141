// Where a model's motion references lead: the motion file (.omf) on disk.
//
// Built as its own library (motion_files) over the texture lookup's file probe, so that
// the model library itself stays free of file-system searches.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The motion file of `reference` (a path without extension relative to the game's
// meshes folder, '\' or '/' separated, as readMotionReferences gives it) for the model
// at `modelPath`. The meshes folders tried, in order:
// 1. the nearest ancestor folder of the model named "meshes", in any letter case;
// 2. for each base path of the configuration (as the texture lookup walks them: the
//    first always, then up to the first empty one): when the base path ends in a
//    folder named "textures", the folder "meshes" beside it; then the folder "meshes"
//    inside the base path.
// In each, reference + ".omf" is probed as the texture lookup probes a file: as
// written, then ignoring letter case component by component. The result is the path
// that exists on disk; none when no candidate does.
std::optional<std::string> findMotionFile(const std::string& modelPath, const std::string& reference,
                                          const std::vector<std::string>& basePaths);
