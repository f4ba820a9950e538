/*
 * Finds the serial ports of USB-to-serial adapters by walking sysfs. Each tty under class/tty is
 * kept only if a USB device with idVendor sits above it. The kept ttys are sorted by canonical
 * device path in natural order, and each is given a display name. A port number comes from that
 * name only when it carries the adapter prefix. FindPorts returns at most kMaxPorts numbers and
 * changes the caller's vector only on success.
 */
#include "vireon/device/PortFinder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace vireon {

namespace fs = std::filesystem;

std::optional<int> PortNumberFromName(std::string_view name) {
    if (name.size() < kAdapterName.size() || name.substr(0, kAdapterName.size()) != kAdapterName)
        return std::nullopt;
    // The last "COM" is used. A name with the prefix but no "COM" gives an empty rest and
    // therefore 0.
    const auto com = name.rfind("COM");
    std::string_view rest = com == std::string_view::npos ? std::string_view{} : name.substr(com + 3);
    std::string digits;
    for (char c : rest) {
        // Parentheses are skipped rather than ending the scan, so "(COM7)" yields the digits of
        // "7)", which is 7.
        if (c == '(' || c == ')') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        digits += c;
        if (digits.size() > 9) break;  // keep the number within int
    }
    return digits.empty() ? 0 : std::stoi(digits);
}

namespace {

// Returns only the first line of the attribute file with trailing whitespace removed, such as the
// newline sysfs adds. A missing or unreadable file gives an empty string.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Used so the vendor comparison ignores case, meaning "067B" matches "067b".
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The index at the end of a tty name ("ttyUSB12" -> 12).
std::optional<int> TtyIndex(const std::string& name) {
    // Only the trailing digits count. A name with no trailing digits, or more than 9 of them,
    // gives no index.
    size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    if (i == name.size() || name.size() - i > 9) return std::nullopt;
    return std::stoi(name.substr(i));
}

// The USB device above a tty's device folder: the first folder upward with idVendor.
std::optional<fs::path> UsbDeviceOf(const fs::path& ttyEntry, const fs::path& root) {
    std::error_code ec;
    // The class/tty entry is a symlink. Resolving it leads into the device tree, where the USB
    // device is one of the parent folders.
    fs::path dir = fs::canonical(ttyEntry, ec);
    if (ec) return std::nullopt;
    const fs::path top = fs::weakly_canonical(root, ec);
    // The upward walk stops at the sysfs root, at the filesystem root, or after 32 levels,
    // whichever comes first.
    for (int depth = 0; depth < 32 && !dir.empty() && dir != top && dir != dir.root_path(); ++depth) {
        if (fs::exists(dir / "idVendor", ec)) return dir;
        dir = dir.parent_path();
    }
    return std::nullopt;
}

// Orders device paths the way a tree walk meets them: digit runs compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
    // For example, "ttyUSB2" sorts before "ttyUSB10" because the digit runs compare as 2 < 10
    // rather than character by character.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i]));
        const bool db = std::isdigit(static_cast<unsigned char>(b[j]));
        if (da && db) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            std::string_view na(a.data() + i, ie - i), nb(b.data() + j, je - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            // With leading zeros stripped, a longer digit run is the larger number, so "10" > "9".
            // Equal lengths compare lexically, and equal runs continue the scan.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one path is a prefix of the other, the shorter remainder sorts first. Identical strings
    // give false.
    return a.size() - i < b.size() - j;
}

}  // namespace

CPortFinder::CPortFinder(fs::path sysfsRoot) : root_(std::move(sysfsRoot)) {}

std::string CPortFinder::DeviceName(const fs::path& ttyEntry) const {
    const auto usb = UsbDeviceOf(ttyEntry, root_);
    const auto index = TtyIndex(ttyEntry.filename().string());
    if (!usb || !index) return "Unknown Device";
    const std::string com = " (COM" + std::to_string(*index) + ")";
    // The Prolific name is used whatever the product attribute says.
    if (Lower(ReadAttribute(*usb / "idVendor")) == "067b") return std::string(kAdapterName) + com;
    const std::string product = ReadAttribute(*usb / "product");
    if (!product.empty()) return product + com;
    return "Unknown Device";
}

bool CPortFinder::FindPorts(std::vector<int>& ports) {
    std::error_code ec;
    struct Found {
        std::string devicePath;
        fs::path entry;
    };
    std::vector<Found> ttys;
    // A missing or unreadable class/tty folder sets `ec` and ends the loop, which leads to the
    // false return.
    for (fs::directory_iterator it(root_ / "class" / "tty", ec), end; !ec && it != end; it.increment(ec)) {
        // Only ttys on a USB device are examined (a console or a built-in UART has none).
        if (!UsbDeviceOf(it->path(), root_)) continue;
        std::error_code ec2;
        // If canonicalisation fails, the sort key is an empty string, which sorts before every
        // other path.
        ttys.push_back({fs::canonical(it->path(), ec2).string(), it->path()});
    }
    std::sort(ttys.begin(), ttys.end(),
              [](const Found& a, const Found& b) { return NaturalLess(a.devicePath, b.devicePath); });
    std::vector<int> found;
    for (const Found& tty : ttys) {
        if (found.size() >= kMaxPorts) break;
        // A non-Prolific tty is named after its product, and PortNumberFromName rejects that name.
        // As a result, only Prolific adapters contribute port numbers.
        if (auto n = PortNumberFromName(DeviceName(tty.entry))) found.push_back(*n);
    }
    if (found.empty()) return false;
    ports = std::move(found);
    return true;
}

}  // namespace vireon
