// gatherMotions: read each source, match it by bone name, merge what is taken.
#include "gather_motions.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <set>
#include <string_view>
#include <unordered_set>
#include <system_error>

#include "motion_files.h"

namespace {

namespace fs = std::filesystem;

// Bone names quoted in a note: the first few, then how many more.
constexpr std::size_t bonesNamed = 3;

bool isOgf(const Model& model) { return model.type == modeltype::ogf4 || model.type == modeltype::ogf3; }

// Empty when every bone that `set` keys is a bone of the skeleton; otherwise why not.
std::string mismatch(const MotionSet& set, const Skeleton& skeleton) {
    std::unordered_set<std::string_view> bones, keyed;
    for (const Bone& bone : skeleton.bones) bones.insert(bone.name);
    std::set<std::string_view> missing;
    for (const Motion& motion : set.motions)
        for (const MotionTrack& track : motion.tracks) {
            if (!keyed.insert(track.boneName).second) continue;
            if (!bones.contains(track.boneName)) missing.insert(track.boneName);
        }
    if (missing.empty()) return {};
    std::string why = missing.size() == keyed.size() ? "none of its bones is a bone of the model ("
                                                     : "bones that the model does not have (";
    std::size_t named = 0;
    for (const std::string_view name : missing) {
        if (named == bonesNamed) {
            why += ", and " + std::to_string(missing.size() - named) + " more";
            break;
        }
        why += named++ > 0 ? ", '" : "'";
        why += name;
        why += "'";
    }
    return why + ")";
}

class Gatherer {
public:
    Gatherer(const Model& model, GatheredMotions& out) : model_(model), out_(out) {}

    // Takes the motions of `bytes` (`what` names them in a note), or notes why not.
    // `optional`: bytes without motions are no fault (a model that has none).
    void take(std::shared_ptr<const FileBytes> bytes, const std::string& what, bool optional = false) {
        MotionReadResult read = readMotions(std::move(bytes));
        if (!read.error.empty()) return note(what, read.error);
        if (read.motions.motions.empty()) {
            if (!optional) note(what, "it holds no motions");
            return;
        }
        if (std::string why = mismatch(read.motions, model_.skeleton); !why.empty()) return note(what, why);
        merge(std::move(read.motions));
    }

    // Takes the motions of the file at `path`, once per file.
    void takeFile(const std::string& path, const std::string& what) {
        std::error_code error;
        fs::path key = fs::weakly_canonical(path, error);
        if (error) key = path;
        if (!filesRead_.insert(key.string()).second) return;
        auto bytes = std::make_shared<FileBytes>();
        std::string why;
        if (!readFileBytes(path, *bytes, why)) return note(what, why);
        take(std::move(bytes), what);
    }

    void note(const std::string& what, const std::string& why) { out_.notes.push_back(what + " left out: " + why); }

private:
    void merge(MotionSet set) {
        const std::size_t partBase = out_.motions.parts.size();
        for (BonePart& part : set.parts) out_.motions.parts.push_back(std::move(part));
        for (Motion& motion : set.motions) {
            if (!names_.insert(motion.name).second) continue;
            if (motion.bonePart != allBoneParts) motion.bonePart = static_cast<std::uint16_t>(motion.bonePart + partBase);
            out_.motions.motions.push_back(std::move(motion));
        }
    }

    const Model& model_;
    GatheredMotions& out_;
    std::set<std::string> filesRead_, names_;
};

}  // namespace

namespace {

// Each reference of the model (`bytes`) with the file it leads to, when there is one.
std::vector<std::pair<std::string, std::optional<std::string>>> resolveReferences(
    const std::string& modelPath, std::span<const std::uint8_t> bytes, const BasePaths& basePaths) {
    // The meshes folder is looked for among the ancestors of the model's path, so a
    // path relative to the working folder must start from the root.
    std::error_code error;
    const fs::path absolute = fs::absolute(modelPath, error);
    const std::string absoluteModelPath = error ? modelPath : absolute.string();
    std::vector<std::pair<std::string, std::optional<std::string>>> resolved;
    for (std::string& reference : readMotionReferences(bytes)) {
        auto path = findMotionFile(absoluteModelPath, reference, basePaths);
        resolved.emplace_back(std::move(reference), std::move(path));
    }
    return resolved;
}

bool holdsMotions(const Model& model) { return isOgf(model) && !model.skeleton.bones.empty(); }

}  // namespace

GatheredMotions gatherMotions(const std::string& modelPath, std::shared_ptr<const FileBytes> modelBytes,
                              const Model& model, std::span<const std::string> motionFiles,
                              const BasePaths& basePaths) {
    GatheredMotions out;
    Gatherer gatherer(model, out);
    if (model.skeleton.bones.empty()) {
        for (const std::string& file : motionFiles)
            gatherer.note("motion file '" + file + "'", "the model has no skeleton");
        return out;
    }
    if (holdsMotions(model) && modelBytes) {
        const auto references = resolveReferences(modelPath, *modelBytes, basePaths);
        gatherer.take(std::move(modelBytes), "the motions inside '" + modelPath + "'", true);
        for (const auto& [reference, path] : references) {
            if (path)
                gatherer.takeFile(*path, "motion file '" + *path + "'");
            else
                gatherer.note("motion reference '" + reference + "'",
                              "no motion file under the model's meshes folder or the base paths");
        }
    }
    for (const std::string& file : motionFiles) gatherer.takeFile(file, "motion file '" + file + "'");
    return out;
}

std::vector<std::string> referencedMotionFiles(const std::string& modelPath, std::span<const std::uint8_t> modelBytes,
                                               const Model& model, const BasePaths& basePaths) {
    std::vector<std::string> files;
    if (!holdsMotions(model)) return files;
    for (auto& [reference, path] : resolveReferences(modelPath, modelBytes, basePaths))
        if (path) files.push_back(std::move(*path));
    return files;
}
