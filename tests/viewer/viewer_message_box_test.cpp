// The message box without a display: the text goes to standard error, line by line,
// and the call returns at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "message_box.h"

namespace {

TEST(MessageBox, WithoutADisplayOnlyStandardErrorHearsOfIt) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    const struct {
        std::string text, expected;
    } cases[] = {
        {"Lumeno.cfg", "Can't open file: Lumeno.cfg\n"},
        {"Vendor: v\rRenderer: r\r\nVersion: 1", "Can't open file:\n@   Vendor: v\n@   Renderer: r\n@   Version: 1\n"},
    };
    // Every line starts with the program's name (written @ above).
    const std::string name = std::string(program_invocation_short_name) + ":";
    const auto named = [&name](std::string text) {
        for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos;) text.replace(at, 1, name);
        return name + " " + text;
    };
    for (const char* unset : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (unset)
            setenv("DISPLAY", unset, 1);
        else
            unsetenv("DISPLAY");
        for (const auto& c : cases) {
            testing::internal::CaptureStderr();
            showMessageBox("Can't open file", c.text);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), named(c.expected));
        }
    }
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
