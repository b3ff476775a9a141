// Motions and motion references: generated motion files read back within quantisation
// error for every key encoding, the axes of a hand-written file, the real sample, the
// references of both chunk kinds, the motion file lookup, and broken files.
#include "motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "chunk_writer.h"
#include "motion_builder.h"
#include "motion_files.h"
#include "ogf_builder.h"
#include "samples_dir.h"
#include "temp_dir.h"

namespace {

// readFile returns the file as a string, which is copied into bytes for the readers.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

// Parts and motions are compared in order with their scalar fields exact. Rotation keys are
// compared within 1e-4 and translation keys within translationError, which depends on the key
// encoding. ASSERTs inside return only from this helper.
void expectSameSet(const MotionSet& got, const omf::Set& want, float translationError, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.parts.size(), want.parts.size());
    for (std::size_t p = 0; p < want.parts.size(); ++p) {
        EXPECT_EQ(got.parts[p].name, want.parts[p].name);
        EXPECT_EQ(got.parts[p].bones, want.parts[p].bones);
    }
    ASSERT_EQ(got.motions.size(), want.motions.size());
    for (std::size_t m = 0; m < want.motions.size(); ++m) {
        const Motion& g = got.motions[m];
        const omf::Motion& w = want.motions[m];
        EXPECT_EQ(g.name, w.name);
        EXPECT_EQ(g.length, w.length);
        EXPECT_EQ(g.flags, w.flags);
        EXPECT_EQ(g.bonePart, w.bonePart);
        EXPECT_EQ(g.speed, w.speed);
        EXPECT_EQ(g.power, w.power);
        EXPECT_EQ(g.accrue, w.accrue);
        EXPECT_EQ(g.falloff, w.falloff);
        ASSERT_EQ(g.tracks.size(), w.tracks.size());
        // Tracks come in the order of the file's bone numbers; match them by name.
        for (const omf::Track& wt : w.tracks) {
            // Tracks are matched by bone name, so with duplicate names the first match would be
            // used.
            const auto found = std::find_if(g.tracks.begin(), g.tracks.end(),
                                            [&](const MotionTrack& t) { return t.boneName == wt.boneName; });
            ASSERT_NE(found, g.tracks.end()) << wt.boneName;
            const MotionTrack& gt = *found;
            // Both calls build the key lists from the motion's bytes at the track's offsets.
            const RotationKeys rotations = rotationsOf(g, gt);
            const TranslationKeys translations = translationsOf(g, gt);
            ASSERT_EQ(rotations.size(), wt.rotations.size()) << gt.boneName;
            ASSERT_EQ(translations.size(), wt.translations.size()) << gt.boneName;
            for (std::size_t k = 0; k < wt.rotations.size(); ++k) {
                const RotationKey a = rotations[k], &b = wt.rotations[k];
                EXPECT_NEAR(a.x, b.x, 1e-4) << gt.boneName << " key " << k;
                EXPECT_NEAR(a.y, b.y, 1e-4) << gt.boneName << " key " << k;
                EXPECT_NEAR(a.z, b.z, 1e-4) << gt.boneName << " key " << k;
                EXPECT_NEAR(a.w, b.w, 1e-4) << gt.boneName << " key " << k;
            }
            for (std::size_t k = 0; k < wt.translations.size(); ++k) {
                const Vec3 a = translations[k], &b = wt.translations[k];
                EXPECT_NEAR(a.x, b.x, translationError) << gt.boneName << " key " << k;
                EXPECT_NEAR(a.y, b.y, translationError) << gt.boneName << " key " << k;
                EXPECT_NEAR(a.z, b.z, translationError) << gt.boneName << " key " << k;
            }
        }
    }
}

TEST(MotionRead, GeneratedMotionsReadBackForEachEncoding) {
    const omf::Set set = omf::sampleMotions();
    // The widest keyed range is 1.2 (x and y of "walk"): an 8-bit key is within
    // 1.2 / 254, a 16-bit key within 1.2 / 65534, of the value.
    struct Case {
        const char* name;
        omf::Options options;
        // The bounds follow from the widest range of 1.2. An 8-bit key is within 1.2 / 254, about
        // 0.0047, under 5e-3. A 16-bit key is within 1.2 / 65534, about 1.8e-5, under 2e-5.
        float error;
    } cases[] = {
        {"16-bit translations, parameters version 4", {omf::TranslationBits::sixteen, 4, false}, 2e-5f},
        {"8-bit translations, parameters version 4", {omf::TranslationBits::eight, 4, false}, 5e-3f},
        {"parameters version 3, bones numbered in reverse", {omf::TranslationBits::sixteen, 3, true}, 2e-5f},
        {"parameters version 2", {omf::TranslationBits::eight, 2, false}, 5e-3f},
    };
    for (const Case& c : cases) {
        const MotionReadResult r = readMotions(omf::motionFile(set, c.options));
        ASSERT_EQ(r.error, "") << c.name;
        expectSameSet(r.motions, set, c.error, c.name);
        const auto& marks = r.motions.motions[1].marks;
        // Only parameters version 4 carries marks. Motion 1's single mark "step" must keep its
        // intervals, and older versions must give no marks.
        if (c.options.paramsVersion == 4) {
            ASSERT_EQ(marks.size(), 1u) << c.name;
            EXPECT_EQ(marks[0].name, "step");
            EXPECT_EQ(marks[0].intervals, set.motions[1].marks[0].intervals);
        } else {
            EXPECT_TRUE(marks.empty()) << c.name;
        }
    }
}

