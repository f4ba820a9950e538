#include "vireon/common/DataDirectory.h"
#include "vireon/common/SystemSettings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace vireon {
namespace fs = std::filesystem;

class SystemSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vireon-settings-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SystemSettingsTest, MissingFileAndKeysGiveDefaults) {
    auto s = SystemSettings::LoadFile(dir_ / "none.json");
    EXPECT_EQ(s.GetString("serial.devicePattern", "/dev/ttyUSB%d"), "/dev/ttyUSB%d");
}

TEST_F(SystemSettingsTest, NestedKeysAreRead) {
    std::ofstream(dir_ / "settings.json") << R"({"recorder": {"accessCodeA": "abc"}, "serial": {"sysfsRoot": 5}})";
    auto s = SystemSettings::LoadFile(dir_ / "settings.json");
    EXPECT_EQ(s.GetString("recorder.accessCodeA", ""), "abc");
    EXPECT_EQ(s.GetString("recorder.accessCodeB", "dflt"), "dflt");
    // A value of the wrong type falls back to the default.
    EXPECT_EQ(s.GetString("serial.sysfsRoot", "/sys"), "/sys");
}

TEST_F(SystemSettingsTest, MalformedFileGivesDefaults) {
    std::ofstream(dir_ / "settings.json") << "{not json";
    auto s = SystemSettings::LoadFile(dir_ / "settings.json");
    EXPECT_EQ(s.GetString("recorder.accessCodeA", "x"), "x");
}

TEST_F(SystemSettingsTest, SavedFileIsOwnerOnlyAndRoundTrips) {
    SystemSettings s;
    s.SetString("recorder.accessCodeB", "secret");
    ASSERT_TRUE(s.Save(dir_ / "settings.json"));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "settings.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(SystemSettings::LoadFile(dir_ / "settings.json").GetString("recorder.accessCodeB", ""), "secret");
}

TEST_F(SystemSettingsTest, DataDirectoryFollowsVireonHome) {
    const fs::path home = dir_ / "home";
    ::setenv("VIREON_HOME", home.c_str(), 1);
    EXPECT_EQ(DataDirectoryPath(), home);
    EXPECT_EQ(EnsureDataDirectory(), home);
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("VIREON_HOME");
}

}  // namespace vireon
