#include "uninstall/RemovalCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireon {
namespace {

using Args = std::vector<std::string>;

TEST(RemovalCommandTest, DefaultRemovesThePackageThroughPolkit) {
    EXPECT_EQ(DefaultRemovalCommand(), (Args{"pkexec", "apt-get", "remove", "-y", "vireon"}));
}

TEST(RemovalCommandTest, TheSettingGivesTheArgumentListOrTheDefault) {
    struct Case {
        const char* settings;
        Args expected;
    };
    const Args fallback = DefaultRemovalCommand();
    const Case cases[] = {
        {"", fallback},
        {"{}", fallback},
        {R"({"uninstall": {}})", fallback},
        {R"({"uninstall": {"command": []}})", fallback},
        {R"({"uninstall": {"command": ""}})", fallback},
        {R"({"uninstall": {"command": "   "}})", fallback},
        {R"({"uninstall": {"command": 42}})", fallback},
        {R"({"uninstall": {"command": [""]}})", fallback},
        {R"({"uninstall": {"command": "sudo  apt-get remove\tvireon "}})",
         {"sudo", "apt-get", "remove", "vireon"}},
        {R"({"uninstall": {"command": ["/opt/my remover", "a b", "$HOME; rm x"]}})",
         {"/opt/my remover", "a b", "$HOME; rm x"}},
        {R"({"uninstall": {"command": ["gksu", 7, "apt-get"]}})", {"gksu", "apt-get"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(RemovalCommand(SystemSettings::FromText(c.settings)), c.expected);
    }
}

}  // namespace
}  // namespace vireon