// Written byte by byte, not by the builder, so that a sign error the builder and the
// reader shared would show: the file's rotation of 90 degrees about z, (0, 0, s, s), is
// (0, 0, -s, s) with y negated; its translations come back as key * scale + start with
// y negated.
TEST(MotionRead, KeysAreDequantisedIntoTheModelAxes) {
    ChunkWriter out;
    // One part, "all", with the single bone "bone" numbered 0, then the one motion, "turn".
    out.begin(omf::paramsChunk).u16(4).u16(1).cstr("all").u16(1).cstr("bone").u32(0);
    out.u16(1).cstr("turn").u32(0).u16(allBoneParts).u16(0).floats({1, 1, 2, 2}).u32(0).end();
    out.begin(omf::keysChunk).begin(0).u32(1).end();
    out.begin(1).cstr("turn").u32(2).u8(1);  // keyed rotation, keyed 8-bit translation
    // The first rotation key has equal z and w, so after normalising each is s.
    out.u32(0).u16(0).u16(0).u16(23170).u16(23170);
    out.u16(0).u16(0).u16(0).u16(0x8000);                  // -32768 in w: normalised to (0, 0, 0, -1)
    out.u32(0).u8(0xFF).u8(2).u8(0x81).u8(0).u8(0).u8(0);  // keys (-1, 2, -127), (0, 0, 0)
    // The scales (2, 0.5, 1) come first, then the starts (10, 20, 30). Key 0 gives x = -1 * 2 + 10
    // = 8, y = 2 * 0.5 + 20 = 21, negated to -21, and z = -127 * 1 + 30 = -97. Key 1 gives y = 0 *
    // 0.5 + 20, negated to -20.
    out.floats({2, 0.5f, 1}).floats({10, 20, 30}).end().end();

    const MotionReadResult r = readMotions(out.bytes());
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.motions.motions.size(), 1u);
    const Motion& motion = r.motions.motions[0];
    const RotationKeys rotations = rotationsOf(motion, motion.tracks.at(0));
    ASSERT_EQ(rotations.size(), 2u);
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(rotations[0].x, 0, 1e-6);
    EXPECT_NEAR(rotations[0].y, 0, 1e-6);
    EXPECT_NEAR(rotations[0].z, -s, 1e-6);
    EXPECT_NEAR(rotations[0].w, s, 1e-6);
    EXPECT_EQ(rotations[1].w, -1.0f);
    const TranslationKeys translations = translationsOf(motion, motion.tracks.at(0));
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_FLOAT_EQ(translations[0].x, 8);
    EXPECT_FLOAT_EQ(translations[0].y, -21);
    EXPECT_FLOAT_EQ(translations[0].z, -97);
    EXPECT_FLOAT_EQ(translations[1].y, -20);

    // The keys stay where the file put them: a track whose keys would lie past the bytes
    // gives no view.
    MotionTrack past = motion.tracks[0];
    // Only 8 bytes remain after this offset, while two rotation keys of four 16-bit words need 16,
    // so the view must throw instead of reading past the bytes.
    past.rotationsAt = motion.bytes->size() - 8;
    EXPECT_THROW(rotationsOf(motion, past), std::out_of_range);
    // Two remaining bytes cannot hold two 8-bit keys of three bytes each.
    past.translationsAt = motion.bytes->size() - 2;
    EXPECT_THROW(translationsOf(motion, past), std::out_of_range);
}

