// morvane's folder mode as a process, over a generated tree: mirrored outputs equal
// to the one-file command's, failures named, incremental runs, refused folders,
// interruption, the progress line and the textures folder of the glTF output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "call_writer.h"
#include "gltf_tools.h"
#include "image_fixtures.h"
#include "ogf_builder.h"
#include "ogf_fixtures.h"
#include "reader_fixtures.h"
#include "writer_test_support.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

// Runs the converter with the given working directory, so relative arguments such as "src" and
// "out" resolve inside the scratch folder.
ProcessResult morvaneIn(const fs::path& cwd, const std::vector<std::string>& args) {
    return runProcess(MORVANE_PATH, args, cwd.string());
}

// The models of the tree, by path under src/, and what else lies there.
const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& treeModels() {
    // Built once per process and shared by every test. The six models count toward "converted 7":
    // six models plus one of the two "twice" sources.
    static const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> models = {
        {"one.ogf", ogf::oneMeshV4().bytes()},
        {"a/b/children.ogf", ogf::childrenV3().bytes()},
        {"a/editor.object", fixtures::editorObjectFixture()},
        {"sp ace/crâte é.msh", fixtures::orionFixture()},
        {"a/b/c/mesh", fixtures::ds2mdFixture()},  // no extension: found by its content
        {"m2033.model", fixtures::m2033Fixture()},
    };
    return models;
}

// src/ with the models, a broken OGF, a DDS image, a text file, a link to a folder, and
// two sources that give the same output.
void saveTree(const fs::path& dir) {
    for (const auto& [path, bytes] : treeModels()) saveFile(dir / "src" / path, bytes);
    // A few bytes that the converter must reject. Its failure message has to name
    // "src/a/broken.ogf", and no output may be written for it.
    saveFile(dir / "src/a/broken.ogf", {1, 0, 0, 0, 44, 0, 0, 0, 9});
    saveFile(dir / "src/a/b/picture.dds", ddsPicture());
    const std::string text = "not a model\n";
    saveFile(dir / "src/readme.txt", {text.begin(), text.end()});
    // The link target "a" is relative to the link's own folder, so src/link points at src/a.
    // Folder mode must report it and not mirror it.
    fs::create_directory_symlink("a", dir / "src/link");
    // This file and twice.object both map to out/twice.<ext>. The test expects twice.ogf to fail
    // and twice.object to be converted.
    saveFile(dir / "src/twice.ogf", ogf::oneMeshV4().bytes());
    saveFile(dir / "src/twice.object", fixtures::editorObjectFixture());
}

// replace_extension appends when there is none, so "a/b/c/mesh" becomes "a/b/c/mesh.obj" and "sp
// ace/crâte é.msh" becomes "sp ace/crâte é.obj".
std::string withExtension(std::string path, const std::string& extension) {
    return fs::path(path).replace_extension(extension).string();
}

// Maps each regular file to its modification time. Comparing two snapshots shows that a run
// rewrote nothing. The directory iterator throws if the folder does not exist.
std::map<fs::path, fs::file_time_type> outputTimes(const fs::path& out) {
    std::map<fs::path, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) times[entry.path()] = entry.last_write_time();
    return times;
}

// Any name that begins with a dot counts as a leftover temporary file, at any depth.
std::vector<fs::path> temporaryFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path());
    return found;
}

