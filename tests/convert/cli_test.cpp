// The converter run as a process: arguments, console lines, files and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ogf_fixtures.h"
#include "run_process.h"
#include "temp_dir.h"
#include "call_writer.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

// What the program prints on standard output when the number of arguments is wrong. It is compared
// whole.
const char* const usageText =
    "::MORVANE_3DS [1.0.5.201207xx] by Jorvin ...\n\n"
    "usage: morvane format srcfile.ext [ destfile.ext ]\n"
    "format: 0 (dump mats), 1 (wavefront obj), 2 (ase - ascii export),\n"
    "        3 (valve smd), 4 (lightwave3d lwo), 5 (collada dae),\n"
    "        6 (autodesk dxf), 7 (stereolitho stl), 8 (milkshape ms3d),\n"
    "        9 (xray ogf), 10 (gltf binary glb)\n"
    "srcfile.ext: xray ogf, object, m2033 model, orion msh, ds2md or dds\n"
    "destfile.ext: any name, if omitted, it will be srcfile.ext\n";

// Dump of the one-mesh fixture from the load-end line through exit. Tests put the load-begin line,
// and the check line when there is no destination, in front of it.
const char* const oneMeshDump =
    "*** load end >>>\n"
    "parse begin >>>\n"
    "type 0x4444\n"
    "center 0.000000, -0.500000, 0.000000\n"
    "materials {\n"
    "mtl[000000]='Mtl_000', dds:'tex\\a', shd:'models\\model'\n"
    "}\n"
    "meshes {\n"
    "mesh[00000]='Mesh_00000', vtx:4 idx:6, mat_num:0,\n"
    "\tbMin:(-1.000000,1.000000,-1.000000), bMax:(1.000000,-2.000000,1.000000)\n"
    "\tc:(0.000000,-0.500000,0.000000), r:3.000000\n"
    "}\n"
    "current: vtx[4]:80 idx[6]:12\n"
    "totals: meshes[1]:68 materials[1]:20\n"
    "maxtotals: mesh[30000]:2040000 mat[500]:10000\n"
    "parse end >>>\n"
    "exiting.\n";

// A scratch directory holding model.ogf (one mesh), in which morvane runs.
class Morvane : public testing::Test {
protected:
    // gtest builds the fixture again for each test, so every test gets a fresh directory holding
    // only model.ogf.
    void SetUp() override { ogf::oneMeshV4().save(dir / "model.ogf"); }
    ProcessResult run(const std::vector<std::string>& args, const std::string& cwd = {}) {
        // Runs in the scratch directory unless cwd is given, so relative names in args resolve
        // there.
        return runProcess(MORVANE_PATH, args, cwd.empty() ? dir.path().string() : cwd);
    }
    bool exists(const std::string& name) const { return fs::exists(dir.path() / name); }

    TempDir dir;
};

TEST_F(Morvane, UsageForTooFewOrTooManyArguments) {
    // Zero, one, four and five arguments. Only two or three are accepted.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"1"}, {"1", "model.ogf", "out.obj", "extra"}, {"0", "model.ogf", "a", "b", "c"}}) {
        const ProcessResult r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.size();
        EXPECT_EQ(r.out, usageText);
        EXPECT_EQ(r.err, "");
    }
    // The four-argument run named out.obj as its destination. That file must not have been
    // created.
    EXPECT_FALSE(exists("out.obj"));
}

