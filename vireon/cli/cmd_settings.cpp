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
#include "vireon/storage/ConfigValidation.h"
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

struct FloatKey {
    const char* name;
    float AnalysisConfig::*field;
};
struct IntKey {
    const char* name;
    int32_t AnalysisConfig::*field;
    const char* rangeText;
};
constexpr FloatKey kFloatKeys[] = {{"VLF1", &AnalysisConfig::VLF1}, {"VLF2", &AnalysisConfig::VLF2},
                                   {"LF1", &AnalysisConfig::LF1},   {"LF2", &AnalysisConfig::LF2},
                                   {"HF1", &AnalysisConfig::HF1},   {"HF2", &AnalysisConfig::HF2}};
constexpr IntKey kIntKeys[] = {
    {"Method", &AnalysisConfig::Method, "0 (first order polynomial), 1 (second order polynomial) or 2 (smooth priors)"},
    {"Lamda", &AnalysisConfig::Lamda, "an integer between 1 and 500"},
    {"AROrder", &AnalysisConfig::AROrder, "an integer between 1 and 99"}};

// Applies one KEY=VALUE to the settings, or ends the command with the reason.
void Apply(const std::string& assignment, AnalysisConfig& config) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) FailWith("--set takes KEY=VALUE, not \"" + assignment + "\"");
    const std::string key = Lower(assignment.substr(0, eq));
    const std::string value = assignment.substr(eq + 1);
    const char* first = value.data();
    const char* last = value.data() + value.size();
    for (const FloatKey& k : kFloatKeys) {
        if (key != Lower(k.name)) continue;
        float v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last || !std::isfinite(v))
            FailWith(std::string(k.name) + " = " + value + ": Please enter a number between 0 and 0.5.");
        config.*k.field = v;
        return;
    }
    for (const IntKey& k : kIntKeys) {
        if (key != Lower(k.name)) continue;
        int32_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last)
            FailWith(std::string(k.name) + " = " + value + ": " + k.name + " must be " + k.rangeText + ".");
        config.*k.field = v;
        return;
    }
    if (key == "rs") FailWith("RS is not a saved setting");
    FailWith("unknown setting \"" + assignment.substr(0, eq) +
             "\" (keys: VLF1 VLF2 LF1 LF2 HF1 HF2 Method Lamda AROrder)");
}

void Print(const AnalysisConfig& c, bool asJson) {
    if (asJson) {
        const nlohmann::json out = {{"settings",
                                     {{"VLF1", JsonFloat(c.VLF1)}, {"VLF2", JsonFloat(c.VLF2)},
                                      {"LF1", JsonFloat(c.LF1)},   {"LF2", JsonFloat(c.LF2)},
                                      {"HF1", JsonFloat(c.HF1)},   {"HF2", JsonFloat(c.HF2)},
                                      {"Method", c.Method},        {"Lamda", c.Lamda},
                                      {"AROrder", c.AROrder}}}};
        PrintJson(out);
    } else {
        std::printf("VLF1     %g\nVLF2     %g\nLF1      %g\nLF2      %g\nHF1      %g\nHF2      %g\nMethod   %d\n"
                    "Lamda    %d\nAROrder  %d\n",
                    JsonFloat(c.VLF1), JsonFloat(c.VLF2), JsonFloat(c.LF1), JsonFloat(c.LF2), JsonFloat(c.HF1),
                    JsonFloat(c.HF2), c.Method, c.Lamda, c.AROrder);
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
        const ConfigCheck check = ValidateAnalysisConfig(config);
        if (!check.ok) FailWith(check.message + " Nothing was saved.");
        if (!db.SaveConfig(config)) FailWith("the settings were not saved");
        if (!db.LoadConfig(stored) || !stored) FailWith("cannot read the settings of " + file.string());
        config = *stored;
    } else if (!found) {
        std::fprintf(stderr, "vireon-cli: the database has no settings row; these are the defaults\n");
    } else if (const ConfigCheck check = ValidateAnalysisConfig(config); !check.ok) {
        std::fprintf(
            stderr,
            "vireon-cli: these stored settings break the rules (%s); no recording is processed until "
            "they are changed with --set\n",
            check.message.c_str());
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
