// settings.json over any text: only a JSON object is taken, and every getter reads
// what the tree holds (text for GetString, whole numbers for GetInt, the fallback
// otherwise). The device settings read from it store back into an equal reading,
// and the tree survives being written and read again.
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "vireon/common/SystemSettings.h"
#include "vireon/device/DeviceSettings.h"

using namespace vireon;
using nlohmann::json;

namespace {

constexpr const char* kFallback =
    "\x01"
    "fallback";
constexpr int kIntFallback = -123456789;

// The settings' tree, read back from the text they give.
json TreeOf(const SystemSettings& settings) { return json::parse(settings.Text()); }

bool SameDevice(const DeviceSettings& a, const DeviceSettings& b) {
    return a.accessCodeA == b.accessCodeA && a.accessCodeB == b.accessCodeB &&
           a.devicePattern == b.devicePattern && a.sysfsRoot == b.sysfsRoot;
}

// Checks both getters at every node reachable by a dotted key (keys that hold no
// dot and are not empty), and at a missing key below it.
void CheckTree(const SystemSettings& settings, const json& node, const std::string& key, int depth) {
    if (!key.empty()) {
        const std::string text = settings.GetString(key, kFallback);
        FUZZ_CHECK(text == (node.is_string() ? node.get<std::string>() : std::string(kFallback)));
        const int number = settings.GetInt(key, kIntFallback);
        FUZZ_CHECK(number == (node.is_number_integer() ? node.get<int>() : kIntFallback));
        FUZZ_CHECK(settings.GetString(key + ".\x02missing", kFallback) == kFallback);
    }
    if (!node.is_object() || depth > 8) return;
    for (const auto& [name, child] : node.items()) {
        if (name.empty() || name.find('.') != std::string::npos) continue;
        CheckTree(settings, child, key.empty() ? name : key + "." + name, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SystemSettings settings = SystemSettings::FromText(text);
    FUZZ_CHECK(TreeOf(settings).is_object());
    const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(TreeOf(settings) == (parsed.is_object() ? parsed : json::object()));

    CheckTree(settings, TreeOf(settings), "", 0);

    // The device settings: each key or its default, and a store that reads back equal.
    const DeviceSettings device = DeviceSettings::From(settings);
    const DeviceSettings defaults = DeviceSettings::Defaults();
    FUZZ_CHECK(device.accessCodeA == settings.GetString(kAccessCodeAKey, defaults.accessCodeA));
    FUZZ_CHECK(device.accessCodeB == settings.GetString(kAccessCodeBKey, defaults.accessCodeB));
    FUZZ_CHECK(device.devicePattern == settings.GetString(kDevicePatternKey, defaults.devicePattern));
    FUZZ_CHECK(device.sysfsRoot == settings.GetString(kSysfsRootKey, defaults.sysfsRoot));
    const bool digits = device.accessCodeB.find_first_not_of("0123456789") == std::string::npos;
    FUZZ_CHECK(device.HasAccessCodes() ==
               (device.accessCodeA.size() == 7 && device.accessCodeB.size() == 8 && digits));
    for (int port : {0, 7, -1, 2147483647}) {
        const std::string path = device.DevicePath(port);
        const size_t at = device.devicePattern.find("%d");
        if (at == std::string::npos)
            FUZZ_CHECK(path == device.devicePattern);
        else
            FUZZ_CHECK(path == device.devicePattern.substr(0, at) + std::to_string(port) +
                                   device.devicePattern.substr(at + 2));
    }
    SystemSettings stored = settings;
    device.StoreInto(stored);
    FUZZ_CHECK(TreeOf(stored).is_object());
    FUZZ_CHECK(SameDevice(DeviceSettings::From(stored), device));

    // Written out (as Save does) and read back, the tree is the same.
    FUZZ_CHECK(TreeOf(SystemSettings::FromText(stored.Text())) == TreeOf(stored));
    return 0;
}
