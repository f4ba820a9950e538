// The time-domain page: its detrending method and Apply, the re-analysis Apply
// asks for, refused lambdas, and the charts as drawn.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>

#include "tests/views/ChartPagesSupport.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/views/TimeDomainPage.h"

namespace vireon::test {
namespace {

using namespace res;

// The exact text expected for a lambda that is out of range, not a whole number, or empty.
constexpr const char* kLamdaPrompt = "Please enter an integer between 1 and 500.";

class TimeDomainPageTest : public ChartPageTest {
protected:
    // page_ is set here, and every other helper reads it.
    CTimeDomainPage* ShowPage() { return page_ = ShowOnPage<CTimeDomainPage>(CAnalysis::kTimeDomainPage); }
    QWidget* Control(int id) {
        QWidget* control = page_->Control(id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    void Click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(Control(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    bool Checked(int id) { return qobject_cast<QAbstractButton*>(Control(id))->isChecked(); }
    bool ApplyEnabled() { return Control(kButtonApply)->isEnabled(); }
    // As the tests show, the lambda edit is enabled only while the smoothness-priors radio is
    // chosen.
    bool LamdaEnabled() { return Control(kEditPageLamda)->isEnabled(); }
    QImage Picture() { return page_->grab().toImage(); }

    CTimeDomainPage* page_ = nullptr;
};

TEST_F(TimeDomainPageTest, ApplyIsOffAfterALoadOnAfterAChangeAndOffAfterApply) {
    ASSERT_NE(ShowPage(), nullptr);
    // The record must start with method 0, which the first-order radio represents.
    ASSERT_EQ(Record().config.Method, 0);
    EXPECT_TRUE(Checked(kRadioPageFirstOrder));
    EXPECT_FALSE(Checked(kRadioPageSecondOrder));
    EXPECT_EQ(qobject_cast<QLineEdit*>(Control(kEditPageLamda))->text(),
              QString::number(Record().config.Lamda));
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_FALSE(LamdaEnabled());

    // The method the record already uses changes nothing.
    Click(kRadioPageFirstOrder);
    EXPECT_FALSE(ApplyEnabled());
    // Choosing a method other than the stored one turns Apply on. Choosing second order leaves
    // lambda disabled.
    Click(kRadioPageSecondOrder);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_FALSE(LamdaEnabled());
    Click(kRadioPageSmoothPriors);
    EXPECT_TRUE(LamdaEnabled());
    EXPECT_TRUE(Checked(kRadioPageSmoothPriors));
    EXPECT_FALSE(Checked(kRadioPageSecondOrder));
    Click(kRadioPageFirstOrder);
    EXPECT_FALSE(LamdaEnabled());

    // Second order is applied, and after the queued re-analysis the radio stays checked and Apply
    // stays off.
    Click(kRadioPageSecondOrder);
    Click(kButtonApply);
    EXPECT_FALSE(ApplyEnabled());
    RunQueued();
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(Checked(kRadioPageSecondOrder));

    // A change of lambda always enables Apply.
    Click(kRadioPageSmoothPriors);
    RunQueued();
    Click(kButtonApply);
    RunQueued();
    EXPECT_FALSE(ApplyEnabled());
    // Typing the stored lambda again still turns Apply on. An edit is not compared with the stored
    // value the way the radios are.
    Type(Control(kEditPageLamda), QString::number(Record().config.Lamda));
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(TimeDomainPageTest, ApplyGivesTheRecordTheMethodAndItsAnalysisWithANewTrend) {
    struct Case {
        const char* what;
        int radio;
        const char* lamda;  // typed when not null
        int method;
        int lamdaStored;  // -1: the record's own is kept
    };
    // Methods are stored as 1 for second order and 2 for smoothness priors. 500 is the largest
    // lambda accepted, and second order leaves the stored lambda alone.
    const Case cases[] = {
        {"second order polynomial", kRadioPageSecondOrder, nullptr, 1, -1},
        {"smoothness priors with a lambda of 300", kRadioPageSmoothPriors, "300", 2, 300},
        {"smoothness priors with the largest lambda", kRadioPageSmoothPriors, "500", 2, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(ShowPage(), nullptr);
        const AnalysisConfig before = Record().config;
        // Each case must begin with the document unmodified, so the flag checked after Apply comes
        // from that case alone.
        ASSERT_FALSE(Doc().Modified());
        Click(c.radio);
        if (c.lamda != nullptr) Type(Control(kEditPageLamda), c.lamda);
        Click(kButtonApply);
        EXPECT_EQ(Record().config.Method, c.method);
        EXPECT_EQ(Record().config.Lamda, c.lamdaStored < 0 ? before.Lamda : c.lamdaStored);
        EXPECT_EQ(Record().config.AROrder, before.AROrder);
        EXPECT_TRUE(Doc().Modified());

        RunQueued();
        // Unlike the spectrum page, no trend is passed here, so the reference run computes a new
        // trend from the method that was applied.
        ExpectSameResults(Record(), RunEngineOn(Record(), Record().config));
        EXPECT_EQ(page_->Method(), c.method);
        EXPECT_TRUE(Checked(c.radio));
        EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    }
}

TEST_F(TimeDomainPageTest, ALambdaOutsideOneToFiveHundredIsRefusedAndNothingChanges) {
    ASSERT_NE(ShowPage(), nullptr);
    view_->show();
    const AnalysisConfig before = Record().config;
    const HrvResult results = Record().hrv;
    // The refused inputs are below 1, above 500, negative, not an integer, and empty. Each must
    // give the same single prompt.
    for (const char* typed : {"0", "501", "-3", "12x", ""}) {
        SCOPED_TRACE(typed);
        boxes_.Clear();
        Click(kRadioPageSmoothPriors);
        auto* lamda = qobject_cast<QLineEdit*>(Control(kEditPageLamda));
        // The edit is cleared and typed key by key, so the empty case really leaves the edit
        // empty.
        lamda->selectAll();
        lamda->del();
        QTest::keyClicks(lamda, typed);
        Click(kButtonApply);
        ASSERT_EQ(boxes_.Boxes().size(), 1u);
        EXPECT_EQ(boxes_.Boxes()[0].text, kLamdaPrompt);
        EXPECT_EQ(boxes_.Boxes()[0].caption, kCaptionProgram);
        EXPECT_EQ(view_->focusWidget(), lamda);
        EXPECT_EQ(lamda->selectedText(), lamda->text());
        // After a refusal Apply stays on, while the method, lambda, modified flag and results stay
        // as they were.
        EXPECT_TRUE(ApplyEnabled());
        RunQueued();
        EXPECT_EQ(Record().config.Method, before.Method);
        EXPECT_EQ(Record().config.Lamda, before.Lamda);
        EXPECT_FALSE(Doc().Modified());
        EXPECT_EQ(0, std::memcmp(&Record().hrv, &results, sizeof(HrvResult)));
    }
}

TEST_F(TimeDomainPageTest, TheChartsAreDrawnAtTheirPlaces) {
    ASSERT_NE(ShowPage(), nullptr);
    const QImage picture = Picture();
    // The probes below use fixed x positions up to 715, so the page must be at least this wide.
    ASSERT_GE(picture.width(), 800);
    const QColor black(Qt::black), ground(240, 240, 240), blue(Qt::blue), orange(255, 128, 0);
    // Frame, the two dividers, a free spot of the ground.
    EXPECT_EQ(PixelAt(picture, 0, 300), black);
    EXPECT_EQ(PixelAt(picture, 700, 450), black);
    EXPECT_EQ(PixelAt(picture, 280, 600), black);
    EXPECT_EQ(PixelAt(picture, 20, 300), ground);
    // The tachogram's box, the histograms' and the scatter plot's upright axes.
    EXPECT_EQ(PixelAt(picture, 110, 100), black);
    EXPECT_EQ(PixelAt(picture, 715, 100), black);
    for (int x0 : {110, 340, 570}) EXPECT_EQ(PixelAt(picture, x0, 240), black) << x0;
    // The heart-rate line of the legend and the curves in the tachogram.
    EXPECT_EQ(PixelAt(picture, 615, 30), orange);
    EXPECT_GT(CountPixels(picture, blue, 111, 41, 714, 159), 300);
    EXPECT_GT(CountPixels(picture, orange, 111, 41, 714, 159), 300);
    EXPECT_GT(CountPixels(picture, QColor(Qt::red), 111, 41, 714, 159), 300);

    // The tallest bar of the RR histogram stands at its interval, 0.1 px a ms.
    const RecordEntry& r = Record();
    std::vector<int> counts(1600, 0);
    for (int32_t i = 0; i < r.intervalCount; ++i) {
        // The values are taken as ms at 4 per unit, so 200 becomes 800 ms, or 75 bpm.
        const int ms = 4 * r.pIntervals[i];
        const int bpm = ms > 0 ? 60000 / ms : 0;  // counted from 41 to 299 bpm
        // Only normal beats between 41 and 299 bpm are counted. That caps ms at 1463, within the
        // 1600 slots.
        if (r.pIntervalTypes[i] == kBeatNormal && bpm > 40 && bpm < 300) ++counts[static_cast<size_t>(ms)];
    }
    // The index of the first tallest count is the interval in ms. Ties go to the shortest
    // interval.
    const int tallest = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    // At 0.1 px per ms from x = 110, an interval of 800 ms puts the bar at x = 190.
    const int barX = 110 + tallest / 10;
    // At least 25 blue pixels must appear in a strip 3 px wide over rows 360 to 389.
    EXPECT_GT(CountPixels(picture, blue, barX - 1, 360, barX + 1, 389), 25) << tallest;

    // Each pair of normal intervals is one dot of the scatter plot.
    const QColor dot(102, 0, 204);
    int checked = 0;
    for (int32_t n = 0; n + 1 < r.intervalCount && checked < 20; ++n) {
        if (r.pIntervalTypes[n] != kBeatNormal || r.pIntervalTypes[n + 1] != kBeatNormal) continue;
        // The scale is about 2/15 px per ms from 300 ms. An interval of 800 ms puts the dot at x =
        // 570 + 66 = 636. The next interval sets y the same way, measured upward from 390.
        const int x = static_cast<int>(570 + 0.13333334 * (4.0 * r.pIntervals[n] - 300));
        const int y = static_cast<int>(390 - 0.13333334 * (4.0 * r.pIntervals[n + 1] - 300));
        EXPECT_EQ(PixelAt(picture, x, y), dot) << n;
        ++checked;
    }
    // The record must hold at least 20 adjacent normal pairs, or this check fails.
    EXPECT_EQ(checked, 20);
}

TEST_F(TimeDomainPageTest, FewerThanFiftyIntervalsKeepNoTrend) {
    ASSERT_NE(ShowPage(), nullptr);
    CutTo(40);
    // trendCount is read only when pTrend is set, so a null trend also counts as none.
    EXPECT_EQ(Record().pTrend == nullptr ? 0 : Record().trendCount, 0);
    const QImage picture = Picture();
    // The series and its heart rate are drawn, the trend is not.
    EXPECT_GT(CountPixels(picture, QColor(Qt::blue), 111, 41, 714, 159), 20);
    EXPECT_GT(CountPixels(picture, QColor(255, 128, 0), 111, 41, 714, 159), 20);
    EXPECT_EQ(CountPixels(picture, QColor(Qt::red), 111, 41, 714, 159), 0);
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

}  // namespace
}  // namespace vireon::test
