// The analysis-settings rules: value ranges first, then the six band rules in
// order; the first rule that fails is the one reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "vireon/hrv/SettingsRules.h"

namespace vireon {
namespace {

TEST(SettingsRules, FirstFailedRuleIsReported) {
    struct Case {
        const char* name;
        std::function<void(AnalysisConfig&)> change;
        const char* field;    // empty when the settings pass
        const char* message;  // the whole message
    };
    const Case cases[] = {
        {"defaults", [](AnalysisConfig&) {}, "", ""},
        {"HF upper above 0.5", [](AnalysisConfig& c) { c.HF2 = 0.6f; }, "HF2",
         "HF2 = 0.6: Please enter a number between 0 and 0.5."},
        {"negative VLF lower", [](AnalysisConfig& c) { c.VLF1 = -0.01f; }, "VLF1",
         "VLF1 = -0.01: Please enter a number between 0 and 0.5."},
        {"band edge not a number", [](AnalysisConfig& c) { c.LF1 = std::numeric_limits<float>::quiet_NaN(); },
         "LF1", "LF1 = nan: Please enter a number between 0 and 0.5."},
        {"AR order 0", [](AnalysisConfig& c) { c.AROrder = 0; }, "AROrder",
         "AROrder = 0: Please enter an integer between 1 and 99."},
        {"AR order 100", [](AnalysisConfig& c) { c.AROrder = 100; }, "AROrder",
         "AROrder = 100: Please enter an integer between 1 and 99."},
        {"AR order 99", [](AnalysisConfig& c) { c.AROrder = 99; }, "", ""},
        {"lambda 0", [](AnalysisConfig& c) { c.Lamda = 0; }, "Lamda",
         "Lamda = 0: Please enter an integer between 1 and 500."},
        {"lambda 501", [](AnalysisConfig& c) { c.Lamda = 501; }, "Lamda",
         "Lamda = 501: Please enter an integer between 1 and 500."},
        {"lambda 1", [](AnalysisConfig& c) { c.Lamda = 1; }, "", ""},
        {"method 3", [](AnalysisConfig& c) { c.Method = 3; }, "Method",
         "Method = 3: the method must be 0 (first order polynomial), 1 (second order polynomial) or 2 "
         "(smooth priors)."},
        {"method -1", [](AnalysisConfig& c) { c.Method = -1; }, "Method",
         "Method = -1: the method must be 0"},
        {"ranges in the dialog's order",
         [](AnalysisConfig& c) {
             c.Method = 9;
             c.Lamda = 0;
             c.AROrder = 0;
         },
         "AROrder", "AROrder = 0:"},
        {"lambda before the method",
         [](AnalysisConfig& c) {
             c.Method = 9;
             c.Lamda = 0;
         },
         "Lamda", "Lamda = 0:"},
        {"band ranges before the others",
         [](AnalysisConfig& c) {
             c.AROrder = 0;
             c.HF2 = 0.7f;
         },
         "HF2", "HF2 = 0.7:"},
        {"VLF lower above upper", [](AnalysisConfig& c) { c.VLF1 = 0.05f; }, "VLF1",
         "band rule 1 failed: 0 <= VLF lower <= 0.5 and VLF lower <= VLF upper (VLF 0.05~0.04, LF 0.04~0.15, "
         "HF 0.15~0.4)"},
        {"VLF upper zero",
         [](AnalysisConfig& c) {
             c.VLF1 = 0.0f;
             c.VLF2 = 0.0f;
         },
         "VLF2", "band rule 2 failed: 0 < VLF upper <= 0.5 and VLF upper >= VLF lower"},
        {"LF lower below VLF upper", [](AnalysisConfig& c) { c.LF1 = 0.03f; }, "LF1",
         "band rule 3 failed: 0 < LF lower <= 0.5 and LF lower >= VLF upper"},
        {"LF upper below LF lower", [](AnalysisConfig& c) { c.LF2 = 0.035f; }, "LF2",
         "band rule 4 failed: 0 < LF upper <= 0.5 and LF upper >= LF lower"},
        {"HF lower below LF upper", [](AnalysisConfig& c) { c.HF1 = 0.1f; }, "HF1",
         "band rule 5 failed: 0 < HF lower <= 0.5 and HF lower >= LF upper"},
        {"HF lower equal to LF upper", [](AnalysisConfig& c) { c.HF1 = c.LF2; }, "", ""},
        {"HF upper below HF lower", [](AnalysisConfig& c) { c.HF2 = 0.14f; }, "HF2",
         "band rule 6 failed: 0 < HF upper <= 0.5 and HF upper >= HF lower"},
        {"first failed band rule wins",
         [](AnalysisConfig& c) {
             c.LF1 = 0.01f;
             c.HF1 = 0.01f;
         },
         "LF1", "band rule 3 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisConfig config = DefaultAnalysisConfig();
        c.change(config);
        const auto problem = CheckAnalysisConfig(config);
        if (std::string(c.field).empty()) {
            EXPECT_FALSE(problem.has_value()) << problem->message;
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->message.rfind(c.message, 0), 0u) << problem->message;
    }
}

TEST(SettingsRules, EveryRuleNamesAValueOfTheSettingsAndTakesItsEnds) {
    for (const SettingRule& rule : kSettingRules) {
        SCOPED_TRACE(std::string(rule.name));
        EXPECT_NE(rule.IsBandEdge(), rule.whole != nullptr)
            << "one value, either a band edge or a whole number";
        EXPECT_EQ(FindSettingRule(rule.name), &rule);
        // Both ends pass and the values just outside them fail (the band order
        // rules are kept out of the way by a config that leaves room).
        for (double end : {rule.low, rule.high}) {
            AnalysisConfig c = DefaultAnalysisConfig();
            if (rule.IsBandEdge()) {
                c = AnalysisConfig{0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 200, 16, 1.0f};
                c.*rule.band = static_cast<float>(end);
                if (end == rule.low && rule.name != "VLF1") continue;  // 0 breaks the "0 <" band rules
            } else {
                c.*rule.whole = static_cast<int32_t>(end);
            }
            EXPECT_FALSE(CheckAnalysisConfig(c).has_value()) << end;
        }
        for (double outside :
             {rule.low - (rule.IsBandEdge() ? 0.01 : 1.0), rule.high + (rule.IsBandEdge() ? 0.01 : 1.0)}) {
            AnalysisConfig c = DefaultAnalysisConfig();
            if (rule.IsBandEdge())
                c.*rule.band = static_cast<float>(outside);
            else
                c.*rule.whole = static_cast<int32_t>(outside);
            const auto problem = CheckAnalysisConfig(c);
            ASSERT_TRUE(problem.has_value()) << outside;
            EXPECT_EQ(problem->field, rule.name);
            EXPECT_NE(problem->message.find(std::string(rule.prompt)), std::string::npos) << problem->message;
        }
    }
}

TEST(SettingsRules, NamesAreFoundInAnyCaseAndOnlyTheSavedOnes) {
    EXPECT_EQ(FindSettingRule("lamda"), FindSettingRule("Lamda"));
    EXPECT_EQ(FindSettingRule("AROrder"), FindSettingRule("arORDER"));
    ASSERT_NE(FindSettingRule("vlf1"), nullptr);
    EXPECT_EQ(FindSettingRule("vlf1")->name, "VLF1");
    for (const char* unknown : {"RS", "", "VLF", "Lamda ", "VLF12", "lambda"})
        EXPECT_EQ(FindSettingRule(unknown), nullptr) << unknown;
}

TEST(SettingsRules, OutOfRangeMessageShowsTheValueAsWritten) {
    EXPECT_EQ(OutOfRangeMessage(*FindSettingRule("Lamda"), "1.5"),
              "Lamda = 1.5: Please enter an integer between 1 and 500.");
    EXPECT_EQ(OutOfRangeMessage(*FindSettingRule("LF2"), "abc"),
              "LF2 = abc: Please enter a number between 0 and 0.5.");
}

TEST(SettingsRules, ARefusedBandEdgeGetsItsPreviousValueBack) {
    struct Case {
        const char* name;
        std::function<void(AnalysisConfig&)> change;
        const char* field;  // empty when all band rules hold
        float restored;     // the value the field holds afterwards
    };
    const Case cases[] = {
        {"HF upper above 0.5 becomes 0.5", [](AnalysisConfig& c) { c.HF2 = 0.6f; }, "HF2", 0.5f},
        {"HF upper below HF lower is restored", [](AnalysisConfig& c) { c.HF2 = 0.1f; }, "HF2", 0.4f},
        {"LF lower below VLF upper is restored", [](AnalysisConfig& c) { c.LF1 = 0.02f; }, "LF1", 0.04f},
        {"VLF lower above 0.5 is restored", [](AnalysisConfig& c) { c.VLF1 = 0.7f; }, "VLF1", 0.0033f},
        {"only the first broken edge is restored",
         [](AnalysisConfig& c) {
             c.LF2 = 0.01f;
             c.HF1 = 0.01f;
         },
         "LF2", 0.15f},
        {"HF lower equal to LF upper holds", [](AnalysisConfig& c) { c.HF1 = c.LF2; }, "", 0.0f},
    };
    const AnalysisConfig previous = DefaultAnalysisConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisConfig config = previous;
        c.change(config);
        const AnalysisConfig before = config;
        const auto problem = RestoreRefusedBandEdge(config, previous);
        if (std::string(c.field).empty()) {
            EXPECT_FALSE(problem.has_value()) << problem->message;
            EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0);
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->message, CheckBandOrder(before)->message);
        const SettingRule& rule = *FindSettingRule(c.field);
        EXPECT_EQ(config.*rule.band, c.restored);
        // Every other value is left as it was.
        config.*rule.band = before.*rule.band;
        EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0);
    }
}

TEST(SettingsRules, BandOrderAloneLeavesTheOtherRangesOut) {
    AnalysisConfig c = DefaultAnalysisConfig();
    c.AROrder = 0;
    c.Lamda = 999;
    EXPECT_FALSE(CheckBandOrder(c).has_value());
    c.HF1 = 0.1f;
    ASSERT_TRUE(CheckBandOrder(c).has_value());
    EXPECT_EQ(CheckBandOrder(c)->field, "HF1");
    EXPECT_EQ(CheckAnalysisConfig(c)->field, "AROrder");
}

}  // namespace
}  // namespace vireon
