// Writes every valid test fixture into the directory named on the command line, as
// seeds for the fuzzers.
#include <cstdio>
#include <filesystem>
#include <string>

#include "motion_builder.h"
#include "ogf_builder.h"
#include "ogf_fixtures.h"
#include "reader_fixtures.h"

// Takes exactly one argument, the directory for the seeds.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus directory\n");
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    // Creates the directory and any missing parents, and does nothing if they already exist.
    std::filesystem::create_directories(dir);
    const auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Each seed is named with the prefix "fixture_", so the seed "3ds" goes to
        // dir/fixture_3ds.
        ChunkWriter().append(bytes).save((dir / ("fixture_" + name)).string());
    };
    // The named OGF fixtures, each turned into its file bytes.
    for (const auto& [name, fixture] : ogf::validFixtures()) save(name, fixture.bytes());
    // Skeleton models: bone names, IK data and vertices of one to four links.
    save("skinned_ogf", ogfSkeleton(skinnedOgfModel()));
    save("rigid_ogf", ogfSkeleton(rigidOgfModel()));
    save("editor_object", fixtures::editorObjectFixture());
    save("m2033", fixtures::m2033Fixture());
    save("orion", fixtures::orionFixture());
    save("ds2md", fixtures::ds2mdFixture());
    save("dds", fixtures::ddsFixture());
    save("3ds", fixtures::threeDsFixture());
    // A motion file of the sample motions with eight-bit translations.
    save("omf", omf::motionFile(omf::sampleMotions(), {.translationBits = omf::TranslationBits::eight}));
    ChunkWriter animated;
    // One vertex at the origin with an up normal is enough to form a visual for the hierarchy.
    const OgfVisual visual{"act\\skin", "models\\model", {OgfVertex{{0, 0, 0}, {0, 1, 0}, {0, 0}}}, {0, 0, 0}};
    // The hierarchy, the motion chunks and two motion references share one byte stream, so a
    // single seed reaches the model, motion and reference readers.
    animated.append(ogfHierarchy(std::span(&visual, 1), "animated.object"));
    omf::writeMotionChunks(animated, omf::sampleMotions());
    const std::string references[] = {"actors\\idle", "actors\\walk"};
    omf::writeMotionReferences(animated, references, true);
    save("ogf_motions", animated.bytes());
    return 0;
}