TEST(MorvaneFolder, MirrorsTheTreeAsTheOneFileCommandWouldAndNamesFailures) {
    const fs::path dir = scratchDir();
    saveTree(dir);
    // Format 0 prints to stdout when given one file, yet in folder mode it writes .txt files.
    for (const unsigned format : {0u, 1u, 3u, 9u}) {
        SCOPED_TRACE(format);
        const std::string extension = format == 0 ? ".txt" : format == 1 ? ".obj" : format == 3 ? ".smd" : ".ogf";
        const std::string out = "out" + std::to_string(format);
        const ProcessResult r = morvaneIn(dir, {std::to_string(format), "src", "-j", "2", out});
        // Exit code 1 comes from the two failures. The run still converts everything else. The
        // counts work out as 7 converted (six models plus twice.object), 2 failed (broken.ogf and
        // twice.ogf) and 3 skipped (picture.dds, readme.txt and the link).
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("MORVANE: src/a/broken.ogf: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("MORVANE: src/twice.ogf: gives the same output '" + out + "/twice" + extension +
                             "' as 'src/twice.object'"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("not following the link to a folder 'src/link'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("converted 7, kept 0, failed 2, skipped 3,"), std::string::npos) << r.err;
        // stderr is a pipe here, and a carriage return appears only in the terminal progress line.
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line without a terminal";
        EXPECT_FALSE(fs::exists(dir / out / "link"));
        EXPECT_FALSE(fs::exists(dir / out / withExtension("a/b/picture.dds", extension)));
        EXPECT_FALSE(fs::exists(dir / out / withExtension("a/broken.ogf", extension)));
        for (const auto& [path, bytes] : treeModels()) {
            // The same file name alone: some formats write their own name inside.
            const std::string source = "src/" + path, alone = "alone/" + withExtension(path, extension);
            std::string expected;
            if (format == 0) {
                // With no destination, format 0 writes to stdout, so its output is the reference
                // text.
                expected = morvaneIn(dir, {"0", source}).out;
            } else {
                fs::create_directories((dir / alone).parent_path());
                // ASSERT ends the whole test on the first one-file failure, because comparing
                // against a missing file would mean nothing.
                ASSERT_EQ(morvaneIn(dir, {std::to_string(format), source, alone}).exitCode, 0) << path;
                expected = readText((dir / alone).string());
            }
            EXPECT_EQ(readText((dir / out / withExtension(path, extension)).string()), expected) << path;
        }
        // Checked after -j 2, so parallel workers must also leave no dot-prefixed files behind.
        EXPECT_TRUE(temporaryFiles(dir / out).empty());
    }
}

TEST(MorvaneFolder, ASecondRunKeepsWhatIsUpToDate) {
    const fs::path dir = scratchDir();
    saveTree(dir);
    // The first run exits 1 because broken.ogf and twice.ogf still fail. The 7 other outputs exist
    // afterwards.
    ASSERT_EQ(morvaneIn(dir, {"1", "src", "out"}).exitCode, 1);
    const auto first = outputTimes(dir / "out");
    ProcessResult r = morvaneIn(dir, {"1", "src", "out"});
    EXPECT_NE(r.err.find("converted 0, kept 7, failed 2,"), std::string::npos) << r.err;
    // Identical timestamps prove that "kept" outputs were not rewritten.
    EXPECT_EQ(outputTimes(dir / "out"), first);

    // A source changed since: only its output is written again.
    fs::last_write_time(dir / "src/one.ogf", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    r = morvaneIn(dir, {"1", "src", "out"});
    EXPECT_NE(r.err.find("converted 1, kept 6,"), std::string::npos) << r.err;
    // --force rewrites all 7 outputs regardless of timestamps.
    r = morvaneIn(dir, {"1", "--force", "src", "out"});
    EXPECT_NE(r.err.find("converted 7, kept 0,"), std::string::npos) << r.err;
}

// An empty mustNotExist skips the existence check. In those cases the destination is src itself,
// which exists already.
TEST(MorvaneFolder, RefusesOverlappingFoldersCreatingNothing) {
    const fs::path dir = scratchDir();
    saveTree(dir);
    const struct {
        std::vector<std::string> args;
        fs::path mustNotExist;
    } cases[] = {
        {{"1", "src", "src/out"}, "src/out"},
        {{"1", "src", "src"}, ""},
        {{"1", "src/a", "src"}, ""},  // the source inside the destination
        {{"1", "src", "./src/../src/x/y"}, "src/x"},
        {{"10", "src", "out", "--textures", "src/tex"}, "out"},
    };
    for (const auto& c : cases) {
        // A refused run must leave every file under src untouched. These paths and times are
        // compared after the run.
        const auto before = outputTimes(dir / "src");
        const ProcessResult r = morvaneIn(dir, c.args);
        // args[2] labels the case. In the textures case it is "out", the destination.
        EXPECT_EQ(r.exitCode, 1) << c.args[2];
        EXPECT_NE(r.err.find("overlap; nothing written"), std::string::npos) << r.err;
        // For "./src/../src/x/y" the check is src/x, so not even the first missing folder of the
        // destination may be created.
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fs::exists(dir / c.mustNotExist)) << c.args[2];
        }
        EXPECT_EQ(outputTimes(dir / "src"), before);
    }
}

// --help anywhere lists the folder options; a wrong option or format refuses the run.
TEST(MorvaneFolder, OptionsAreCheckedBeforeAnythingIsWritten) {
    const fs::path dir = scratchDir();
    saveTree(dir);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;  // contained
    } cases[] = {
        {{"1", "src", "out", "--help"}, 0, "  --textures DIR", ""},
        {{"1", "src", "-x", "out"}, 1, "", "morvane: unknown option '-x'\n"},
        {{"1", "-j", "0", "src", "out"}, 1, "", "-j takes a number from 1 to 1024, not '0'"},
        {{"1", "--textures", "pngs", "src", "out"}, 1, "", "--textures is for format 10 only"},
        {{"11", "src", "out"}, 1, "", "invalid format"},
        {{"1", "src", "out", "more"}, 1, "", "takes a source folder and a destination folder"},
    };
    // The --help case exits 0 but must still create no "out" folder.
    for (const auto& c : cases) {
        const ProcessResult r = morvaneIn(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1];
        // find("") returns 0, so an empty expected text matches any output.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.args[1];
    }
}

