#include "vireon/ecgfile/LeadChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace vireon {

namespace {

std::string Lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string LeadList(const std::vector<SignalLead>& leads) {
    std::string list;
    for (size_t i = 0; i < leads.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(i + 1) + " \"" + leads[i].label + "\"";
    }
    return list.empty() ? "none" : list;
}

bool IsNumber(const std::string& text) {
    return !text.empty() && text.size() < 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::optional<double> MillivoltsPerUnit(const std::string& unit) {
    if (unit == "V") return 1000.0;
    if (unit == "mV" || unit == "mv" || unit == "MV") return 1.0;
    if (unit == "uV" || unit == "uv" || unit == "UV" || unit == "\xC2\xB5V" || unit == "\xCE\xBCV")
        return 1e-3;
    if (unit == "nV") return 1e-6;
    return std::nullopt;
}

bool LooksLikeEcgLead(const SignalLead& lead) {
    if (!MillivoltsPerUnit(lead.unit)) return false;
    const std::string label = Lower(lead.label);
    if (label.find("ecg") != std::string::npos || label.find("ekg") != std::string::npos) return true;
    static constexpr std::array<std::string_view, 18> kLeads = {
        "i",  "ii", "iii", "avr", "avl",  "avf",   "v1",  "v2",     "v3",
        "v4", "v5", "v6",  "mli", "mlii", "mliii", "ml2", "lead i", "lead ii"};
    return std::find(kLeads.begin(), kLeads.end(), label) != kLeads.end();
}

std::optional<size_t> ChooseLead(const std::vector<SignalLead>& leads, const std::string& wanted,
                                 std::string& error) {
    if (wanted.empty()) {
        for (size_t i = 0; i < leads.size(); ++i)
            if (LooksLikeEcgLead(leads[i])) return i;
        error = "has no ECG lead (its leads: " + LeadList(leads) + ")";
        return std::nullopt;
    }
    if (IsNumber(wanted)) {
        const size_t n = std::stoul(wanted);
        if (n >= 1 && n <= leads.size()) return n - 1;
        error = "has no lead " + wanted + " (its leads: " + LeadList(leads) + ")";
        return std::nullopt;
    }
    const std::string key = Lower(wanted);
    for (size_t i = 0; i < leads.size(); ++i)
        if (Lower(leads[i].label) == key) return i;
    error = "has no lead \"" + wanted + "\" (its leads: " + LeadList(leads) + ")";
    return std::nullopt;
}

}  // namespace vireon
