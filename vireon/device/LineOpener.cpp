#include "vireon/device/LineOpener.h"

#include "vireon/device/DeviceCommands.h"
#include "vireon/device/SerialPort.h"

namespace vireon {

std::unique_ptr<ByteStream> SerialLineOpener::Open(const std::string& devicePath) {
    // The pattern is not used: the port is opened by its path.
    auto port = std::make_unique<CSerialPort>(std::string());
    if (!port->OpenPath(devicePath, kRecorderBaudRate)) return nullptr;
    return port;
}

}  // namespace vireon