// A tree of large models, which takes seconds to convert to ASE one at a time.
void saveLargeTree(const fs::path& src, int count) {
    OgfVisual visual{"tex\\big", "default", {}, {}};
    // 60000 vertices form a grid 250 wide by 240 rows (60000 / 250), so z runs from 0 to 239.
    for (int i = 0; i < 60000; ++i) {
        const float x = static_cast<float>(i % 250), z = static_cast<float>(i / 250);
        visual.vertices.push_back(OgfVertex{{x, 0, z}, {0, 1, 0}, {x / 250, z / 240}});
    }
    // i is promoted to int for the comparison. It stops at 59997, whose i + 2 fits in 16 bits,
    // which gives 20000 triangles.
    for (std::uint16_t i = 0; i + 2 < 60000; i += 3)
        visual.indices.insert(visual.indices.end(), {i, std::uint16_t(i + 1), std::uint16_t(i + 2)});
    const std::vector<std::uint8_t> bytes = ogfHierarchy(std::span(&visual, 1), "big");
    // Spreads the models over d0 to d3, 10 per folder when count is 40.
    for (int i = 0; i < count; ++i)
        saveFile(src / ("d" + std::to_string(i % 4)) / ("m" + std::to_string(i) + ".ogf"), bytes);
}

TEST(MorvaneFolder, StopsOnSignalsLeavingNoTemporaryFile) {
    const fs::path dir = scratchDir();
    saveLargeTree(dir / "src", 40);
    // Exit status 128 plus the signal number: SIGINT 2 gives 130, SIGTERM 15 gives 143.
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        const fs::path out = dir / ("out" + std::to_string(signal)), err = dir / "stderr";
        // The child sends stderr to a file and runs one job at a time, converting to format 2,
        // which writes .ase files. Status 127 is left only if execl fails.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::freopen(err.c_str(), "w", stderr);
            ::execl(MORVANE_PATH, MORVANE_PATH, "2", "-j", "1", (dir / "src").c_str(), out.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        // Until the first output is in place, then while the next ones are written.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 5 ms until an .ase file appears or 60 seconds pass. The signal then arrives
        // while later models are still being written.
        while (std::chrono::steady_clock::now() < deadline &&
               (!fs::exists(out) || std::none_of(fs::recursive_directory_iterator(out), {},
                                                 [](const auto& e) { return e.path().extension() == ".ase"; })))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, signal);
        int wait = 0;
        ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
        // The converter must catch the signal and exit normally with that status, not die by it.
        ASSERT_TRUE(WIFEXITED(wait));
        EXPECT_EQ(WEXITSTATUS(wait), status);
        const std::string report = readText(err.string());
        EXPECT_NE(report.find("interrupted\nconverted "), std::string::npos) << report;
        // A report of 40 conversions would mean the run finished before the signal arrived, and
        // the interruption would go untested.
        EXPECT_EQ(report.find("converted 40,"), std::string::npos) << "the run was not cut short";
        EXPECT_TRUE(temporaryFiles(out).empty());
    }
}

TEST(MorvaneFolder, ProgressLineOnlyOnATerminal) {
    const fs::path dir = scratchDir();
    saveTree(dir);
    // `script` runs the converter on a pseudo-terminal and copies what it printed.
    const ProcessResult onTerminal =
        runProcess("script", {"-qec", std::string(MORVANE_PATH) + " 1 src out2", "/dev/null"}, dir.string());
    EXPECT_EQ(onTerminal.exitCode, 1) << onTerminal.out;
    // A carriage return, then the escape sequence that erases to the end of the line, then the
    // opening bracket of the counter.
    EXPECT_NE(onTerminal.out.find("\r\x1b[K["), std::string::npos) << onTerminal.out;
    // The counter must show a total of 8 in front of a failure message.
    EXPECT_NE(onTerminal.out.find("/8] failed "), std::string::npos) << onTerminal.out;
    const ProcessResult piped = morvaneIn(dir, {"1", "src", "out3"});
    EXPECT_EQ(piped.err.find("\x1b[K"), std::string::npos) << piped.err;
}

