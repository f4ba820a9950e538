#include "vireon/hrv/SettingsRules.h"

#include <cctype>
#include <cstdio>

namespace vireon {

namespace {
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A stored value as the messages show it.
std::string ValueText(const SettingRule& rule, const AnalysisConfig& c) {
    return rule.IsBandEdge() ? Number(c.*rule.band) : std::to_string(c.*rule.whole);
}

std::optional<SettingProblem> CheckRange(const SettingRule& rule, const AnalysisConfig& c) {
    if (rule.Accepts(rule.ValueIn(c))) return std::nullopt;
    return SettingProblem{std::string(rule.name), OutOfRangeMessage(rule, ValueText(rule, c))};
}

std::string BandsText(const AnalysisConfig& c) {
    return "(VLF " + Number(c.VLF1) + "~" + Number(c.VLF2) + ", LF " + Number(c.LF1) + "~" + Number(c.LF2) +
           ", HF " + Number(c.HF1) + "~" + Number(c.HF2) + ")";
}
}  // namespace

const SettingRule* FindSettingRule(std::string_view name) {
    for (const SettingRule& rule : kSettingRules)
        if (SameName(rule.name, name)) return &rule;
    return nullptr;
}

std::string OutOfRangeMessage(const SettingRule& rule, std::string_view value) {
    return std::string(rule.name) + " = " + std::string(value) + ": " + std::string(rule.prompt);
}

std::optional<SettingProblem> CheckAnalysisConfig(const AnalysisConfig& config) {
    constexpr std::string_view kRangeOrder[] = {"VLF1", "VLF2",    "LF1",   "LF2",   "HF1",
                                                "HF2",  "AROrder", "Lamda", "Method"};
    for (std::string_view name : kRangeOrder)
        if (auto problem = CheckRange(*FindSettingRule(name), config)) return problem;
    return CheckBandOrder(config);
}

std::optional<SettingProblem> CheckBandOrder(const AnalysisConfig& config) {
    for (size_t i = 0; i < kBandOrderRules.size(); ++i) {
        const BandOrderRule& rule = kBandOrderRules[i];
        if (rule.holds(config)) continue;
        return SettingProblem{std::string(rule.field), "band rule " + std::to_string(i + 1) + " failed: " +
                                                           std::string(rule.text) + " " + BandsText(config)};
    }
    return std::nullopt;
}

std::optional<SettingProblem> RestoreRefusedBandEdge(AnalysisConfig& config, const AnalysisConfig& previous) {
    auto problem = CheckBandOrder(config);
    if (!problem) return problem;
    const SettingRule& rule = *FindSettingRule(problem->field);
    if (rule.band == &AnalysisConfig::HF2 && config.HF2 > 0.5f)
        config.HF2 = 0.5f;
    else
        config.*rule.band = previous.*rule.band;
    return problem;
}

}  // namespace vireon
