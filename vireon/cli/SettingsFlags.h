#pragma once
// The analysis-settings flags shared by the subcommands that run the HRV engine:
//   --method 0|1|2 --lamda N --arorder N --bands VLF1,VLF2,LF1,LF2,HF1,HF2
// Flags left out keep the values of the settings they are applied to. The
// accepted values are those of the settings rules.
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "vireon/hrv/AnalysisConfig.h"

namespace vireon::cli {

struct SettingsFlags {
    std::optional<int> method;
    std::optional<int> lamda;
    std::optional<int> arorder;
    std::optional<std::string> bands;
};

// Adds the four flags to a subcommand.
void AddSettingsFlags(CLI::App& command, SettingsFlags& flags);

// Applies the given flags to `config`, then checks the result against the
// settings rules. Returns a one-line description of the first bad value, or
// nothing when the settings were applied (config is unchanged on a bad value).
std::optional<std::string> ApplySettingsFlags(const SettingsFlags& flags, AnalysisConfig& config);

}  // namespace vireon::cli