TEST_F(Morvane, HelpVersionAndUnknownOptions) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string outStart, errStart;
    } cases[] = {
        {{"--help"}, 0, usageText, ""},
        {{"--version"}, 0, "morvane (::MORVANE_3DS) 1.0.5.201207xx\n", ""},
        {{"--x", "model.ogf"}, 1, "", "morvane: unknown option '--x'\nmorvane: usage: morvane format "},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run(c.args);
        // Only the prefixes of stdout and stderr are compared, so the help text and the error that
        // follows the usage can grow.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
        EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
    }
    // The help output carries more than the usage text.
    EXPECT_NE(run({"--help"}).out.find("Dumps a model"), std::string::npos);
    // A source file whose name starts with "--" is reachable as ./--x.
    fs::copy_file(dir / "model.ogf", dir / "--x");
    // A leading "./" stops the name from being read as an option. The conversion then works like
    // any other.
    const ProcessResult r = run({"1", "./--x", "out.obj"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(exists("out.obj"));
}

TEST_F(Morvane, InvalidFormatLoadsNothing) {
    // The source does not even exist: the format is refused before any load.
    for (const char* format : {"12", "11", "-1", "255"}) {
        const ProcessResult r = run({format, "missing.ogf"});
        EXPECT_EQ(r.exitCode, 1) << format;
        EXPECT_EQ(r.out, "MORVANE: invalid format.\n") << format;
    }
}

TEST_F(Morvane, DumpIsExact) {
    // Non-numbers and 256 are format 0 as well (only the low eight bits count).
    for (const char* format : {"0", "x", "256", " +0"}) {
        const ProcessResult r = run({format, "model.ogf"});
        EXPECT_EQ(r.exitCode, 0) << format;
        EXPECT_EQ(r.out, std::string("*** check >>>\n*** load begin >>> 'model.ogf'\n") + oneMeshDump) << format;
        EXPECT_EQ(r.err, "");
    }
    // With a destination there is no check line, and nothing is written.
    const ProcessResult r = run({"0", "model.ogf", "out.txt"});
    EXPECT_EQ(r.exitCode, 0);
    // Output starts straight at the load line. The destination is not created even though format 0
    // reads it.
    EXPECT_EQ(r.out, std::string("*** load begin >>> 'model.ogf'\n") + oneMeshDump);
    EXPECT_FALSE(exists("out.txt"));
}

TEST_F(Morvane, DumpOfAModelWithoutMeshes) {
    // A minimal file with no meshes. The dump still prints the empty material and mesh blocks,
    // zero counts, and the same maxtotals line.
    ChunkWriter().u32(1).u32(7).zeros(7).save(dir / "empty.ogf");
    const ProcessResult r = run({"0", "empty.ogf"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "*** check >>>\n*** load begin >>> 'empty.ogf'\n*** load end >>>\nparse begin >>>\ntype 0x0000\n"
              "center 0.000000, 0.000000, 0.000000\nmaterials {\n}\nmeshes {\n}\n"
              "current: vtx[0]:0 idx[0]:0\ntotals: meshes[0]:0 materials[0]:0\n"
              "maxtotals: mesh[30000]:2040000 mat[500]:10000\nparse end >>>\nexiting.\n");
}

// The dump is what format 0 produces: when standard output cannot take it, the run fails.
TEST_F(Morvane, DumpThatCannotBeWrittenFails) {
    // Runs through the shell so stdout can point at /dev/full, where every write fails with
    // ENOSPC. Stderr goes to a file so the reason can be read.
    std::string command = "'" MORVANE_PATH "' 0 '";
    command += dir / "model.ogf";
    command += "' > /dev/full 2> '";
    command += dir / "err.txt";
    command += "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status. A run ended by a signal fails here rather than giving a
    // false exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(dir / "err.txt").find("No space left on device"), std::string::npos);
}

TEST_F(Morvane, BadModelSaysWhyOnStandardError) {
    ChunkWriter broken = ogf::oneMeshV4();
    // 52 + 27 = 79, which is the offset named in the expected reason "chunk 3 at offset 79".
    const std::size_t vertexChunk = (8 + 44) + (8 + 19);  // after the header and texture chunks
    broken.patchU32(vertexChunk + 12, 1000);               // the vertex count
    broken.save(dir / "broken.ogf");
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::string> reason;
    };
    // Format 0 prints its check and load-begin lines before it finds the model bad. The other
    // formats print only the bad-model line. The reasons are matched as fragments of stderr.
    const Case cases[] = {
        {{"0", "missing.ogf"},
         "*** check >>>\n*** load begin >>> 'missing.ogf'\nMORVANE: model missing.ogf is bad.\n",
         {"missing.ogf", "No such file or directory"}},
        {{"1", "broken.ogf"}, "MORVANE: model broken.ogf is bad.\n", {"chunk 3 at offset 79", "vertex count 1000"}},
        {{"3", "model.ogf.txt"}, "MORVANE: model model.ogf.txt is bad.\n", {"model.ogf.txt"}},
        // Only regular files are read, and none larger than any model.
        {{"1", "/dev/zero"}, "MORVANE: model /dev/zero is bad.\n", {"'/dev/zero': not a regular file"}},
        {{"1", "."}, "MORVANE: model . is bad.\n", {"'.': not a regular file"}},
        {{"1", "huge.ogf"}, "MORVANE: model huge.ogf is bad.\n", {"536870913 bytes, more than the 512 MiB"}},
    };
    // The fixture padded to one byte past 512 MiB, which is 536870913 bytes, the size named in the
    // expected reason.
    fs::resize_file(fs::path(ogf::oneMeshV4().save(dir / "huge.ogf")), (std::uintmax_t{512} << 20) + 1);
    for (const Case& c : cases) {
        const ProcessResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[1];
        EXPECT_EQ(r.out, c.out);
        for (const std::string& part : c.reason) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
    // A failed load in format 1 must not leave a default destination behind.
    EXPECT_FALSE(exists("broken.obj"));
}

TEST_F(Morvane, ConvertsWithEachTextWriter) {
    struct Case {
        const char* format;
        const char* name;
        const char* label;
        Writer writer;
    };
    const Case cases[] = {{"1", "model.obj", "OBJ", writeObj},
                          {"3", "model.smd", "SMD", writeSmd},
                          {"6", "model.dxf", "DXF", writeDxf},
                          {"7", "model.stl", "STL", writeStl}};
    // A separate directory, so the reference files cannot collide with what the program writes
    // into dir.
    TempDir reference;
    const LoadResult loaded = loadModelFromMemory(ogf::oneMeshV4().bytes());
    ASSERT_TRUE(loaded.model);
    for (const Case& c : cases) {
        const ProcessResult r = run({c.format, "model.ogf"});
        EXPECT_EQ(r.exitCode, 0) << c.format;
        EXPECT_EQ(r.out, std::string("converting 'model.ogf' to '") + c.name + "' ... OK, [" + c.label +
                             " format, meshes:1, materials:1]\n");
        EXPECT_EQ(r.err, "");
        std::string error;
        // The same writer called directly on the same fixture, loaded from memory. The process
        // output must match it byte for byte.
        ASSERT_TRUE(callWriter(c.writer, reference / c.name, *loaded.model, error)) << error;
        EXPECT_EQ(readFile(dir / c.name), readFile(reference / c.name)) << c.name;
    }
}

// Formats whose writers may or may not be there yet: either a clean success line or a
// clean refusal, never a half-way state.
TEST_F(Morvane, OtherFormatsSucceedOrRefuseCleanly) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {{{"2", "model.ogf"}, "model.ase' ... OK, [ASE"},
                          {{"4", "model.ogf"}, "model.lwo' ... OK, [LWO"},
                          {{"5", "model.ogf"}, "model.dae' ... OK, [DAE"},
                          {{"8", "model.ogf"}, "model.ms3d' ... OK, [MS3D"},
                          {{"9", "model.ogf", "out.ogf"}, "out.ogf' ... OK, [OGF"}};
    for (const auto& [args, line] : cases) {
        const ProcessResult r = run(args);
        SCOPED_TRACE(args[0]);
        // Any other exit code, for example one from a crash, fails at once.
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1);
        if (r.exitCode == 0) {
            EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(" format, meshes:1, materials:1]\n"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        } else {
            // On refusal there is no "OK" on stdout and the reason is on stderr.
            EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;
            EXPECT_NE(r.err, "");
        }
    }
}

// Without a destination, the extension of the last path component is replaced, or
// appended when that component has no '.'.
TEST_F(Morvane, DefaultDestinations) {
    struct Case {
        const char* source;
        const char* destination;
        const char* cwd;  // relative to the scratch directory
    };
    // Only the last component's last extension counts. "a.b" keeps its inner dot, "trailing." has
    // its empty extension replaced, dots in "dir.x" are ignored, and ".." is not taken as an
    // extension.
    const Case cases[] = {
        {"model.ogf", "model.obj", ""},
        {"a.b.ogf", "a.b.obj", ""},
        {"noext", "noext.obj", ""},
        {"trailing.", "trailing.obj", ""},
        {"dir.x/model", "dir.x/model.obj", ""},
        {"dir.x/model.ogf", "dir.x/model.obj", ""},
        {"../up", "../up.obj", "sub"},
        {"../dir.x/model", "../dir.x/model.obj", "sub"},
    };
    fs::create_directories(dir.path() / "dir.x");
    fs::create_directories(dir.path() / "sub");
    for (const Case& c : cases) {
        const fs::path cwd = dir.path() / c.cwd;
        // Sources are copied in only once. "dir.x/model" and "dir.x/model.ogf" live side by side,
        // and "../up" from sub lands in the scratch directory.
        if (!fs::exists(cwd / c.source)) fs::copy_file(dir / "model.ogf", cwd / c.source);
        const ProcessResult r = run({"1", c.source}, cwd.string());
        EXPECT_EQ(r.exitCode, 0) << c.source;
        EXPECT_EQ(r.out, std::string("converting '") + c.source + "' to '" + c.destination +
                             "' ... OK, [OBJ format, meshes:1, materials:1]\n");
        EXPECT_TRUE(fs::exists(cwd / c.destination)) << c.destination;
    }
}

TEST_F(Morvane, ExplicitDestination) {
    ProcessResult r = run({"7", "model.ogf", "out.x"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "converting 'model.ogf' to 'out.x' ... OK, [STL format, meshes:1, materials:1]\n");
    // The destination's extension plays no part: out.x holds STL text. rfind(..., 0) == 0 is a
    // starts-with test.
    EXPECT_EQ(readFile(dir / "out.x").rfind("solid Object0000\n", 0), 0u);

    // A format number beyond the table with a destination: loaded, announced, nothing
    // written, exit status 1.
    r = run({"12", "model.ogf", "other.x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind("converting 'model.ogf' to 'other.x' ... ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("OK"), std::string::npos);
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(exists("other.x"));
}

TEST_F(Morvane, RefusesToOverwriteTheSource) {
    const std::string before = readFile(dir / "model.ogf");
    fs::create_hard_link(dir.path() / "model.ogf", dir.path() / "link.ogf");
    // No path spelling can show that link.ogf is the source, so the refusal has to see that both
    // names reach one file.
    for (const char* destination : {"model.ogf", "./model.ogf", "link.ogf"}) {
        const ProcessResult r = run({"1", "model.ogf", destination});
        EXPECT_EQ(r.exitCode, 1) << destination;
        EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(destination), std::string::npos) << r.err;
        // The source stays byte for byte as it was after every refused run.
        EXPECT_EQ(readFile(dir / "model.ogf"), before);
    }
}

TEST_F(Morvane, UnwritableDestinationFails) {
    fs::create_directories(dir.path() / "outdir");
    // A directory, a missing parent, a device that is always full, and an empty name. Each reason
    // is the system's text for that failure.
    const std::pair<std::string, const char*> cases[] = {
        {"outdir", "Is a directory"},
        {"/nonexistent-lumeno/x.obj", "No such file or directory"},
        {"/dev/full", "No space left on device"},
        {"", "No such file or directory"},
    };
    for (const char* format : {"1", "3", "6", "7"}) {
        for (const auto& [destination, reason] : cases) {
            SCOPED_TRACE(testing::Message() << format << " " << destination);
            const ProcessResult r = run({format, "model.ogf", destination});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;
            // The error names the destination in quotes, so "''" is expected for the empty name.
            EXPECT_NE(r.err.find("'" + destination + "'"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        }
    }
}

// Running out of memory while loading is a bad model like any other, not an abort.
TEST_F(Morvane, OutOfMemoryIsABadModel) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    // The file is 400 MiB, under the 512 MiB size limit. ulimit -v 200000 allows about 195 MiB of
    // address space, so reading the file cannot fit. exec makes the exit status the program's own.
    fs::resize_file(fs::path(ogf::oneMeshV4().save(dir / "large.ogf")), std::uintmax_t{400} << 20);
    const ProcessResult r = runProcess(
        "sh", {"-c", "ulimit -v 200000 && exec '" MORVANE_PATH "' 1 large.ogf"}, dir.path().string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "MORVANE: model large.ogf is bad.\n");
    EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
}

// A failed conversion leaves what was at the destination as it was, and no stray file.
// Here a file size limit (1 KiB) stops every writer part way.
TEST_F(Morvane, FailedWriteKeepsTheDestination) {
    Mesh mesh;
    // 3000 vertices per mesh and two meshes. Every format's output is well past the 1 KiB limit.
    for (int k = 0; k < 3000; ++k) {
        mesh.vertices.push_back({float(k), 0, 0, 0, 0});
        mesh.normals.push_back({0, 0, 1});
        mesh.indices.push_back(static_cast<Index>(k));
    }
    Model big;
    big.meshes = {mesh, mesh};
    big.materials.push_back({});
    std::string error;
    ASSERT_TRUE(callWriter(writeOgf, dir / "big.ogf", big, error)) << error;
    for (const char* format : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
        SCOPED_TRACE(format);
        { std::ofstream(dir / "keep.out") << "what was there"; }
        const ProcessResult r = runProcess(
            "sh", {"-c", std::string("ulimit -f 1 && exec '" MORVANE_PATH "' ") + format + " big.ogf keep.out"},
            dir.path().string());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("cannot write 'keep.out': File too large"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dir / "keep.out"), "what was there");
        std::vector<std::string> names;
        // Exactly these three names must remain, so no temporary file is left behind. filename()
        // is converted to a string for the sorted comparison.
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"big.ogf", "keep.out", "model.ogf"}));
    }
}

