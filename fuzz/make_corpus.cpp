// Writes every valid test fixture into the directory named on the command line, as
// seeds for the fuzzers.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ogf_fixtures.h"
#if __has_include("reader_fixtures.h")
#include "reader_fixtures.h"
#define HAVE_READER_FIXTURES 1
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus directory\n");
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        ChunkWriter().append(bytes).save((dir / ("fixture_" + name)).string());
    };
    for (const auto& [name, fixture] : ogf::validFixtures()) save(name, fixture.bytes());
#ifdef HAVE_READER_FIXTURES
    save("editor_object", fixtures::editorObjectFixture());
    save("m2033", fixtures::m2033Fixture());
    save("orion", fixtures::orionFixture());
    save("ds2md", fixtures::ds2mdFixture());
    save("dds", fixtures::ddsFixture());
    save("3ds", fixtures::threeDsFixture());
#endif
    return 0;
}
