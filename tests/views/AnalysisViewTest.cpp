// The analysis view: which tabs a record opens, the queued re-analysis a page asks
// for, and pending edits written back when another record is shown or the view closes.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "tests/views/StoredRecordsTest.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/Reporter.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/AnalysisPage.h"
#include "vireon/views/PageTabCtrl.h"

namespace vireon::test {
namespace {

// Fixture built on StoredRecordsTest, whose Serials() gives the serial numbers of stored records
// and whose boxes_ records the message boxes the view raises.
class AnalysisViewTest : public StoredRecordsTest {
protected:
    std::unique_ptr<CAnalysis> MakeView() {
        auto view = std::make_unique<CAnalysis>(boxes_);
        view->resize(824, 680);
        return view;
    }
    // ShowRecord is given only a serial number here; -1 shows no record, as the first test relies
    // on.
    static RecordSummary Item(int32_t serialno) {
        RecordSummary item;
        item.serialno = serialno;
        return item;
    }
    static std::vector<bool> EnabledTabs(const CAnalysis& view) {
        std::vector<bool> enabled;
        for (int i = 0; i < CAnalysis::kPageCount; ++i) enabled.push_back(view.Tabs()->IsPageEnabled(i));
        return enabled;
    }
    // Leaves `intervals` intervals in the stored record by deleting beats from its end.
    void KeepIntervals(int32_t serialno, size_t intervals) {
        CollectingReporter reporter;
        AnalysisDocument doc(reporter);
        ASSERT_TRUE(doc.Load(serialno));
        while (doc.Beats().size() > intervals + 1) ASSERT_TRUE(doc.DeleteBeat(doc.Beats().size() - 1));
        ASSERT_TRUE(doc.Save());
        ASSERT_EQ(doc.Record().intervalCount, static_cast<int32_t>(intervals));
    }
    // The types of the record's intervals as stored.
    static std::vector<int32_t> StoredTypes(int32_t serialno) {
        CollectingReporter reporter;
        AnalysisDocument doc(reporter);
        EXPECT_TRUE(doc.Load(serialno));
        const RecordEntry& r = doc.Record();
        // The types are copied out while doc is still alive.
        return {r.pIntervalTypes, r.pIntervalTypes + r.intervalCount};
    }
};

TEST_F(AnalysisViewTest, TabsOpenForARecordAndCloseWithoutOne) {
    auto view = MakeView();
    EXPECT_EQ(EnabledTabs(*view), std::vector<bool>(4, false));
    EXPECT_EQ(view->Tabs()->currentIndex(), CAnalysis::kEcgPage);
    // Showing a record enables all four tabs and leaves the ECG page current.
    view->ShowRecord(Item(Serials()[0]));
    EXPECT_EQ(EnabledTabs(*view), std::vector<bool>(4, true));
    EXPECT_EQ(view->Tabs()->currentIndex(), CAnalysis::kEcgPage);
    EXPECT_EQ(view->Document().Record().serialno, Serials()[0]);
    // Another page, then another record: the view starts again on the ECG page.
    ASSERT_TRUE(view->Tabs()->SelectPage(CAnalysis::kSpectrumPage));
    view->ShowRecord(Item(Serials()[1]));
    EXPECT_EQ(view->Tabs()->currentIndex(), CAnalysis::kEcgPage);
    EXPECT_TRUE(view->PageAt(CAnalysis::kEcgPage)->isVisibleTo(view.get()));
    EXPECT_FALSE(view->PageAt(CAnalysis::kSpectrumPage)->isVisibleTo(view.get()));
    // From another page to no record: the view goes back to its empty ECG page.
    ASSERT_TRUE(view->Tabs()->SelectPage(CAnalysis::kReportPage));
    view->ShowRecord(Item(-1));
    EXPECT_EQ(EnabledTabs(*view), std::vector<bool>(4, false));
    EXPECT_EQ(view->Tabs()->currentIndex(), CAnalysis::kEcgPage);
    EXPECT_TRUE(view->PageAt(CAnalysis::kEcgPage)->isVisibleTo(view.get()));
    EXPECT_FALSE(view->PageAt(CAnalysis::kReportPage)->isVisibleTo(view.get()));
    EXPECT_FALSE(view->Document().HasRecord());
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << BoxTexts();
}

TEST_F(AnalysisViewTest, OnlyTheEcgPageOpensForOneHundredIntervalsOrFewer) {
    struct Case {
        size_t intervals;
        std::vector<bool> enabled;
    };
    // 101 intervals enable every tab. At 100, only the ECG tab is enabled and selecting the report
    // page fails.
    const Case cases[] = {
        // Fewer each time: the cases cut the same stored record.
        {101, {true, true, true, true}},
        {100, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intervals);
        KeepIntervals(Serials()[0], c.intervals);
        auto view = MakeView();
        view->ShowRecord(Item(Serials()[0]));
        EXPECT_EQ(EnabledTabs(*view), c.enabled);
        // SelectPage reports whether the page could be selected, which follows whether its tab is
        // enabled.
        EXPECT_EQ(view->Tabs()->SelectPage(CAnalysis::kReportPage), c.enabled[CAnalysis::kReportPage]);
        view->Tabs()->SelectPage(CAnalysis::kEcgPage);
        EXPECT_EQ(view->Tabs()->currentIndex(), CAnalysis::kEcgPage);
    }
}

TEST_F(AnalysisViewTest, APageAsksForTheAnalysisAndItRunsAfterThePagesEvent) {
    auto view = MakeView();
    view->ShowRecord(Item(Serials()[0]));
    AnalysisDocument& doc = view->Document();
    ASSERT_TRUE(doc.ToggleBeat(10));
    ASSERT_TRUE(doc.BeatsEdited());
    // The signal is emitted as the ECG page would emit it; the view handles it through the event
    // loop.
    emit view->PageAt(CAnalysis::kEcgPage)->RecalcRequested(0, true);
    // Queued: nothing has run yet.
    EXPECT_TRUE(doc.BeatsEdited());
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc.BeatsEdited());
    // Toggling beat 10 flips the type of interval 9, as toggling beat 5 flips interval 4 below.
    // The re-analysed record differs there from the stored one, which was not rewritten.
    EXPECT_EQ(doc.Record().pIntervalTypes[9], 1 - StoredTypes(Serials()[0])[9]);
}

TEST_F(AnalysisViewTest, EditsAreWrittenWhenAnotherRecordIsShownAndWhenTheViewCloses) {
    const std::vector<int32_t> before0 = StoredTypes(Serials()[0]);
    const std::vector<int32_t> before1 = StoredTypes(Serials()[1]);
    {
        auto view = MakeView();
        view->ShowRecord(Item(Serials()[0]));
        ASSERT_TRUE(view->Document().ToggleBeat(5));
        // Switching records writes record 0's pending toggle before record 1 is loaded.
        view->ShowRecord(Item(Serials()[1]));
        EXPECT_EQ(StoredTypes(Serials()[0])[4], 1 - before0[4]);
        ASSERT_TRUE(view->Document().ToggleBeat(7));
        // Record 1's toggle stays only in memory until the view is destroyed at the end of this
        // block.
        EXPECT_EQ(StoredTypes(Serials()[1]), before1);
    }
    EXPECT_EQ(StoredTypes(Serials()[1])[6], 1 - before1[6]);
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << BoxTexts();
}

TEST_F(AnalysisViewTest, SaveCurrentRecordAnalysesBeatEditsBeforeWriting) {
    auto view = MakeView();
    view->ShowRecord(Item(Serials()[0]));
    const size_t beats = view->Document().Beats().size();
    ASSERT_TRUE(view->Document().DeleteBeat(20));
    // The deleted beat is analysed before writing, so the stored beat list is one shorter and the
    // stored HRV result matches the view's byte for byte.
    view->SaveCurrentRecord();
    CollectingReporter reporter;
    AnalysisDocument stored(reporter);
    ASSERT_TRUE(stored.Load(Serials()[0]));
    EXPECT_EQ(stored.Beats().size(), beats - 1);
    EXPECT_EQ(0, std::memcmp(&stored.Record().hrv, &view->Document().Record().hrv, sizeof(HrvResult)));
}

}  // namespace
}  // namespace vireon::test
