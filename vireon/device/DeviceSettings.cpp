#include "vireon/device/DeviceSettings.h"

namespace vireon {

namespace {
// Defaults of the settings keys. The access codes belong to the recorder's firmware;
// an installation whose recorders use other codes sets them in settings.json.
constexpr const char* kDefaultAccessCodeA = "VRN3HCR";
constexpr const char* kDefaultAccessCodeB = "30418275";
constexpr const char* kDefaultDevicePattern = "/dev/ttyUSB%d";
constexpr const char* kDefaultSysfsRoot = "/sys";
}  // namespace

DeviceSettings DeviceSettings::Defaults() {
    return DeviceSettings{kDefaultAccessCodeA, kDefaultAccessCodeB, kDefaultDevicePattern, kDefaultSysfsRoot};
}

DeviceSettings DeviceSettings::From(const SystemSettings& settings) {
    const DeviceSettings d = Defaults();
    return DeviceSettings{settings.GetString(kAccessCodeAKey, d.accessCodeA),
                          settings.GetString(kAccessCodeBKey, d.accessCodeB),
                          settings.GetString(kDevicePatternKey, d.devicePattern),
                          settings.GetString(kSysfsRootKey, d.sysfsRoot)};
}

DeviceSettings DeviceSettings::Load() { return From(SystemSettings::Load()); }

void DeviceSettings::StoreInto(SystemSettings& settings) const {
    settings.SetString(kAccessCodeAKey, accessCodeA);
    settings.SetString(kAccessCodeBKey, accessCodeB);
    settings.SetString(kDevicePatternKey, devicePattern);
    settings.SetString(kSysfsRootKey, sysfsRoot);
}

std::string DeviceSettings::DevicePath(int portNumber) const {
    std::string path = devicePattern;
    const auto at = path.find("%d");
    if (at == std::string::npos) return path;
    path.replace(at, 2, std::to_string(portNumber));
    return path;
}

}  // namespace vireon
