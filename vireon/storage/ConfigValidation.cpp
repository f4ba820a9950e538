#include "vireon/storage/ConfigValidation.h"

#include <cstdio>

namespace vireon {

namespace {

ConfigCheck Failed(const char* field, std::string message) { return {false, field, std::move(message)}; }

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

}  // namespace

ConfigCheck ValidateAnalysisConfig(const AnalysisConfig& c) {
    // Range of each value.
    const struct {
        const char* name;
        float value;
    } bands[] = {{"VLF1", c.VLF1}, {"VLF2", c.VLF2}, {"LF1", c.LF1}, {"LF2", c.LF2}, {"HF1", c.HF1}, {"HF2", c.HF2}};
    for (const auto& band : bands)
        if (!(band.value >= 0.0f && band.value <= 0.5f))
            return Failed(band.name, std::string(band.name) + " = " + Number(band.value) +
                                         ": Please enter a number between 0 and 0.5.");
    if (c.AROrder < 1 || c.AROrder > 99)
        return Failed("AROrder", "AROrder = " + std::to_string(c.AROrder) +
                                     ": Please enter an integer between 1 and 99.");
    if (c.Lamda < 1 || c.Lamda > 500)
        return Failed("Lamda", "Lamda = " + std::to_string(c.Lamda) + ": Please enter an integer between 1 and 500.");
    if (c.Method < 0 || c.Method > 2)
        return Failed("Method", "Method = " + std::to_string(c.Method) +
                                    ": the method must be 0 (first order polynomial), 1 (second order "
                                    "polynomial) or 2 (smooth priors).");

    // Order of the band limits; the first rule that fails ends the check.
    const struct {
        const char* name;
        const char* rule;
        bool holds;
    } rules[] = {
        {"VLF1", "0 <= VLF lower <= 0.5 and VLF lower <= VLF upper",
         c.VLF1 >= 0.0f && c.VLF1 <= 0.5f && c.VLF1 <= c.VLF2},
        {"VLF2", "0 < VLF upper <= 0.5 and VLF upper >= VLF lower",
         c.VLF2 > 0.0f && c.VLF2 <= 0.5f && c.VLF2 >= c.VLF1},
        {"LF1", "0 < LF lower <= 0.5 and LF lower >= VLF upper", c.LF1 > 0.0f && c.LF1 <= 0.5f && c.LF1 >= c.VLF2},
        {"LF2", "0 < LF upper <= 0.5 and LF upper >= LF lower", c.LF2 > 0.0f && c.LF2 <= 0.5f && c.LF2 >= c.LF1},
        {"HF1", "0 < HF lower <= 0.5 and HF lower >= LF upper", c.HF1 > 0.0f && c.HF1 <= 0.5f && c.HF1 >= c.LF2},
        {"HF2", "0 < HF upper <= 0.5 and HF upper >= HF lower", c.HF2 > 0.0f && c.HF2 <= 0.5f && c.HF2 >= c.HF1},
    };
    for (size_t i = 0; i < std::size(rules); ++i)
        if (!rules[i].holds)
            return Failed(rules[i].name, "band rule " + std::to_string(i + 1) + " failed: " + rules[i].rule +
                                             " (VLF " + Number(c.VLF1) + "~" + Number(c.VLF2) + ", LF " +
                                             Number(c.LF1) + "~" + Number(c.LF2) + ", HF " + Number(c.HF1) + "~" +
                                             Number(c.HF2) + ")");
    return {};
}

}  // namespace vireon
