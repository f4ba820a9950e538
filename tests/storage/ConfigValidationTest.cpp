// The analysis settings in the database: saved and loaded, and a stored row that
// breaks the settings rules refused.
#include <gtest/gtest.h>

#include <cstring>

#include "StorageTestSupport.h"
#include "vireon/hrv/SettingsRules.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

// Saving and loading brings back every field except RS, which comes back as the default.
TEST(Settings, SaveAndLoadRoundTripWithoutRS) {
    TempDataHome dir;
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    ASSERT_TRUE(db.OpenOrCreate(dir / "db.db"));
    // Field order as the checks read it: six band limits, then Method 2, Lamda 321, AROrder 33 and
    // RS 9.0.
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
    // Each case is an SQL assignment and the end of the expected message. The message shows the
    // value as read back: 1e999 becomes inf, and 1e12 and -1e12 are clamped to the int32 maximum
    // and minimum.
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
        // Filled in beforehand, so the test can check that a refused load leaves the caller's
        // settings the same, byte for byte.
        std::optional<AnalysisConfig> config = before;
        EXPECT_FALSE(db.LoadConfig(config)) << change;
        ASSERT_TRUE(config);
        EXPECT_EQ(std::memcmp(&*config, &before, sizeof before), 0)
            << change << ": the caller's settings stay";
        // A refused load makes exactly one "Error" report, naming the file and the message of the
        // broken rule.
        ASSERT_EQ(reporter.Entries().size(), 1u) << change;
        EXPECT_EQ(reporter.Entries()[0].caption, "Error");
        EXPECT_EQ(reporter.Entries()[0].text, "The analysis settings stored in " + file.string() +
                                                  " break the settings rules and were not used: " + message);

        // Shown as stored, so it can be put right.
        std::optional<AnalysisConfig> stored;
        // LoadStoredConfig returns the row without applying the rules, and CheckAnalysisConfig
        // returns a value for it.
        ASSERT_TRUE(db.LoadStoredConfig(stored));
        ASSERT_TRUE(stored) << change;
        EXPECT_TRUE(CheckAnalysisConfig(*stored).has_value()) << change;
        // Saving the defaults over the bad row makes LoadConfig succeed again; the default AROrder
        // is 16.
        ASSERT_TRUE(db.SaveConfig(DefaultAnalysisConfig()));
        ASSERT_TRUE(db.LoadConfig(config)) << change;
        ASSERT_TRUE(config);
        EXPECT_EQ(config->AROrder, 16);
    }
}

}  // namespace
}  // namespace vireon::test
