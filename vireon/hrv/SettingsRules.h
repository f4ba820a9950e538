#pragma once
// The rules the analysis settings must pass before they are saved or used: the
// range of each value, then the order of the band limits (each band inside
// 0..0.5 Hz and not below the band before it). The settings dialog, the
// command line's `settings --set` and analysis flags, and the database's check of
// its stored row all use these, with these messages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vireon/hrv/AnalysisConfig.h"

namespace vireon {

// The accepted range of one value of AnalysisConfig.
struct SettingRule {
    std::string_view name;                     // as in AnalysisConfig and the Configs row
    float AnalysisConfig::*band = nullptr;     // a band edge in Hz, or
    int32_t AnalysisConfig::*whole = nullptr;  // a whole number (Method, Lamda, AROrder)
    double low = 0.0;                          // smallest accepted value
    double high = 0.0;                         // largest accepted value
    std::string_view prompt;                   // what the user reads when a value is outside them

    bool IsBandEdge() const { return band != nullptr; }
    double ValueIn(const AnalysisConfig& c) const { return band != nullptr ? c.*band : c.*whole; }
    bool Accepts(double value) const { return value >= low && value <= high; }  // NaN fails
};

// The nine saved settings, in the order of AnalysisConfig (RS is no setting).
inline constexpr std::array<SettingRule, 9> kSettingRules = {{
    {"VLF1", &AnalysisConfig::VLF1, nullptr, 0.0, 0.5, "Please enter a number between 0 and 0.5."},
    {"VLF2", &AnalysisConfig::VLF2, nullptr, 0.0, 0.5, "Please enter a number between 0 and 0.5."},
    {"LF1", &AnalysisConfig::LF1, nullptr, 0.0, 0.5, "Please enter a number between 0 and 0.5."},
    {"LF2", &AnalysisConfig::LF2, nullptr, 0.0, 0.5, "Please enter a number between 0 and 0.5."},
    {"HF1", &AnalysisConfig::HF1, nullptr, 0.0, 0.5, "Please enter a number between 0 and 0.5."},
    {"HF2", &AnalysisConfig::HF2, nullptr, 0.0, 0.5, "Please enter a number between 0 and 0.5."},
    {"Method", nullptr, &AnalysisConfig::Method, 0.0, 2.0,
     "the method must be 0 (first order polynomial), 1 (second order polynomial) or 2 (smooth priors)."},
    {"Lamda", nullptr, &AnalysisConfig::Lamda, 1.0, 500.0, "Please enter an integer between 1 and 500."},
    {"AROrder", nullptr, &AnalysisConfig::AROrder, 1.0, 99.0, "Please enter an integer between 1 and 99."},
}};

// One rule of the order of the band limits; `field` is the limit the rule is about.
struct BandOrderRule {
    std::string_view field;
    std::string_view text;
    bool (*holds)(const AnalysisConfig&);
};

// Checked in this order after the ranges; the first that fails ends the check.
inline constexpr std::array<BandOrderRule, 6> kBandOrderRules = {{
    {"VLF1", "0 <= VLF lower <= 0.5 and VLF lower <= VLF upper",
     [](const AnalysisConfig& c) { return c.VLF1 >= 0.0f && c.VLF1 <= 0.5f && c.VLF1 <= c.VLF2; }},
    {"VLF2", "0 < VLF upper <= 0.5 and VLF upper >= VLF lower",
     [](const AnalysisConfig& c) { return c.VLF2 > 0.0f && c.VLF2 <= 0.5f && c.VLF2 >= c.VLF1; }},
    {"LF1", "0 < LF lower <= 0.5 and LF lower >= VLF upper",
     [](const AnalysisConfig& c) { return c.LF1 > 0.0f && c.LF1 <= 0.5f && c.LF1 >= c.VLF2; }},
    {"LF2", "0 < LF upper <= 0.5 and LF upper >= LF lower",
     [](const AnalysisConfig& c) { return c.LF2 > 0.0f && c.LF2 <= 0.5f && c.LF2 >= c.LF1; }},
    {"HF1", "0 < HF lower <= 0.5 and HF lower >= LF upper",
     [](const AnalysisConfig& c) { return c.HF1 > 0.0f && c.HF1 <= 0.5f && c.HF1 >= c.LF2; }},
    {"HF2", "0 < HF upper <= 0.5 and HF upper >= HF lower",
     [](const AnalysisConfig& c) { return c.HF2 > 0.0f && c.HF2 <= 0.5f && c.HF2 >= c.HF1; }},
}};

// A failed rule: the value it is about ("LF1") and the message for the user.
struct SettingProblem {
    std::string field;
    std::string message;
};

// The rule of a setting by its name, any case ("lamda" finds Lamda); none for an
// unknown name.
const SettingRule* FindSettingRule(std::string_view name);

// "<name> = <value>: <prompt>", the message of a value that is not in its range
// or cannot be read; `value` as the user wrote it or as it is stored.
std::string OutOfRangeMessage(const SettingRule& rule, std::string_view value);

// The ranges, in the order the settings dialog reads its fields (the six band
// edges, the AR order, lambda, then the method), then the band order. Returns the
// first rule that fails, or nothing when the settings pass.
std::optional<SettingProblem> CheckAnalysisConfig(const AnalysisConfig& config);

// The six band order rules alone, in order; the first that fails.
std::optional<SettingProblem> CheckBandOrder(const AnalysisConfig& config);

// How the settings dialog refuses a band edge: when a band order rule fails, the
// edge it is about gets back its value from `previous`, except that an HF upper
// edge above 0.5 becomes 0.5. Returns the rule that failed (its field names the
// edge), or nothing when all six hold and `config` is unchanged.
std::optional<SettingProblem> RestoreRefusedBandEdge(AnalysisConfig& config, const AnalysisConfig& previous);

}  // namespace vireon
