#include "SystemSettings.h"

#include "DataDirectory.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace vireon {

SystemSettings SystemSettings::Load() { return LoadFile(DataDirectoryPath() / "settings.json"); }

SystemSettings SystemSettings::LoadFile(const std::filesystem::path& file) {
    SystemSettings settings;
    std::ifstream in(file);
    if (!in) return settings;
    nlohmann::json parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) settings.json_ = std::move(parsed);
    return settings;
}

const nlohmann::json* SystemSettings::Find(const std::string& dottedKey) const {
    const nlohmann::json* node = &json_;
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

std::string SystemSettings::GetString(const std::string& dottedKey, const std::string& fallback) const {
    const nlohmann::json* node = Find(dottedKey);
    return node && node->is_string() ? node->get<std::string>() : fallback;
}

int SystemSettings::GetInt(const std::string& dottedKey, int fallback) const {
    const nlohmann::json* node = Find(dottedKey);
    return node && node->is_number_integer() ? node->get<int>() : fallback;
}

void SystemSettings::SetString(const std::string& dottedKey, const std::string& value) {
    nlohmann::json* node = &json_;
    std::stringstream keys(dottedKey);
    std::string key;
    while (std::getline(keys, key, '.')) {
        if (!node->is_object()) *node = nlohmann::json::object();
        node = &(*node)[key];
    }
    *node = value;
}

bool SystemSettings::Save(const std::filesystem::path& file) const {
    {
        std::ofstream out(file, std::ios::trunc);
        if (!out) return false;
        out << json_.dump(2) << '\n';
        if (!out) return false;
    }
    // The file may hold secrets (access codes, the upload account): owner only.
    return ::chmod(file.c_str(), 0600) == 0;
}

}  // namespace vireon
