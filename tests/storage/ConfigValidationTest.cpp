// The settings checks: value ranges first, then the six band rules in order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "StorageTestSupport.h"
#include "vireon/storage/ConfigValidation.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

struct Case {
    const char* name;
    std::function<void(AnalysisConfig&)> change;
    bool ok;
    const char* field;
    const char* messagePart;
};

TEST(ConfigValidation, RulesInOrder) {
    const Case cases[] = {
        {"defaults", [](AnalysisConfig&) {}, true, "", ""},
        {"HF upper above 0.5", [](AnalysisConfig& c) { c.HF2 = 0.6f; }, false, "HF2", "between 0 and 0.5"},
        {"negative VLF lower", [](AnalysisConfig& c) { c.VLF1 = -0.01f; }, false, "VLF1", "between 0 and 0.5"},
        {"AR order 0", [](AnalysisConfig& c) { c.AROrder = 0; }, false, "AROrder", "between 1 and 99"},
        {"AR order 100", [](AnalysisConfig& c) { c.AROrder = 100; }, false, "AROrder", "between 1 and 99"},
        {"AR order 99", [](AnalysisConfig& c) { c.AROrder = 99; }, true, "", ""},
        {"lambda 0", [](AnalysisConfig& c) { c.Lamda = 0; }, false, "Lamda", "between 1 and 500"},
        {"lambda 501", [](AnalysisConfig& c) { c.Lamda = 501; }, false, "Lamda", "between 1 and 500"},
        {"lambda 1", [](AnalysisConfig& c) { c.Lamda = 1; }, true, "", ""},
        {"method 3", [](AnalysisConfig& c) { c.Method = 3; }, false, "Method", "method"},
        {"VLF lower above upper", [](AnalysisConfig& c) { c.VLF1 = 0.05f; }, false, "VLF1", "band rule 1"},
        {"VLF upper zero", [](AnalysisConfig& c) { c.VLF1 = 0.0f; c.VLF2 = 0.0f; }, false, "VLF2", "band rule 2"},
        {"LF lower below VLF upper", [](AnalysisConfig& c) { c.LF1 = 0.03f; }, false, "LF1", "band rule 3"},
        {"LF upper below LF lower", [](AnalysisConfig& c) { c.LF2 = 0.035f; }, false, "LF2", "band rule 4"},
        {"HF lower below LF upper", [](AnalysisConfig& c) { c.HF1 = 0.1f; }, false, "HF1", "band rule 5"},
        {"HF lower equal to LF upper", [](AnalysisConfig& c) { c.HF1 = c.LF2; }, true, "", ""},
        {"HF upper below HF lower", [](AnalysisConfig& c) { c.HF2 = 0.14f; }, false, "HF2", "band rule 6"},
        {"first failed rule wins", [](AnalysisConfig& c) { c.LF1 = 0.01f; c.HF1 = 0.01f; }, false, "LF1",
         "band rule 3"},
    };
    for (const Case& c : cases) {
        AnalysisConfig config = DefaultAnalysisConfig();
        c.change(config);
        const ConfigCheck check = ValidateAnalysisConfig(config);
        EXPECT_EQ(check.ok, c.ok) << c.name;
        EXPECT_EQ(check.field, c.field) << c.name;
        EXPECT_NE(check.message.find(c.messagePart), std::string::npos) << c.name << ": " << check.message;
    }
}

TEST(Settings, SaveAndLoadRoundTripWithoutRS) {
    TempDataHome dir;
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(dir / "db.db"));
    AnalysisConfig c{0.01f, 0.05f, 0.05f, 0.2f, 0.2f, 0.45f, 2, 321, 33, 9.0f};
    ASSERT_TRUE(db.SaveConfig(c));
    std::optional<AnalysisConfig> found;
    ASSERT_TRUE(db.LoadConfig(found));
    ASSERT_TRUE(found);
    const AnalysisConfig& back = *found;
    EXPECT_EQ(back.VLF1, 0.01f);
    EXPECT_EQ(back.VLF2, 0.05f);
    EXPECT_EQ(back.LF1, 0.05f);
    EXPECT_EQ(back.LF2, 0.2f);
    EXPECT_EQ(back.HF1, 0.2f);
    EXPECT_EQ(back.HF2, 0.45f);
    EXPECT_EQ(back.Method, 2);
    EXPECT_EQ(back.Lamda, 321);
    EXPECT_EQ(back.AROrder, 33);
    EXPECT_EQ(back.RS, DefaultAnalysisConfig().RS);  // never read
    EXPECT_TRUE(reporter.Empty());
}

// What the pipeline and the analysis view get from LoadConfig has passed the
// settings rules; a stored row that breaks them is refused, never used.
TEST(Settings, AStoredRowThatBreaksTheRulesIsRefusedNotUsed) {
    const std::pair<const char*, const char*> cases[] = {
        {"VLF2 = 1e999", "VLF2 = inf: Please enter a number between 0 and 0.5."},
        {"LF1 = -5", "LF1 = -5: Please enter a number between 0 and 0.5."},
        {"Method = 7",
         "Method = 7: the method must be 0 (first order polynomial), 1 (second order polynomial) or 2 "
         "(smooth priors)."},
        {"Lamda = 1e12", "Lamda = 2147483647: Please enter an integer between 1 and 500."},
        {"AROrder = -1e12", "AROrder = -2147483648: Please enter an integer between 1 and 99."},
        {"HF1 = 0.1",
         "band rule 5 failed: 0 < HF lower <= 0.5 and HF lower >= LF upper (VLF 0.0033~0.04, LF "
         "0.04~0.15, HF 0.1~0.4)"},
    };
    for (const auto& [change, message] : cases) {
        TempDataHome dir;
        const auto file = dir / "db.db";
        CollectingReporter reporter;
        {
            CRecordDatabase db(reporter);
            ASSERT_TRUE(db.OpenOrCreate(file));
        }
        ASSERT_TRUE(ExecuteSql(file, std::string("update Configs set ") + change));
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(file));
        const AnalysisConfig before{0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 1, 2, 3, 4.0f};
        std::optional<AnalysisConfig> config = before;
        EXPECT_FALSE(db.LoadConfig(config)) << change;
        ASSERT_TRUE(config);
        EXPECT_EQ(std::memcmp(&*config, &before, sizeof before), 0)
            << change << ": the caller's settings stay";
        ASSERT_EQ(reporter.Entries().size(), 1u) << change;
        EXPECT_EQ(reporter.Entries()[0].caption, "Error");
        EXPECT_EQ(reporter.Entries()[0].text, "The analysis settings stored in " + file.string() +
                                                  " break the settings rules and were not used: " + message);

        // Shown as stored, so it can be put right.
        std::optional<AnalysisConfig> stored;
        ASSERT_TRUE(db.LoadStoredConfig(stored));
        ASSERT_TRUE(stored) << change;
        EXPECT_FALSE(ValidateAnalysisConfig(*stored).ok) << change;
        ASSERT_TRUE(db.SaveConfig(DefaultAnalysisConfig()));
        ASSERT_TRUE(db.LoadConfig(config)) << change;
        ASSERT_TRUE(config);
        EXPECT_EQ(config->AROrder, 16);
    }
}

}  // namespace
}  // namespace vireon::test
