// The shared start-up routine: its steps in each front-end's order, its failures, the
// load options of the texture-object viewers, and the load report's sky count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "commands.h"
#include "load_options.h"
#include "osmesa_context.h"
#include "image_fixtures.h"
#include "samples_dir.h"
#include "start_up.h"
#include "temp_dir.h"
#include "texture.h"

namespace fs = std::filesystem;

namespace {

// Runs the test in a scratch folder of its own, where the viewer looks for
// "Lumeno.cfg" and writes "object.log".
class StartUpTest : public testing::Test {
protected:
    StartUpTest() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
    ~StartUpTest() override { fs::current_path(previous_); }

    std::optional<int> start(const StartUp& startUp, std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        return startViewer(viewer, startUp, static_cast<int>(args.size()), argv.data());
    }

    TempDir dir_;
    fs::path previous_;
    OsMesaContext context_{8, 8};
    Viewer viewer;
};

// What the hooks saw of the viewer when each ran.
struct Seen {
    std::vector<std::string> events;
    BasePaths pathsAtWindow;
    float fieldOfViewAtWindow = 0;
    bool modelAtGl = false;
};

StartUp recordingStartUp(Seen& seen, Viewer& viewer, std::vector<StartStep> steps) {
    StartUp s;
    s.programName = "viewer";
    s.steps = std::move(steps);
    s.warnMissingConfig = false;
    s.openWindow = [&seen, &viewer](const std::string& title) {
        seen.events.push_back("window " + title);
        seen.pathsAtWindow = viewer.basePaths;
        seen.fieldOfViewAtWindow = viewer.state.fieldOfView;
        return true;
    };
    s.setUpGl = [&seen, &viewer](Viewer& v) {
        EXPECT_EQ(&v, &viewer);
        seen.events.push_back("gl");
        seen.modelAtGl = viewer.model.has_value();
    };
    s.loadOptions = [&seen](const BasePaths& paths) {
        seen.events.push_back("load under " + (paths.empty() ? std::string() : paths.front()));
        return LoadOptions{};
    };
    s.loadFailed = [&seen](const std::string& path, const std::string&) { seen.events.push_back("failed " + path); };
    return s;
}

TEST_F(StartUpTest, RunsTheStepsInEachFrontEndsOrder) {
    { std::ofstream("Lumeno.cfg", std::ios::binary) << "mine\\"; }
    using S = StartStep;
    const struct {
        const char* name;
        std::vector<StartStep> steps;
        BasePaths pathsAtWindow;
        float fieldOfViewAtWindow;
        bool modelAtGl;
    } cases[] = {
        // Window, GL and image library first, then the configuration and the model.
        {"glut order",
         {S::seedRandom, S::openWindow, S::startImageLibrary, S::setUpGl, S::readConfig, S::loadModel,
          S::setStartValues},
         {},
         30,
         false},
        // Configuration and start values before the window; the GL set-up after the load.
        {"tk order",
         {S::seedRandom, S::readConfig, S::setStartValues, S::openWindow, S::startImageLibrary, S::loadModel,
          S::setUpGl},
         {"mine\\"},
         67.5f,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        viewer = {};
        viewer.state.fieldOfView = 30;
        const auto status = start(recordingStartUp(seen, viewer, c.steps), {"viewer", LUMENO_SAMPLE_MODEL});
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(seen.pathsAtWindow, c.pathsAtWindow);
        EXPECT_EQ(seen.fieldOfViewAtWindow, c.fieldOfViewAtWindow);
        EXPECT_EQ(seen.modelAtGl, c.modelAtGl);
        ASSERT_TRUE(viewer.model);
        EXPECT_EQ(viewer.model->name, LUMENO_SAMPLE_MODEL);  // the report prints it
        EXPECT_EQ(viewer.state.fieldOfView, 67.5f);
        EXPECT_EQ(viewer.basePaths, BasePaths{"mine\\"});
        EXPECT_EQ(viewer.skyMaterials, 0u);  // the default options append no sky
        ASSERT_EQ(seen.events.size(), 3u);
        EXPECT_EQ(seen.events[0], "window r_gl::Plexar 1.0.5@.201207xx - [" LUMENO_SAMPLE_MODEL "]");
        EXPECT_EQ(seen.events[1], c.modelAtGl ? "load under mine\\" : "gl");
    }
}

TEST_F(StartUpTest, FailuresEndWithStatusOneAndSayWhy) {
    const std::vector<StartStep> steps = {StartStep::openWindow, StartStep::readConfig, StartStep::loadModel,
                                          StartStep::setUpGl};
    {
        // No model named: the usage lines on standard output, nothing else runs.
        Seen seen;
        StartUp s = recordingStartUp(seen, viewer, steps);
        s.usage = {"first\n\n", "usage: viewer meshfile.ext\n"};
        testing::internal::CaptureStdout();
        EXPECT_EQ(start(s, {"viewer"}), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n\nusage: viewer meshfile.ext\n");
        EXPECT_TRUE(seen.events.empty());
    }
    {
        // A model that cannot be loaded: its reason on standard error, then the hook.
        { std::ofstream("broken.ogf", std::ios::binary) << std::string(64, 'x'); }
        Seen seen;
        testing::internal::CaptureStderr();
        EXPECT_EQ(start(recordingStartUp(seen, viewer, steps), {"viewer", "broken.ogf"}), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.starts_with("viewer: ")) << err;
        EXPECT_GT(err.size(), 10u);
        EXPECT_EQ(seen.events.back(), "failed broken.ogf");
        EXPECT_FALSE(viewer.model);
    }
    {
        // A window that cannot be opened ends the start-up before the load.
        Seen seen;
        StartUp s = recordingStartUp(seen, viewer, steps);
        s.openWindow = [](const std::string&) { return false; };
        EXPECT_EQ(start(s, {"viewer", LUMENO_SAMPLE_MODEL}), 1);
        EXPECT_TRUE(seen.events.empty());
        EXPECT_FALSE(viewer.model);
    }
}

// An option in place of the model path is answered and nothing else runs; a path that
// merely starts with '-' after "./", and "-" alone, are paths.
TEST_F(StartUpTest, OptionsAnswerWithoutStartingTheViewer) {
    const struct {
        const char* argument;
        std::optional<int> status;
        std::string out, err;  // how standard output and error start
    } cases[] = {
        {"--help", 0, "usage: viewer meshfile.ext\n       viewer --help | --version\n\nIt views.\n", ""},
        {"--version", 0, "viewer (r_gl::Plexar) 1.0.5@.201207xx\n", ""},
        {"--x", 1, "", "viewer: unknown option '--x' (a file of that name is ./--x)\nviewer: usage: viewer "},
        {"-h", 1, "", "viewer: unknown option '-h'"},
        {"./--x", std::nullopt, "", "viewer: "},  // the load fails: no such file
        {"-", std::nullopt, "", "viewer: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        Seen seen;
        StartUp s = recordingStartUp(seen, viewer, {StartStep::loadModel});
        s.description = "It views.";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = start(s, {"viewer", c.argument});
        const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(out.starts_with(c.out)) << out;
        EXPECT_TRUE(err.starts_with(c.err)) << err;
        if (c.status) {
            EXPECT_EQ(status, c.status);
            EXPECT_TRUE(seen.events.empty());
        } else {
            EXPECT_EQ(status, 1);  // the load was tried and failed
            EXPECT_EQ(seen.events.back(), std::string("failed ") + c.argument);
        }
    }
}

TEST_F(StartUpTest, TextureObjectOptionsLoadTexturesAndTheSkyAndTheReportLeavesTheSkyOut) {
    initImageLibrary();
    fs::create_directories("tex");
    const std::vector<std::uint8_t> tga = tgaPicture(24, false, false);
    std::ofstream("tex/found.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
    const LoadOptions options = textureObjectLoadOptions({"tex/"});
    EXPECT_TRUE(options.classifyMaterials);
    EXPECT_EQ(appendedSkyMaterials(options), 6u);
    Material material;
    material.textureName = "found";
    EXPECT_NE(options.loadTexture(material, 0), 0u);
    material.textureName = "absent";
    EXPECT_EQ(options.loadTexture(material, 0), 0u);

    StartUp s;
    s.programName = "viewer";
    s.steps = {StartStep::loadModel};
    s.loadOptions = textureObjectLoadOptions;
    ASSERT_FALSE(start(s, {"viewer", LUMENO_SAMPLE_MODEL}).has_value());
    EXPECT_EQ(viewer.skyMaterials, 6u);
    EXPECT_EQ(runCommand(viewer, Command::writeLoadReport), After::nothing);
    const std::string report = readFile("object.log");
    EXPECT_NE(report.find("materials 2\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("sky"), std::string::npos);

    // A report that cannot be written says so on standard error.
    fs::remove("object.log");
    fs::create_directory("object.log");
    testing::internal::CaptureStderr();
    EXPECT_EQ(runCommand(viewer, Command::writeLoadReport), After::nothing);
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with(std::string(program_invocation_short_name) +
                                                                   ": cannot write object.log: "));
    releaseTextures(*viewer.model);
}

#ifdef LUMENO_HAVE_3DS
TEST_F(StartUpTest, TextureObjectOptionsReadThe3dsSampleWithItsTexture) {
    SKIP_WITHOUT_SAMPLES();
    initImageLibrary();
    const LoadResult result = loadModel(LUMENO_SAMPLES_DIR "/3ds/cube_with_diffuse_texture.3DS",
                                        textureObjectLoadOptions({LUMENO_SAMPLES_DIR "/3ds/"}));
    ASSERT_TRUE(result.model) << result.error;
    Model model = *result.model;
    ASSERT_GE(materialCount(model), 7u);  // the file's materials and six sky materials
    EXPECT_EQ(model.materials[0].textureName, "TEST");
    EXPECT_NE(model.materials[0].texture, 0u);
    for (std::size_t i = model.materials.size() - 6; i < model.materials.size(); ++i)
        EXPECT_EQ(model.materials[i].texture, 0u);  // no sky images there
    releaseTextures(model);
}
#endif

}  // namespace