TEST(MorvaneFolder, GltfTexturesAreSharedOrWrittenOnceToTheTexturesFolder) {
    const fs::path dir = scratchDir();
    // The explicit length keeps the trailing NUL. Built from the literal alone, the string would
    // stop at the NUL with 4 characters instead of 5.
    const std::string config("tex\\\0", 5);
    saveFile(dir / "Lumeno.cfg", {config.begin(), config.end()});
    saveFile(dir / "tex/pic.tga", tgaPicture(24, false, false));
    saveFile(dir / "tex/sub/grey.tga", tgaGrey());
    std::vector<Mesh> meshes;
    // Three one-triangle meshes, mesh m using material m: pic, sub\grey and missing.
    for (std::uint32_t m = 0; m < 3; ++m) meshes.push_back(makeMesh(rampVertices(3), {0, 1, 2}, m));
    const Model model = makeModel(meshes, {makeMaterial("pic"), makeMaterial("sub\\grey"), makeMaterial("missing")});
    std::string error;
    for (const char* name : {"src/a.ogf", "src/deep/er/b é.ogf"}) {
        fs::create_directories((dir / name).parent_path());
        ASSERT_TRUE(callWriter(writeOgf, (dir / name).string(), model, error)) << error;
    }

    // Embedded: each output as the one-file command writes it; the missing texture noted once.
    ProcessResult r = morvaneIn(dir, {"10", "src", "out"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string note = "texture 'missing' left out";
    EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
    // Equal first and last positions show the note is printed once, even though both models use
    // the missing texture.
    EXPECT_EQ(r.err.find(note), r.err.rfind(note)) << r.err;
    ASSERT_EQ(morvaneIn(dir, {"10", "src/deep/er/b é.ogf", "alone.glb"}).exitCode, 0);
    EXPECT_EQ(readBytes((dir / "out/deep/er/b é.glb").string()), readBytes((dir / "alone.glb").string()));

    // A textures folder: one PNG per texture file, referred to by relative URIs.
    r = morvaneIn(dir, {"10", "--textures", "pngs", "src", "linked"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The PNG paths mirror the texture paths relative to the working folder.
    EXPECT_TRUE(fs::exists(dir / "pngs/tex/pic.png"));
    EXPECT_TRUE(fs::exists(dir / "pngs/tex/sub/grey.png"));
    const std::string deep = readText((dir / "linked/deep/er/b é.glb").string());
    // From linked/deep/er/ the path climbs three levels back to the working folder, then descends
    // into pngs.
    EXPECT_NE(deep.find("\"uri\":\"../../../pngs/tex/pic.png\""), std::string::npos) << deep.substr(0, 400);
    // Smaller because the images are referenced, not embedded.
    EXPECT_LT(deep.size(), readBytes((dir / "alone.glb").string()).size());
    if (haveGltfValidator()) {
        const ProcessResult v = validateGltf((dir / "linked/deep/er/b é.glb").string());
        EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    }

    // The PNG files and the outputs are kept on a second run, and written again when a
    // texture changes.
    const auto pngs = outputTimes(dir / "pngs");
    r = morvaneIn(dir, {"10", "--textures", "pngs", "src", "linked"});
    // Both models are kept, and the PNG timestamps from the earlier snapshot stay the same.
    EXPECT_NE(r.err.find("converted 0, kept 2,"), std::string::npos) << r.err;
    EXPECT_EQ(outputTimes(dir / "pngs"), pngs);
    // A newer texture makes both outputs stale, since both use pic.
    fs::last_write_time(dir / "tex/pic.tga", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    r = morvaneIn(dir, {"10", "--textures", "pngs", "src", "linked"});
    EXPECT_NE(r.err.find("converted 2, kept 0,"), std::string::npos) << r.err;

    // A PNG copy written in the same clock tick as an output does not make it stale;
    // a missing one has it written again.
    fs::last_write_time(dir / "tex/pic.tga", fs::last_write_time(dir / "tex/sub/grey.tga"));
    // The PNG's time now equals the output's time, not later, which must not count as stale.
    fs::last_write_time(dir / "pngs/tex/sub/grey.png", fs::last_write_time(dir / "linked/a.glb"));
    r = morvaneIn(dir, {"10", "--textures", "pngs", "src", "linked"});
    EXPECT_NE(r.err.find("converted 0, kept 2,"), std::string::npos) << r.err;
    // (The model converted first writes it; the other may then find it there.)
    fs::remove(dir / "pngs/tex/sub/grey.png");
    r = morvaneIn(dir, {"10", "--textures", "pngs", "src", "linked"});
    // At least one model is converted again to restore the removed PNG.
    EXPECT_EQ(r.err.find("converted 0,"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "pngs/tex/sub/grey.png"));
}

}  // namespace