// A new file gets the mode that a plain create gives under the umask; a replaced file
// keeps its mode; a link stays a link and its target gets the new contents.
TEST_F(Morvane, ReplacedFileKeepsModeAndLinks) {
    const auto mode = [&](const char* name) { return fs::status(dir / name).permissions() & fs::perms::all; };
    const auto converted = [&](const char* destination) {
        return runProcess("sh", {"-c", std::string("umask 027 && exec '" MORVANE_PATH "' 7 model.ogf ") + destination},
                          dir.path().string());
    };
    ASSERT_EQ(converted("new.stl").exitCode, 0);
    // The plain create mode 0666 with umask 027 removed gives 0640: owner read and write, group
    // read.
    EXPECT_EQ(mode("new.stl"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    { std::ofstream(dir / "old.stl") << "old"; }
    // 0604, which no create under umask 027 could produce, so keeping it shows the mode was
    // carried over.
    fs::permissions(dir / "old.stl", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink("old.stl", dir / "link.stl");
    for (const char* destination : {"old.stl", "link.stl"}) {
        ASSERT_EQ(converted(destination).exitCode, 0) << destination;
        // Through the symlink too, the target keeps 0604 and gets the same contents as a fresh
        // conversion.
        EXPECT_EQ(mode("old.stl"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        EXPECT_EQ(readFile(dir / "old.stl"), readFile(dir / "new.stl"));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.stl"));
}

}  // namespace
