// The configuration block and the GLUT key maps.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "quenby_keys.h"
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

TEST(GlutKeys, EveryMappedKeyAndSomeThatAreNot) {
    const std::pair<unsigned char, Command> keys[] = {
        {8, Command::resetView},          {9, Command::cycleRenderMode},     {' ', Command::cycleRenderMode},
        {'*', Command::cycleBackground},  {'+', Command::hourUp},            {'-', Command::hourDown},
        {'0', Command::hourNoon},         {'1', Command::applySmoothQuality}, {'2', Command::applyFastQuality},
        {'3', Command::hourDown},         {'4', Command::hourUp},            {'5', Command::aspectDown},
        {'6', Command::aspectUp},         {'7', Command::stepTimesTen},      {'8', Command::stepDivideByTen},
        {'9', Command::hourMorningEvening}, {'a', Command::turnLeft},        {'c', Command::lookUp},
        {'d', Command::turnRight},        {'e', Command::resetView},         {'f', Command::widenView},
        {'g', Command::toggleSky},        {'i', Command::showInfoPanel},     {'l', Command::cycleLightMode},
        {'m', Command::toggleTextureFilter}, {'n', Command::toggleShowAll},  {'o', Command::moveUp},
        {'p', Command::moveDown},         {'q', Command::quit},              {'s', Command::moveBack},
        {'t', Command::writeLoadReport},  {'v', Command::lookDown},          {'w', Command::moveForward},
        {'x', Command::strafeRight},      {'y', Command::cycleBackground},   {'z', Command::strafeLeft},
        // Not mapped: upper case, Return, Escape and letters without a command.
        {'W', Command::none},             {'Q', Command::none},              {13, Command::none},
        {27, Command::none},              {'b', Command::none},              {'r', Command::none},
    };
    for (const auto& [key, command] : keys) EXPECT_EQ(lookUpKey(glutKeys, key), command) << "key " << int{key};

    const std::pair<int, Command> special[] = {
        {GLUT_KEY_F1, Command::applySmoothQuality}, {GLUT_KEY_F2, Command::applyFastQuality},
        {GLUT_KEY_F3, Command::hourUp},             {GLUT_KEY_F4, Command::cycleLightMode},
        {GLUT_KEY_F5, Command::widenView},          {GLUT_KEY_F7, Command::stepTimesFour},
        {GLUT_KEY_F8, Command::stepTimesQuarter},   {GLUT_KEY_F9, Command::toggleTextureFilter},
        {GLUT_KEY_F10, Command::resetView},         {GLUT_KEY_F12, Command::goToCentre},
        {GLUT_KEY_LEFT, Command::turnLeft},         {GLUT_KEY_RIGHT, Command::turnRight},
        {GLUT_KEY_UP, Command::moveForward},        {GLUT_KEY_DOWN, Command::moveBack},
        {GLUT_KEY_PAGE_UP, Command::moveUp},        {GLUT_KEY_PAGE_DOWN, Command::moveDown},
        {GLUT_KEY_HOME, Command::lookUp},           {GLUT_KEY_END, Command::lookDown},
        {GLUT_KEY_F6, Command::none},               {GLUT_KEY_F11, Command::none},
        {GLUT_KEY_INSERT, Command::none},           {GLUT_KEY_SHIFT_L, Command::none},
        {GLUT_KEY_CTRL_R, Command::none},           {GLUT_KEY_ALT_L, Command::none},
    };
    for (const auto& [key, command] : special) EXPECT_EQ(lookUpKey(glutSpecialKeys, key), command) << "key " << key;
}

}  // namespace
