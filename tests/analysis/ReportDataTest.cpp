// The report's data: one stored record with its arrays and its owner, loaded from a
// real database file; and the texts of its result tables.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/analysis/ReportData.h"
#include "vireon/analysis/ReportTexts.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

class ReportDataTest : public ::testing::Test {
protected:
    // Stores one user and one record whose arrays are known here.
    void SetUp() override {
        CRecordDatabase db(reporter_);
        ASSERT_TRUE(db.OpenOrCreate(Database()));
        owner_.id = "R-9";
        owner_.name = "report@example.org";
        owner_.sex = "Male";
        owner_.height = "180";
        ASSERT_TRUE(db.InsertUser(owner_));

        samples_ = {0.5f, -0.25f, 1.0f, 0.0f, 2.5f, -1.5f};
        intervals_ = {200, 210, 190, 205};
        types_ = {kBeatNormal, kBeatNonNormal, kBeatNormal, kBeatNormal};
        trend_ = {800, 801, 802, 803};
        for (size_t s = 0; s < spectra_.size(); ++s)
            for (int i = 0; i < 8; ++i) spectra_[s].push_back(static_cast<float>(10 * s + i) + 0.5f);

        RecordEntry entry;
        entry.patientno = owner_.serialno;
        entry.filename = "20240105_0930_01";
        entry.date = "2024/01/05";
        entry.time = "09:30";
        entry.finding = "Sinus rhythm";
        entry.length = static_cast<int32_t>(samples_.size());
        entry.gain = 1.0f;
        entry.firstBeat = 37;
        entry.config = DefaultAnalysisConfig();
        entry.hrv.N = 16;
        entry.hrv.value[hrv_index::Mean] = 812.5f;
        entry.ecgFile = (work_.Path() / "r.ecg").string();
        entry.rriFile = (work_.Path() / "r.rri").string();
        entry.trdFile = (work_.Path() / "r.trd").string();
        entry.psdFile = (work_.Path() / "r.psd").string();
        ASSERT_EQ(WriteEcgFile(entry.ecgFile, samples_), FileStatus::Ok);
        ASSERT_EQ(WriteRriPairFile(entry.rriFile, intervals_, types_), FileStatus::Ok);
        ASSERT_EQ(WriteTrendFile(entry.trdFile, trend_), FileStatus::Ok);
        ASSERT_EQ(WritePsdFile(entry.psdFile, {spectra_[0], spectra_[1], spectra_[2], spectra_[3]}),
                  FileStatus::Ok);
        ASSERT_TRUE(db.InsertRecord(entry));
        serialno_ = entry.serialno;
        ASSERT_TRUE(reporter_.Empty());
    }

    fs::path Database() const { return folder_.Path() / "reports.db"; }

    // The loaded data holds the stored arrays, and the record refers to them.
    void ExpectStored(const ReportData& data) const {
        EXPECT_EQ(data.record.serialno, serialno_);
        EXPECT_EQ(data.record.filename, "20240105_0930_01");
        EXPECT_EQ(data.record.finding, "Sinus rhythm");
        EXPECT_EQ(data.record.firstBeat, 37);
        EXPECT_EQ(data.record.hrv.N, 16);
        EXPECT_EQ(data.record.hrv.value[hrv_index::Mean], 812.5f);
        EXPECT_EQ(data.samples, samples_);
        EXPECT_EQ(data.intervals, intervals_);
        EXPECT_EQ(data.types, types_);
        EXPECT_EQ(data.trend, trend_);
        for (size_t s = 0; s < spectra_.size(); ++s) {
            EXPECT_EQ(data.spectra[s], spectra_[s]) << "spectrum " << s;
            EXPECT_EQ(data.record.pSpectra[s], data.spectra[s].data());
        }
        EXPECT_EQ(data.record.pSamples, data.samples.data());
        EXPECT_EQ(data.record.pIntervals, data.intervals.data());
        EXPECT_EQ(data.record.pIntervalTypes, data.types.data());
        EXPECT_EQ(data.record.pTrend, data.trend.data());
        EXPECT_EQ(data.record.intervalCount, 4);
        EXPECT_EQ(data.record.trendCount, 4);
        EXPECT_EQ(data.user.serialno, owner_.serialno);
        EXPECT_EQ(data.user.id, "R-9");
        EXPECT_EQ(data.user.height, "180");
    }

    TempDataHome home_{"vireon-report-home"};
    TempFolder folder_{"vireon-report-data"};
    TempFolder work_{"vireon-report-work"};
    CollectingReporter reporter_;
    UserRecord owner_;
    int32_t serialno_ = 0;
    std::vector<float> samples_;
    std::vector<int32_t> intervals_, types_, trend_;
    std::array<std::vector<float>, 4> spectra_;
};

