/*
 * Checks how DeviceSettings is built and used: values read from a saved settings file take
 * precedence over Defaults() key by key, the four keys survive a StoreInto/From round trip,
 * HasAccessCodes accepts only codes of the right form, and DevicePath fills a number into the
 * device pattern.
 */
#include "vireon/device/DeviceSettings.h"

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace vireon {
namespace {

// The file holds only two of the four keys, so accessCodeB and sysfsRoot must come from Defaults()
// while accessCodeA and devicePattern come from the file.
TEST(DeviceSettings, KeysOfTheSettingsFileWinOverDefaults) {
    test::TempFolder dir;
    SystemSettings file;
    file.SetString("recorder.accessCodeA", "ABCDEFG");
    file.SetString("serial.devicePattern", "/dev/pts/%d");
    ASSERT_TRUE(file.Save(dir.Path() / "settings.json"));
    // The settings go through Save and LoadFile rather than being handed over in memory, so the
    // test also covers reading the JSON back from disk.
    const DeviceSettings s = DeviceSettings::From(SystemSettings::LoadFile(dir.Path() / "settings.json"));
    const DeviceSettings d = DeviceSettings::Defaults();
    EXPECT_EQ(s.accessCodeA, "ABCDEFG");
    EXPECT_EQ(s.accessCodeB, d.accessCodeB);
    EXPECT_EQ(s.devicePattern, "/dev/pts/%d");
    // sysfsRoot was never written to the file, so "/sys" here is the default value showing
    // through.
    EXPECT_EQ(s.sysfsRoot, "/sys");
    EXPECT_EQ(d.devicePattern, "/dev/ttyUSB%d");
    // No access code is built in: a missing key leaves it empty.
    EXPECT_EQ(s.accessCodeB, "");
    EXPECT_EQ(d.accessCodeA, "");
    // With both codes empty, the defaults alone can never pass HasAccessCodes.
    EXPECT_FALSE(d.HasAccessCodes());

    // Written back, the four keys round-trip.
    SystemSettings out;
    // StoreInto fills an empty SystemSettings, so From can only see what StoreInto wrote.
    s.StoreInto(out);
    const DeviceSettings back = DeviceSettings::From(out);
    EXPECT_EQ(back.accessCodeA, s.accessCodeA);
    EXPECT_EQ(back.accessCodeB, s.accessCodeB);
    EXPECT_EQ(back.devicePattern, s.devicePattern);
    EXPECT_EQ(back.sysfsRoot, s.sysfsRoot);
}

TEST(DeviceSettings, AccessCodesMustHaveTheirForm) {
    struct Case {
        const char* a;
        const char* b;
        bool ok;
    };
    // The cases show A needs seven characters and B eight digits: a six-character A, a seven-digit
    // B, a B with a letter and two empty codes are all refused.
    const Case cases[] = {{"ABCDEFG", "12345678", true},
                          {"ABCDEF", "12345678", false},
                          {"ABCDEFG", "1234567", false},
                          {"ABCDEFG", "1234567X", false},
                          {"", "", false}};
    for (const Case& c : cases) {
        DeviceSettings s = DeviceSettings::Defaults();
        s.accessCodeA = c.a;
        s.accessCodeB = c.b;
        EXPECT_EQ(s.HasAccessCodes(), c.ok) << c.a << " " << c.b;
    }
}

TEST(DeviceSettings, DevicePathReplacesOnlyTheNumberPlaceholder) {
    DeviceSettings s = DeviceSettings::Defaults();
    EXPECT_EQ(s.DevicePath(3), "/dev/ttyUSB3");
    EXPECT_EQ(s.DevicePath(123), "/dev/ttyUSB123");
    s.devicePattern = "/tmp/%s%n/port%d%d";  // never used as a format string
    // Only the first %d becomes the number; %s, %n and the second %d stay as plain text.
    EXPECT_EQ(s.DevicePath(5), "/tmp/%s%n/port5%d");
    s.devicePattern = "/dev/fixed";
    // A pattern without %d is returned unchanged, whatever the number.
    EXPECT_EQ(s.DevicePath(5), "/dev/fixed");
}

}  // namespace
}  // namespace vireon
