#include "SystemSettings.h"

#include "DataDirectory.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

namespace vireon {

struct SystemSettings::Tree {
    nlohmann::json json = nlohmann::json::object();
};

namespace {

// The node at a dotted key, or null when a part of the key is missing.
const nlohmann::json* Find(const nlohmann::json& root, const std::string& dottedKey) {
    const nlohmann::json* node = &root;
    std::stringstream keys(dottedKey);
    std::string key;
    while (std::getline(keys, key, '.')) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

}  // namespace

SystemSettings::SystemSettings() : tree_(std::make_unique<Tree>()) {}
SystemSettings::~SystemSettings() = default;
SystemSettings::SystemSettings(const SystemSettings& other) : tree_(std::make_unique<Tree>(*other.tree_)) {}
SystemSettings& SystemSettings::operator=(const SystemSettings& other) {
    if (this != &other) *tree_ = *other.tree_;
    return *this;
}
// A moved-from object keeps a tree of its own, so every call on it stays valid.
SystemSettings::SystemSettings(SystemSettings&& other) : tree_(std::make_unique<Tree>()) {
    std::swap(tree_, other.tree_);
}
SystemSettings& SystemSettings::operator=(SystemSettings&& other) {
    std::swap(tree_, other.tree_);
    return *this;
}

SystemSettings SystemSettings::Load() { return LoadFile(DataDirectoryPath() / "settings.json"); }

SystemSettings SystemSettings::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return SystemSettings{};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return SystemSettings{};
    return FromText(text);
}

SystemSettings SystemSettings::FromText(std::string_view text) {
    SystemSettings settings;
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) settings.tree_->json = std::move(parsed);
    return settings;
}

std::string SystemSettings::GetString(const std::string& dottedKey, const std::string& fallback) const {
    const nlohmann::json* node = Find(tree_->json, dottedKey);
    return node && node->is_string() ? node->get<std::string>() : fallback;
}

int SystemSettings::GetInt(const std::string& dottedKey, int fallback) const {
    const nlohmann::json* node = Find(tree_->json, dottedKey);
    return node && node->is_number_integer() ? node->get<int>() : fallback;
}

std::vector<std::string> SystemSettings::GetStringList(const std::string& dottedKey) const {
    std::vector<std::string> list;
    const nlohmann::json* node = Find(tree_->json, dottedKey);
    if (node && node->is_string()) list.push_back(node->get<std::string>());
    if (node && node->is_array()) {
        for (const nlohmann::json& item : *node)
            if (item.is_string()) list.push_back(item.get<std::string>());
    }
    return list;
}

void SystemSettings::SetString(const std::string& dottedKey, const std::string& value) {
    nlohmann::json* node = &tree_->json;
    std::stringstream keys(dottedKey);
    std::string key;
    while (std::getline(keys, key, '.')) {
        if (!node->is_object()) *node = nlohmann::json::object();
        node = &(*node)[key];
    }
    *node = value;
}

std::string SystemSettings::Text() const {
    return tree_->json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool SystemSettings::Save(const std::filesystem::path& file) const {
    // The file may hold secrets (access codes, the upload account): it is written
    // beside the target with mode 0600 from the start and renamed into place, so
    // no reader ever sees it half written or with wider rights.
    const std::string text = Text() + "\n";
    std::string temp = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace vireon