TEST_F(ReportDataTest, LoadsTheRecordWithItsArraysAndItsOwner) {
    ReportData data;
    ASSERT_TRUE(LoadReportData(Database(), serialno_, reporter_, data));
    EXPECT_TRUE(reporter_.Empty());
    ExpectStored(data);
    // Loading writes no working files anywhere.
    EXPECT_TRUE(fs::is_empty(work_.Path()));
    EXPECT_TRUE(fs::is_empty(home_.Path()));

    // Moved data still refers to its own buffers.
    ReportData moved = std::move(data);
    ExpectStored(moved);
}

TEST_F(ReportDataTest, TheDefaultDatabaseServesWhenNoFileIsNamed) {
    fs::copy_file(Database(), home_.Path() / "database.db");
    ReportData data;
    ASSERT_TRUE(LoadReportData({}, serialno_, reporter_, data));
    ExpectStored(data);
    EXPECT_TRUE(reporter_.Empty());
}

TEST_F(ReportDataTest, AMissingRecordOrFileIsReportedAndLoadsNothing) {
    ReportData data;
    ASSERT_TRUE(LoadReportData(Database(), serialno_, reporter_, data));
    ASSERT_FALSE(LoadReportData(Database(), serialno_ + 40, reporter_, data));
    ASSERT_EQ(reporter_.Entries().size(), 1u);
    EXPECT_EQ(reporter_.Entries()[0].caption, kCaptionAttention);
    EXPECT_EQ(reporter_.Entries()[0].text,
              "Record " + std::to_string(serialno_ + 40) + " is not in the database " + Database().string());
    // Nothing of the record loaded before stays behind.
    EXPECT_TRUE(data.samples.empty());
    EXPECT_EQ(data.record.pSamples, nullptr);
    EXPECT_TRUE(data.user.id.empty());

    // A file that is not there is reported and never created.
    reporter_.Clear();
    const fs::path missing = folder_.Path() / "missing.db";
    EXPECT_FALSE(LoadReportData(missing, serialno_, reporter_, data));
    EXPECT_FALSE(reporter_.Empty());
    EXPECT_FALSE(fs::exists(missing));
}

TEST(ReportTextsTest, TheTablesWriteTheirValuesAndUnitsAsTheReportShowsThem) {
    HrvResult hrv = HrvResult::Empty();
    hrv.value[hrv_index::NN50] = 17.9f;
    hrv.value[hrv_index::pNN50] = 4.256f;
    hrv.value[int{hrv_index::FftRaw} + hrv_index::BandTotal] = 1234.9f;
    hrv.value[int{hrv_index::ArRaw} + hrv_index::BandLFHF] = 1.5f;
    EXPECT_EQ(TableValueText(hrv, hrv_index::NN50), "17.90");
    EXPECT_EQ(TableValueText(hrv, hrv_index::NN50, true), "17");
    EXPECT_EQ(TableValueText(hrv, hrv_index::pNN50), "4.26");
    EXPECT_EQ(TableValueText(hrv, int{hrv_index::FftRaw} + hrv_index::BandTotal), "1234");
    EXPECT_EQ(TableValueText(hrv, int{hrv_index::ArRaw} + hrv_index::BandLFHF), "1.50");

    struct UnitCase {
        int index;
        std::string text;
        bool squared;
    };
    const UnitCase units[] = {{hrv_index::Mean, "ms", false},
                              {hrv_index::NN50, "", false},
                              {hrv_index::pNN50, "%", false},
                              {hrv_index::SD1SD2, "", false},
                              {int{hrv_index::FftRaw} + hrv_index::BandVLF, "ms", true},
                              {int{hrv_index::ArDetrended} + hrv_index::BandTotal, "ms", true},
                              {int{hrv_index::FftDetrended} + hrv_index::BandLFnu, "nu", false},
                              {int{hrv_index::ArRaw} + hrv_index::BandLFHF, "", false}};
    for (const UnitCase& c : units) {
        const TableUnit unit = TableUnitOf(c.index);
        EXPECT_EQ(std::string(unit.text), c.text) << c.index;
        EXPECT_EQ(unit.squared, c.squared) << c.index;
    }
    // Every detrended time-domain value but the mean has its own column.
    EXPECT_EQ(kTimeDomainRows[0].detrendValue, -1);
    for (size_t i = 1; i < kTimeDomainRows.size(); ++i)
        EXPECT_EQ(kTimeDomainRows[i].detrendValue, hrv_index::SDNNDetrend + static_cast<int>(i) - 1);
}

TEST(ReportTextsTest, TheDetrendMethodAndTheBandLimitsReadAsOnTheReportPage) {
    AnalysisConfig config = DefaultAnalysisConfig();
    const std::pair<int, std::string> methods[] = {{0, "first order polynomial"},
                                                   {1, "second order polynomial"},
                                                   {2, "smoothn priors ( Lamda = 200  )"}};
    for (const auto& [method, text] : methods) {
        config.Method = method;
        EXPECT_EQ(DetrendMethodText(config), text);
    }
    EXPECT_EQ(BandLimitsText(0.0033f, 0.04f), "0.00  ~  0.04");
    EXPECT_EQ(BandLimitsText(0.15f, 0.4f), "0.15  ~  0.40");
}

}  // namespace
}  // namespace vireon::test
