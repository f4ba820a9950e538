// vireon-cli settings: shows the analysis settings of the database, or changes
// them with --set KEY=VALUE after the checks of the settings dialog.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliOutput.h"
#include "CliRegistry.h"
#include "vireon/hrv/SettingsRules.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::cli {
namespace {

double JsonFloat(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The saved keys, as `--set` and the messages name them.
std::string KeyList() {
    std::string keys;
    for (const SettingRule& rule : kSettingRules) keys += (keys.empty() ? "" : " ") + std::string(rule.name);
    return keys;
}

// Applies one KEY=VALUE to the settings, or ends the command with the reason. The
// value's range is checked with the others once all are applied.
void Apply(const std::string& assignment, AnalysisConfig& config) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) FailWith("--set takes KEY=VALUE, not \"" + assignment + "\"");
    const std::string key = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    const SettingRule* rule = FindSettingRule(key);
    if (rule == nullptr) {
        if (Lower(key) == "rs") FailWith("RS is not a saved setting");
        FailWith("unknown setting \"" + key + "\" (keys: " + KeyList() + ")");
    }
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (rule->IsBandEdge()) {
        float v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last || !std::isfinite(v)) FailWith(OutOfRangeMessage(*rule, value));
        config.*rule->band = v;
    } else {
        int32_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) FailWith(OutOfRangeMessage(*rule, value));
        config.*rule->whole = v;
    }
}

void Print(const AnalysisConfig& c, bool asJson) {
    if (asJson) {
        nlohmann::json settings = nlohmann::json::object();
        for (const SettingRule& rule : kSettingRules) {
            const std::string name(rule.name);
            if (rule.IsBandEdge())
                settings[name] = JsonFloat(c.*rule.band);
            else
                settings[name] = c.*rule.whole;
        }
        PrintJson(nlohmann::json{{"settings", std::move(settings)}});
    } else {
        for (const SettingRule& rule : kSettingRules) {
            const int width = static_cast<int>(rule.name.size());
            if (rule.IsBandEdge())
                std::printf("%-9.*s%g\n", width, rule.name.data(), JsonFloat(c.*rule.band));
            else
                std::printf("%-9.*s%d\n", width, rule.name.data(), c.*rule.whole);
        }
    }
    std::fflush(stdout);
}

struct SettingsOptions {
    std::vector<std::string> assignments;
    bool json = false;
};

void RunSettings(const SettingsOptions& o) {
    StderrReporter reporter;
    CRecordDatabase db(reporter);
    // Showing only reads; a change creates the database when it is missing.
    const bool change = !o.assignments.empty();
    const std::filesystem::path file = change ? DatabasePath() : ExistingDatabasePath();
    if (!(change ? db.OpenOrCreate(file) : db.OpenExisting(file)))
        FailWith("cannot open the database " + file.string());
    // The stored row as it is, so a row that breaks the rules can be shown and put right.
    std::optional<AnalysisConfig> stored;
    if (!db.LoadStoredConfig(stored)) FailWith("cannot read the settings of " + file.string());
    const bool found = stored.has_value();
    AnalysisConfig config = stored.value_or(DefaultAnalysisConfig());
    if (change) {
        if (!found) FailWith("the database has no settings row; nothing was saved");
        for (const std::string& a : o.assignments) Apply(a, config);
        if (const auto problem = CheckAnalysisConfig(config))
            FailWith(problem->message + " Nothing was saved.");
        if (!db.SaveConfig(config)) FailWith("the settings were not saved");
        if (!db.LoadConfig(stored) || !stored) FailWith("cannot read the settings of " + file.string());
        config = *stored;
    } else if (!found) {
        std::fprintf(stderr, "vireon-cli: the database has no settings row; these are the defaults\n");
    } else if (const auto problem = CheckAnalysisConfig(config)) {
        std::fprintf(
            stderr,
            "vireon-cli: these stored settings break the rules (%s); no recording is processed until "
            "they are changed with --set\n",
            problem->message.c_str());
    }
    Print(config, o.json);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* cmd = app.add_subcommand("settings", "Show the analysis settings, or change them with --set");
    cmd->add_option("--set", options->assignments, "KEY=VALUE, keys as in AnalysisConfig (VLF1 ... AROrder)")
        ->expected(1, -1);
    cmd->add_flag("--json", options->json, "Print one JSON object");
    cmd->callback([options] { RunSettings(*options); });
});

}  // namespace
}  // namespace vireon::cli
