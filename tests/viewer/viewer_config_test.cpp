// The configuration block and the configuration file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "start_up.h"

namespace {

BasePaths parse(const std::string& bytes) {
    return parseConfigBlock({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(ConfigBlock, EntriesAndTheirEnd) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        BasePaths expected;
    } cases[] = {
        {"a\\\0b\\\0\0"s, {"a\\", "b\\"}},
        {"a\\"s, {"a\\"}},                             // no terminator: the block's end ends it
        {"a\\\nb\\\n"s, {"a\\", "b\\"}},               // written with a text editor
        {"a\\\r\nb\\\r\n"s, {"a\\", "b\\"}},
        {"a\\\n\nb\\\n"s, {"a\\"}},                    // an empty line ends the list
        {"a\\\0\0b\\\0"s, {"a\\"}},
        {""s, {""}},                                   // the first entry counts even when empty
        {"\0b\\\0"s, {"", "b\\"}},
        {"a\rb\n"s, {"a\rb"}},                         // a lone CR stays in the path
        {"gamedata\\textures\\\0"s, {"gamedata\\textures\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(ConfigFile, OnlyTheFirstBlockCountsAndAMissingFileGivesTheDefault) {
    const auto dir = std::filesystem::temp_directory_path() / ("viewer_config_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "Lumeno.cfg").string();
    {
        // 200 bytes: 140 x's, NUL, then y's; the second entry is cut at byte 144.
        std::ofstream out(path, std::ios::binary);
        out << std::string(140, 'x') << '\0' << std::string(59, 'y');
    }
    EXPECT_EQ(loadConfig(false, path), (BasePaths{std::string(140, 'x'), "yyy"}));

    std::filesystem::remove(path);
    EXPECT_EQ(loadConfig(false, path), (BasePaths{"gamedata\\textures\\"}));
    std::filesystem::create_directory(path);  // a folder of that name is no configuration
    EXPECT_EQ(loadConfig(false, path), (BasePaths{"gamedata\\textures\\"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
