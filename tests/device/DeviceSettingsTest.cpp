#include "vireon/device/DeviceSettings.h"

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace vireon {
namespace {

TEST(DeviceSettings, KeysOfTheSettingsFileWinOverDefaults) {
    test::TempDir dir;
    SystemSettings file;
    file.SetString("recorder.accessCodeA", "ABCDEFG");
    file.SetString("serial.devicePattern", "/dev/pts/%d");
    ASSERT_TRUE(file.Save(dir.Path() / "settings.json"));
    const DeviceSettings s = DeviceSettings::From(SystemSettings::LoadFile(dir.Path() / "settings.json"));
    const DeviceSettings d = DeviceSettings::Defaults();
    EXPECT_EQ(s.accessCodeA, "ABCDEFG");
    EXPECT_EQ(s.accessCodeB, d.accessCodeB);
    EXPECT_EQ(s.devicePattern, "/dev/pts/%d");
    EXPECT_EQ(s.sysfsRoot, "/sys");
    EXPECT_EQ(d.devicePattern, "/dev/ttyUSB%d");
    EXPECT_EQ(d.accessCodeA.size(), 7u);
    EXPECT_EQ(d.accessCodeB.size(), 8u);

    // Written back, the four keys round-trip.
    SystemSettings out;
    s.StoreInto(out);
    const DeviceSettings back = DeviceSettings::From(out);
    EXPECT_EQ(back.accessCodeA, s.accessCodeA);
    EXPECT_EQ(back.accessCodeB, s.accessCodeB);
    EXPECT_EQ(back.devicePattern, s.devicePattern);
    EXPECT_EQ(back.sysfsRoot, s.sysfsRoot);
}

TEST(DeviceSettings, DevicePathReplacesOnlyTheNumberPlaceholder) {
    DeviceSettings s = DeviceSettings::Defaults();
    EXPECT_EQ(s.DevicePath(3), "/dev/ttyUSB3");
    EXPECT_EQ(s.DevicePath(123), "/dev/ttyUSB123");
    s.devicePattern = "/tmp/%s%n/port%d%d";  // never used as a format string
    EXPECT_EQ(s.DevicePath(5), "/tmp/%s%n/port5%d");
    s.devicePattern = "/dev/fixed";
    EXPECT_EQ(s.DevicePath(5), "/dev/fixed");
}

}  // namespace
}  // namespace vireon
