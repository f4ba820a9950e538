#pragma once
// Support of the chart page tests: an analysis view showing a stored sample record
// with its page's prompts going to the test's message boxes, the engine run
// directly on the record's series, and pixels of a rendered page.
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include <gtest/gtest.h>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "tests/views/StoredRecordsTest.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/hrv/HrvEngine.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/AnalysisPage.h"
#include "vireon/views/PageTabCtrl.h"

namespace vireon::test {

// The results of the engine run directly on a series.
struct DirectResults {
    HrvResult hrv;
    std::vector<int32_t> trend;
    std::array<std::vector<float>, 4> spectra;
};

// The engine on the record's intervals, types and first beat with `config`; with
// a stored trend (kept by the analysis) when `storedTrend` is not empty.
inline DirectResults RunEngineOn(const RecordEntry& r, const AnalysisConfig& config,
                                 std::span<const int32_t> storedTrend = {}) {
    const std::vector<int32_t> intervals(r.pIntervals, r.pIntervals + r.intervalCount);
    const std::vector<int32_t> types(r.pIntervalTypes, r.pIntervalTypes + r.intervalCount);
    HrvInput input;
    input.intervals = intervals;
    input.types = types;
    input.firstBeat = r.firstBeat;
    input.config = config;
    input.storedTrend = storedTrend;
    CHrvEngine engine;
    DirectResults e;
    e.hrv = HrvResult::Empty();
    engine.HRV(input, e.hrv);
    e.trend = engine.Trend();
    for (size_t s = 0; s < 4; ++s) {
        const auto& spectrum = engine.Spectrum(static_cast<SpectrumIndex>(s));
        e.spectra[s].assign(spectrum.begin(), spectrum.begin() + e.hrv.N / 2);
    }
    return e;
}

// The record's results equal the engine's, bit for bit.
inline void ExpectSameResults(const RecordEntry& r, const DirectResults& e) {
    EXPECT_EQ(0, std::memcmp(&r.hrv, &e.hrv, sizeof(HrvResult)));
    const std::vector<int32_t> trend(r.pTrend, r.pTrend + (r.pTrend ? r.trendCount : 0));
    EXPECT_EQ(trend, e.trend);
    const size_t half = static_cast<size_t>(r.hrv.N / 2);
    ASSERT_GT(half, 0u);
    for (size_t s = 0; s < 4; ++s) {
        ASSERT_NE(r.pSpectra[s], nullptr);
        EXPECT_EQ(0, std::memcmp(r.pSpectra[s], e.spectra[s].data(), half * sizeof(float)))
            << "spectrum " << s;
    }
}

class ChartPageTest : public StoredRecordsTest {
protected:
    // A view of about the main window's size showing the first sample record on page `page`.
    template <typename Page>
    Page* ShowOnPage(int page, int record = 0) {
        view_ = std::make_unique<CAnalysis>(boxes_);
        view_->resize(824, 680);
        auto* shown = qobject_cast<Page*>(view_->PageAt(page));
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr) return nullptr;
        shown->SetMessageBoxes(boxes_);
        RecordSummary item;
        item.serialno = Serials()[static_cast<size_t>(record)];
        view_->ShowRecord(item);
        EXPECT_TRUE(view_->Tabs()->SelectPage(page));
        return shown;
    }
    AnalysisDocument& Doc() { return view_->Document(); }
    const RecordEntry& Record() { return view_->Document().Record(); }

    // Types `text` into an edit as the user does (the old text selected and replaced).
    static void Type(QWidget* control, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(control);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        ASSERT_EQ(edit->text(), text);
    }
    // Runs what the page queued (the view's re-analysis).
    static void RunQueued() { QCoreApplication::processEvents(); }

    // Beats are deleted from the end until the record keeps `intervals`; the view
    // analyses it again as after an edit on the ECG page.
    void CutTo(int32_t intervals) {
        while (Doc().Beats().size() > static_cast<size_t>(intervals) + 1)
            ASSERT_TRUE(Doc().DeleteBeat(Doc().Beats().size() - 1));
        emit view_->PageAt(CAnalysis::kEcgPage)->RecalcRequested(0, true);
        RunQueued();
        ASSERT_EQ(Record().intervalCount, intervals);
    }

    std::unique_ptr<CAnalysis> view_;
};

inline QColor PixelAt(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Pixels of `colour` in the rectangle from (left, top) to (right, bottom), inclusive.
inline int CountPixels(const QImage& image, QColor colour, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (image.pixelColor(x, y) == colour) ++count;
    return count;
}

}  // namespace vireon::test
