/*
 * Fills in missing recorder access codes in a JSON settings file and leaves every other part of it
 * alone. WriteAccessCodes first checks the whole file. It may be absent or blank; otherwise it
 * must be a JSON object whose code entries, where present, have the length and characters that
 * kRules demands. Only when every rule passes are the missing codes drawn with RandomCode and
 * written through SystemSettings, so a refusal returns before anything is written.
 */
#include "SettingsFile.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "vireon/common/SystemSettings.h"
#include "vireon/device/DeviceSettings.h"

namespace vireon::emulator {

namespace {

namespace fs = std::filesystem;

// A code of `length` characters drawn from `alphabet` by the system's random source.
std::string RandomCode(size_t length, const std::string& alphabet) {
    // A fresh random_device on each call; pick spans the indices 0 to size-1, so the alphabet must
    // not be empty.
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string code;
    for (size_t i = 0; i < length; ++i) code += alphabet[pick(source)];
    return code;
}

// An empty string also passes, but the length check beside it rules that out for every rule.
bool AllDigits(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

struct CodeRule {
    const char* key;  // dotted settings key
    size_t length;
    bool digits;
    const char* form;  // for the message
    const char* alphabet;
};

// The code-A alphabet has 32 characters and leaves out I, O, 0 and 1; code B is checked as digits
// only.
constexpr CodeRule kRules[] = {
    {kAccessCodeAKey, 7, false, "text of 7 characters", "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"},
    {kAccessCodeBKey, 8, true, "text of 8 digits", "0123456789"},
};

// "recorder.accessCodeA" as the pointer /recorder/accessCodeA.
nlohmann::json::json_pointer Pointer(std::string dotted) {
    for (char& c : dotted)
        if (c == '.') c = '/';
    return nlohmann::json::json_pointer("/" + dotted);
}

WriteSettingsResult Refuse(const fs::path& file, const std::string& why) {
    WriteSettingsResult r;
    r.error.append("\"").append(file.string()).append("\" ").append(why).append("; it was left unchanged");
    return r;
}

}  // namespace

WriteSettingsResult WriteAccessCodes(const fs::path& file) {
    std::error_code ec;
    nlohmann::json json = nlohmann::json::object();
    // symlink_status makes a dangling link count as present, and is_regular_file, which follows
    // links, then refuses it; a file that does not exist keeps json as an empty object.
    if (fs::exists(fs::symlink_status(file, ec))) {
        if (!fs::is_regular_file(file, ec)) return Refuse(file, "is not a regular file");
        std::ifstream in(file, std::ios::binary);
        if (!in) return Refuse(file, "cannot be read");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Reaching the end of the file only sets eof and fail; bad() catches a read that broke off
        // partway.
        if (in.bad()) return Refuse(file, "cannot be read");
        // A file of nothing but blanks holds nothing that could be lost: no settings yet.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
            // With exceptions off, invalid text yields a discarded value instead of throwing.
            json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
            if (json.is_discarded()) return Refuse(file, "is not valid JSON");
            if (!json.is_object()) return Refuse(file, "does not hold a JSON object");
        }
    }

    std::vector<const CodeRule*> missing;
    for (const CodeRule& rule : kRules) {
        const auto pointer = Pointer(rule.key);
        const auto parent = pointer.parent_pointer();
        // For "/recorder/accessCodeA" the parent is "/recorder"; if that holds a string or a
        // number, the code could not be stored under it, and substr(1) drops the slash for the
        // message.
        if (json.contains(parent) && !json.at(parent).is_object())
            return Refuse(file, "has a " + parent.to_string().substr(1) + " that is not an object");
        if (!json.contains(pointer)) {
            missing.push_back(&rule);
            continue;
        }
        const nlohmann::json& code = json.at(pointer);
        // For code B, "1234567" fails on length and "1234567a" fails on digits; one bad code
        // refuses the file even when the other is missing.
        const bool good = code.is_string() && code.get<std::string>().size() == rule.length &&
                          (!rule.digits || AllDigits(code.get<std::string>()));
        if (!good) return Refuse(file, std::string("has a ") + rule.key + " that is not " + rule.form);
    }
    WriteSettingsResult result;
    result.ok = true;
    // Both codes valid: ok is true, written stays false and the file is not rewritten.
    if (missing.empty()) return result;

    // Every other key stays as the file has it.
    SystemSettings settings = SystemSettings::LoadFile(file);
    for (const CodeRule* rule : missing)
        settings.SetString(rule->key, RandomCode(rule->length, rule->alphabet));
    // A failed save reports ok false with written still false.
    if (!settings.Save(file)) {
        result.ok = false;
        result.error.append("cannot write \"").append(file.string()).append("\"");
        return result;
    }
    result.written = true;
    return result;
}

}  // namespace vireon::emulator
