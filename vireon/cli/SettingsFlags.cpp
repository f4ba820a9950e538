#include "SettingsFlags.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vireon::cli {

void AddSettingsFlags(CLI::App& command, SettingsFlags& flags) {
    command.add_option("--method", flags.method, "Detrending: 0 first-order, 1 second-order polynomial, 2 smoothness priors");
    command.add_option("--lamda", flags.lamda, "Smoothness-priors lambda (1 to 500)");
    command.add_option("--arorder", flags.arorder, "Order of the autoregressive model (1 to 99)");
    command.add_option("--bands", flags.bands, "Band edges in Hz: VLF1,VLF2,LF1,LF2,HF1,HF2 (each 0 to 0.5)");
}

namespace {
// Six comma-separated numbers from 0 to 0.5.
bool ParseBands(const std::string& text, float (&edges)[6]) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    if (parts.size() != 6 || (!text.empty() && text.back() == ',')) return false;
    for (size_t i = 0; i < 6; ++i) {
        const char* begin = parts[i].c_str();
        char* end = nullptr;
        const float v = std::strtof(begin, &end);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        if (end == begin || (end && *end != '\0') || !std::isfinite(v) || v < 0.0f || v > 0.5f) return false;
        edges[i] = v;
    }
    return true;
}
}  // namespace

std::string ApplySettingsFlags(const SettingsFlags& flags, AnalysisConfig& config) {
    AnalysisConfig c = config;
    if (flags.method) {
        if (*flags.method < 0 || *flags.method > 2) return "--method must be 0, 1 or 2";
        c.Method = *flags.method;
    }
    if (flags.lamda) {
        if (*flags.lamda < 1 || *flags.lamda > 500) return "--lamda must be from 1 to 500";
        c.Lamda = *flags.lamda;
    }
    if (flags.arorder) {
        if (*flags.arorder < 1 || *flags.arorder > 99) return "--arorder must be from 1 to 99";
        c.AROrder = *flags.arorder;
    }
    if (flags.bands) {
        float edges[6];
        if (!ParseBands(*flags.bands, edges))
            return "--bands needs six numbers from 0 to 0.5: VLF1,VLF2,LF1,LF2,HF1,HF2";
        c.VLF1 = edges[0];
        c.VLF2 = edges[1];
        c.LF1 = edges[2];
        c.LF2 = edges[3];
        c.HF1 = edges[4];
        c.HF2 = edges[5];
    }
    config = c;
    return {};
}

}  // namespace vireon::cli
