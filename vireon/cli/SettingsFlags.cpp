#include "SettingsFlags.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "vireon/hrv/SettingsRules.h"

namespace vireon::cli {

namespace {
const SettingRule& Rule(std::string_view name) { return *FindSettingRule(name); }

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// "1 to 500"
std::string Limits(const SettingRule& rule) { return Number(rule.low) + " to " + Number(rule.high); }

// "0, 1 or 2": every value of a rule with a few choices.
std::string Choices(const SettingRule& rule) {
    std::string text;
    for (double v = rule.low; v <= rule.high; ++v) {
        if (!text.empty()) text += v == rule.high ? " or " : ", ";
        text += Number(v);
    }
    return text;
}

// The six band names joined by commas: "VLF1,VLF2,LF1,LF2,HF1,HF2".
std::string BandNames() {
    std::string text;
    for (const SettingRule& rule : kSettingRules)
        if (rule.IsBandEdge()) text += (text.empty() ? "" : ",") + std::string(rule.name);
    return text;
}

// Six comma-separated numbers inside the band edges' range, written into the band
// edges of `config` in the order of the rules.
bool ParseBands(const std::string& text, AnalysisConfig& config) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    if (parts.size() != 6 || (!text.empty() && text.back() == ',')) return false;
    size_t next = 0;
    for (const SettingRule& rule : kSettingRules) {
        if (!rule.IsBandEdge()) continue;
        const char* begin = parts[next++].c_str();
        char* end = nullptr;
        const float v = std::strtof(begin, &end);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        if (end == begin || (end && *end != '\0') || !std::isfinite(v) || v < rule.low || v > rule.high)
            return false;
        config.*rule.band = v;
    }
    return true;
}

// Sets a whole-number setting from its flag; the message names the flag.
std::optional<std::string> ApplyWhole(const std::optional<int>& flag, std::string_view name, bool choice,
                                      AnalysisConfig& config) {
    if (!flag) return std::nullopt;
    const SettingRule& rule = Rule(name);
    if (*flag < rule.low || *flag > rule.high) {
        std::string option = "--" + std::string(name);
        for (char& ch : option) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return option + " must be " + (choice ? Choices(rule) : "from " + Limits(rule));
    }
    config.*rule.whole = *flag;
    return std::nullopt;
}
}  // namespace

void AddSettingsFlags(CLI::App& command, SettingsFlags& flags) {
    command.add_option("--method", flags.method,
                       "Detrending: 0 first-order, 1 second-order polynomial, 2 smoothness priors");
    command.add_option("--lamda", flags.lamda, "Smoothness-priors lambda (" + Limits(Rule("Lamda")) + ")");
    command.add_option("--arorder", flags.arorder,
                       "Order of the autoregressive model (" + Limits(Rule("AROrder")) + ")");
    command.add_option("--bands", flags.bands,
                       "Band edges in Hz: " + BandNames() + " (each " + Limits(Rule("VLF1")) + ")");
}

std::optional<std::string> ApplySettingsFlags(const SettingsFlags& flags, AnalysisConfig& config) {
    AnalysisConfig c = config;
    if (auto bad = ApplyWhole(flags.method, "Method", true, c)) return bad;
    if (auto bad = ApplyWhole(flags.lamda, "Lamda", false, c)) return bad;
    if (auto bad = ApplyWhole(flags.arorder, "AROrder", false, c)) return bad;
    if (flags.bands && !ParseBands(*flags.bands, c))
        return "--bands needs six numbers from " + Limits(Rule("VLF1")) + ": " + BandNames();
    if (const auto problem = CheckAnalysisConfig(c))
        return flags.bands ? "--bands: " + problem->message : problem->message;
    config = c;
    return std::nullopt;
}

}  // namespace vireon::cli
