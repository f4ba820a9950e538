#include "vireon/device/PortFinder.h"

#include <fstream>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

TEST(PortNumberFromName, NameCases) {
    struct Case {
        const char* name;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"Prolific USB-to-Serial Comm Port (COM3)", 3},
        {"Prolific USB-to-Serial Comm Port (COM12)", 12},
        {"Prolific USB-to-Serial Comm Port (COM123)", 123},  // read in full
        {"Prolific USB-to-Serial Comm Port (COM4096)", 4096},
        {"Prolific USB-to-Serial Comm Port #2 (COM7)", 7},  // other text after the 32 characters
        {"Prolific USB-to-Serial Comm Port", 0},            // no number: 0
        {"Prolific USB-to-Serial Comm Port (COMx)", 0},
        {"PROLIFIC USB-to-Serial Comm Port (COM3)", std::nullopt},  // case differs
        {"Prolific USB-to-Serial Comm Por", std::nullopt},
        {"FT232R USB UART (COM5)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PortNumberFromName(c.name), c.port) << c.name;
}

// A fake sysfs: devices under <root>/devices, links under <root>/class/tty, laid out
// as the kernel does (tty -> interface -> USB device with idVendor).
class FakeSysfs {
public:
    explicit FakeSysfs(const fs::path& root) : root_(root) {
        fs::create_directories(root_ / "class" / "tty");
    }

    void AddUsbTty(const std::string& usbDevice, const std::string& vendor, const std::string& product,
                   const std::string& tty) {
        const fs::path device = root_ / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / usbDevice;
        const fs::path ttyDir = device / (usbDevice + ":1.0") / tty / "tty" / tty;
        fs::create_directories(ttyDir);
        Write(device / "idVendor", vendor);
        Write(device / "product", product);
        Write(device / (usbDevice + ":1.0") / "bInterfaceClass", "ff");
        Link(ttyDir, tty);
    }
    void AddPlatformTty(const std::string& tty) {
        const fs::path ttyDir = root_ / "devices" / "platform" / "serial8250" / "tty" / tty;
        fs::create_directories(ttyDir);
        Link(ttyDir, tty);
    }
    const fs::path& Root() const { return root_; }

private:
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }
    void Link(const fs::path& target, const std::string& tty) {
        fs::create_directory_symlink(fs::relative(target, root_ / "class" / "tty"),
                                     root_ / "class" / "tty" / tty);
    }
    fs::path root_;
};

TEST(PortFinder, TwoAdaptersComeBackInDeviceTreeOrder) {
    test::TempFolder dir;
    FakeSysfs sys(dir.Path());
    sys.AddUsbTty("1-10", "067b", "USB-Serial Controller", "ttyUSB1");
    sys.AddUsbTty("1-2", "067b", "USB-Serial Controller", "ttyUSB7");
    sys.AddPlatformTty("ttyS0");
    std::vector<int> ports{99};
    ASSERT_TRUE(CPortFinder(sys.Root()).FindPorts(ports));
    EXPECT_EQ(ports, (std::vector<int>{7, 1}));
    EXPECT_EQ(CPortFinder(sys.Root()).DeviceName(sys.Root() / "class/tty/ttyUSB7"),
              "Prolific USB-to-Serial Comm Port (COM7)");
}

TEST(PortFinder, OtherDevicesAndNamesDifferingInCaseAreNotAdapters) {
    test::TempFolder dir;
    FakeSysfs sys(dir.Path());
    sys.AddUsbTty("1-1", "0403", "FT232R USB UART", "ttyUSB0");
    sys.AddUsbTty("1-3", "1a86", "PROLIFIC USB-to-Serial Comm Port", "ttyUSB2");
    sys.AddPlatformTty("ttyS0");
    CPortFinder finder(sys.Root());
    EXPECT_EQ(finder.DeviceName(sys.Root() / "class/tty/ttyUSB0"), "FT232R USB UART (COM0)");
    EXPECT_EQ(finder.DeviceName(sys.Root() / "class/tty/ttyUSB2"), "PROLIFIC USB-to-Serial Comm Port (COM2)");
    EXPECT_EQ(finder.DeviceName(sys.Root() / "class/tty/ttyS0"), "Unknown Device");
    // Nothing found: the caller's fallback candidates stay as they were.
    std::vector<int> ports{3, 4, 5};
    EXPECT_FALSE(finder.FindPorts(ports));
    EXPECT_EQ(ports, (std::vector<int>{3, 4, 5}));

    sys.AddUsbTty("1-4", "067B", "USB-Serial Controller D", "ttyUSB123");
    ASSERT_TRUE(finder.FindPorts(ports));
    EXPECT_EQ(ports, std::vector<int>{123});
}

TEST(PortFinder, AtMostTenPortsAndNoTreeAtAll) {
    test::TempFolder dir;
    FakeSysfs sys(dir.Path());
    for (int i = 0; i < 12; ++i)
        sys.AddUsbTty("1-" + std::to_string(i + 1), "067b", "x", "ttyUSB" + std::to_string(i));
    std::vector<int> ports;
    ASSERT_TRUE(CPortFinder(sys.Root()).FindPorts(ports));
    EXPECT_EQ(ports, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    std::vector<int> untouched{42};
    EXPECT_FALSE(CPortFinder(dir.Path() / "missing").FindPorts(untouched));
    EXPECT_EQ(untouched, std::vector<int>{42});
}

}  // namespace
}  // namespace vireon
