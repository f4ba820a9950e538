#pragma once
// The checks the analysis settings must pass before they are saved: the range of
// each value, then the order of the band limits (each band inside 0..0.5 Hz and
// not below the band before it). The first failed check is reported.
#include <string>

#include "vireon/hrv/AnalysisConfig.h"

namespace vireon {

struct ConfigCheck {
    bool ok = true;
    std::string field;    // the failing value's name in AnalysisConfig ("LF1")
    std::string message;  // which rule failed, for the user
};

ConfigCheck ValidateAnalysisConfig(const AnalysisConfig& config);

}  // namespace vireon