TEST(MotionRead, RealMotionFile) {
    // The test is skipped when the sample directory is absent. Each rotation key must be a unit
    // quaternion within 1e-5.
    SKIP_WITHOUT_SAMPLES();
    const MotionReadResult r = readMotions(fileBytes(LUMENO_SAMPLES_DIR "/xray/test_fmt.omf"));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.motions.parts.size(), 2u);
    EXPECT_EQ(r.motions.parts[0].bones, std::vector<std::string>{"test_omf_bone_01"});
    ASSERT_EQ(r.motions.motions.size(), 4u);
    const char* names[] = {"test_omf_locrot_1", "test_omf_locrot_2", "test_omf_only_location",
                           "test_omf_only_rotation"};
    for (std::size_t m = 0; m < 4; ++m) {
        const Motion& motion = r.motions.motions[m];
        EXPECT_EQ(motion.name, names[m]);
        EXPECT_GE(motion.length, 2u);
        EXPECT_LE(motion.length, 100u);
        ASSERT_EQ(motion.tracks.size(), 2u);
        for (const MotionTrack& track : motion.tracks) {
            const RotationKeys rotations = rotationsOf(motion, track);
            for (std::size_t k = 0; k < rotations.size(); ++k) {
                const RotationKey q = rotations[k];
                EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5) << motion.name;
            }
        }
    }
    // The file keys the translations with 8 bits, 16 bits, and not at all.
    const auto translationKeys = [&](std::size_t m) {
        // Counts the translation keys of track 0 of motion m. Motion 2 has one per frame and
        // motion 3 has a single key.
        return translationsOf(r.motions.motions[m], r.motions.motions[m].tracks[0]).size();
    };
    EXPECT_EQ(translationKeys(2), r.motions.motions[2].length);
    EXPECT_EQ(translationKeys(3), 1u);
    EXPECT_EQ(r.motions.motions[2].flags, motionflag::fx);
    EXPECT_EQ(r.motions.motions[3].bonePart, allBoneParts);
}

// A model with its motions inside and references of either kind.
TEST(MotionRead, MotionsAndReferencesInsideAModel) {
    const omf::Set set = omf::sampleMotions();
    const std::vector<std::string> references = {"actors\\stalker\\idle", "actors\\stalker\\walk"};
    const OgfVisual visual{"act\\skin", "models\\model", {OgfVertex{{0, 0, 0}, {0, 1, 0}, {0, 0}}}, {}};
    // The references are written in both chunk kinds and must come back in the same order. The
    // motions in the same model must read back as from a motion file.
    for (bool newer : {false, true}) {
        ChunkWriter model;
        model.append(ogfHierarchy(std::span(&visual, 1), "test.object"));
        omf::writeMotionChunks(model, set);
        omf::writeMotionReferences(model, references, newer);
        SCOPED_TRACE(newer ? "newer references" : "older references");
        EXPECT_EQ(readMotionReferences(model.bytes()), references);
        const MotionReadResult r = readMotions(model.bytes());
        ASSERT_EQ(r.error, "");
        expectSameSet(r.motions, set, 2e-5f, "inside a model");
    }
    // A model without motions has none, and that is no error.
    const auto plain = ogfHierarchy(std::span(&visual, 1), "test.object");
    EXPECT_EQ(readMotions(plain).error, "");
    EXPECT_TRUE(readMotions(plain).motions.motions.empty());
    EXPECT_TRUE(readMotionReferences(plain).empty());
}

TEST(MotionRead, RealModelReferences) {
    SKIP_WITHOUT_SAMPLES();
    const auto model = fileBytes(LUMENO_SAMPLES_DIR "/xray/test_fmt_ogf_pm_act.ogf");
    EXPECT_EQ(
        readMotionReferences(model),
        (std::vector<std::string>{"test_fmt_ogf\\motions_1", "test_fmt_ogf\\motions_2", "test_fmt_ogf\\motions_3"}));
    EXPECT_EQ(readMotions(model).error, "");
}

