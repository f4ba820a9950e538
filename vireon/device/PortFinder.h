#pragma once
// CPortFinder: the serial ports of the recorder's USB-to-serial adapters. Walks
// sysfs (<root>/class/tty, up to each tty's USB device); every tty on a Prolific
// USB device (vendor 067b) carries the name "Prolific USB-to-Serial Comm Port (COMn)",
// n being the tty's index, and the port number is taken from that name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireon {

inline constexpr std::string_view kAdapterName = "Prolific USB-to-Serial Comm Port";
inline constexpr size_t kMaxPorts = 10;

// The port number in a device name: only names whose first 32 characters are the
// adapter name exactly (case matters) count; the number is what follows the last
// "COM", read in full ("(COM123)" gives 123); non-digits give 0.
std::optional<int> PortNumberFromName(std::string_view name);

class CPortFinder {
public:
    explicit CPortFinder(std::filesystem::path sysfsRoot);

    // Replaces `ports` with the found ports (at most 10, in device-tree order) and returns
    // true; returns false and leaves `ports` untouched when none was found, so a
    // caller may pre-fill it with fallback candidates.
    bool FindPorts(std::vector<int>& ports);

    // A tty's display name: the adapter name with "(COMn)" for a Prolific device,
    // the USB product name with "(COMn)" for another USB device, "Unknown Device"
    // when neither can be read.
    std::string DeviceName(const std::filesystem::path& ttyEntry) const;

private:
    std::filesystem::path root_;
};

}  // namespace vireon