TEST(MotionFiles, Lookup) {
    TempDir dir;
    // Creates an empty file at the relative path, making its directories, and returns the full
    // path.
    const auto touch = [&](const std::string& relative) {
        const std::filesystem::path path = dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "omf";
        return path.string();
    };
    // The stored names differ from the reference in case, including the ".OMF" extension.
    const std::string inTree = touch("game/gamedata/Meshes/Dynamics/Weapons/wpn_ak74/wpn_ak74_hud_animation.OMF");
    const std::string nested =
        touch("game/gamedata/meshes/x/meshes/dynamics/weapons/wpn_ak74/wpn_ak74_hud_animation.omf");
    const std::string viaTextures = touch("cfg/gamedata/meshes/actors/walk.omf");
    const std::string viaBase = touch("loose/meshes/actors/run.omf");
    const std::string root = dir.path().string();
    const std::string reference = "dynamics\\weapons\\wpn_ak74\\wpn_ak74_hud_animation";
    struct Case {
        const char* name;
        std::string model, reference;
        std::vector<std::string> basePaths;
        std::optional<std::string> want;
    } cases[] = {
        {"meshes ancestor in another case, '\\' separators",
         root + "/game/gamedata/Meshes/dynamics/weapons/wpn_ak74/wpn_hud.ogf",
         reference,
         {},
         inTree},
        {"the nearest meshes ancestor wins",
         root + "/game/gamedata/meshes/x/meshes/weapons/wpn.ogf",
         reference,
         {},
         nested},
        {"a model path with '\\' separators", root + "/game\\gamedata\\MESHES\\w\\wpn.ogf", reference, {}, inTree},
        {"base path ending in textures: meshes beside it",
         root + "/elsewhere/m.ogf",
         "actors\\walk",
         {root + "/nothing/", root + "/cfg/gamedata/textures\\"},
         viaTextures},
        {"meshes inside a base path", root + "/elsewhere/m.ogf", "actors/run", {root + "/loose/"}, viaBase},
        {"an empty base path ends the list",
         root + "/elsewhere/m.ogf",
         "actors/run",
         {root + "/x/", "", root + "/loose/"},
         std::nullopt},
        {"missing file", root + "/game/gamedata/meshes/m.ogf", "actors\\missing", {root + "/loose/"}, std::nullopt},
        {"no meshes ancestor and no base paths", root + "/elsewhere/m.ogf", reference, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = findMotionFile(c.model, c.reference, c.basePaths);
        ASSERT_EQ(found.has_value(), c.want.has_value()) << c.name;
        if (found) {
            EXPECT_TRUE(std::filesystem::equivalent(*found, *c.want)) << c.name << ": " << *found;
        }
    }
}

// Each damage gives an error, never a crash or a set that breaks the record's promises.
TEST(MotionRead, BrokenFilesGiveAnError) {
    const std::vector<std::uint8_t> good = omf::motionFile(omf::sampleMotions());
    ASSERT_EQ(readMotions(good).error, "");
    // Every cut: an error, or (cut between chunks) a file without motions.
    for (std::size_t size = 0; size < good.size(); ++size) {
        // Every prefix of the file must give an error, or no motions when the cut falls between
        // chunks.
        const MotionReadResult r = readMotions(std::span(good).first(size));
        EXPECT_TRUE(!r.error.empty() || r.motions.motions.empty()) << "cut at " << size;
    }

    // Offsets of the fields to damage, in the layout the builder writes: the parameters
    // chunk (version, part count, "torso", bone count, "root", its number), then the keys
    // chunk (the count chunk, then motion 1: "walk", its length).
    const std::size_t version = 8, firstBoneNumber = version + 2 + 2 + 6 + 2 + 5;
    std::uint32_t paramsSize;
    std::memcpy(&paramsSize, good.data() + 4, 4);
    const std::size_t keys = 8 + std::size_t{paramsSize};
    // The motion count comes after the keys chunk head and the count chunk head, 16 bytes past the
    // keys chunk. The first length follows the 4-byte count, motion 1's 8-byte head and "walk"
    // with its zero byte, so it is 17 bytes past the count.
    const std::size_t motionCount = keys + 8 + 8, firstLength = motionCount + 4 + 8 + 5;
    struct Mutation {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        const char* error;
    };
    // Each mutation writes four bytes at its offset, covering the field and what follows it. On a
    // little-endian host, 0x00010009 puts 9 in the version and 1 in the part count.
    const Mutation mutations[] = {
        {"parameters version", version, 0x00010009, "version 9"},
        {"bone number out of range", firstBoneNumber, 7, "has number 7"},
        {"bone number given twice", firstBoneNumber, 1, "given twice"},
        {"motion count past the chunk", motionCount, 0x10000000, "more than the chunk"},
        {"motion length past the chunk", firstLength, 0x40000000, "rotation key"},
        {"motion of no frames", firstLength, 0, "no frames"},
        {"keys chunk compressed", keys, 0x8000000E, "compressed"},
        {"keys without parameters", 0, 0x77, "without motion parameters"},
    };
    for (const Mutation& m : mutations) {
        std::vector<std::uint8_t> bad = good;
        ASSERT_LE(m.offset + 4, bad.size()) << m.name;
        std::memcpy(bad.data() + m.offset, &m.value, 4);
        const MotionReadResult r = readMotions(bad);
        EXPECT_NE(r.error.find(m.error), std::string::npos) << m.name << ": " << r.error;
        // A damaged file must also leave the set empty, so no partly read motion is handed on.
        EXPECT_TRUE(r.motions.motions.empty()) << m.name;
    }
}

}  // namespace
