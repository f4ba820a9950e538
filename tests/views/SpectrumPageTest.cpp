// The spectrum page: band edges and AR order with Apply, the re-analysis with the
// trend kept, refused values, the display of either pair of spectra, and the
// charts as drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "tests/views/ChartPagesSupport.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/views/SpectrumCharts.h"
#include "vireon/views/SpectrumPage.h"

namespace vireon::test {
namespace {

using namespace res;

// The exact text the page must show, compared verbatim with the captured message box, when a band
// edge is below 0, above 0.5 or not a number.
constexpr const char* kNumberPrompt = "Please enter a number between 0 and 0.5.";
// The exact text shown for an AR order of 0, of 100 or with a fractional part.
constexpr const char* kArOrderPrompt = "Please enter an integer between 1 and 99.";

// Every helper reads page_, which only ShowPage sets, so each test must call ShowPage before
// anything else.
class SpectrumPageTest : public ChartPageTest {
protected:
    // ShowPage stores the page in page_ as well as returning it, so ASSERT_NE(ShowPage(), nullptr)
    // both checks the page and readies the other helpers.
    CSpectrumPage* ShowPage() { return page_ = ShowOnPage<CSpectrumPage>(CAnalysis::kSpectrumPage); }
    QWidget* Control(int id) {
        QWidget* control = page_->Control(id);
        // This is EXPECT rather than ASSERT, so a missing id is reported with its number while the
        // test goes on with whatever the page returned.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(Control(id)); }
    void Click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(Control(id));
        // An ASSERT inside a void helper records the failure and leaves only the helper, so the
        // calling test keeps running.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    bool ApplyEnabled() { return Control(kButtonApply)->isEnabled(); }
    // The page as rendered right now, used for pixel and whole-image comparisons.
    QImage Picture() { return page_->grab().toImage(); }
    // The texts of the seven edits, band edges first.
    std::vector<QString> EditTexts() {
        std::vector<QString> texts;
        for (int id : kEdits) texts.push_back(Edit(id)->text());
        return texts;
    }
    // The order matters: EditTexts and the expected vectors in the tests are compared position by
    // position, with VLF, LF and HF lower/upper pairs first and the AR order last.
    static constexpr int kEdits[7] = {kEditPageVlfLower, kEditPageVlfUpper, kEditPageLfLower,
                                      kEditPageLfUpper,  kEditPageHfLower,  kEditPageHfUpper,
                                      kEditPageArOrder};

    // The height in pixels the curve of `spectrum` has at that column.
    double CurveHeight(const float* spectrum, int column) {
        const RecordEntry& r = Record();
        // k is a quarter of the record's spectrum maximum, rounded down, so this helper expects a
        // maximum of at least 4. For a maximum of 40, k is 10, and a bin holding 40 comes out at
        // 40 * 50 / 10 = 200 px.
        const double k = std::floor(0.25 * r.hrv.value[hrv_index::SpectrumMaximum]);
        // Each of the 500 columns maps linearly onto the N-based bin index. For N = 256, column
        // 100 gives bin 51.2.
        const double bin = column * r.hrv.N / 500.0;
        const size_t low = static_cast<size_t>(bin);
        const double w = bin - static_cast<double>(low);
        // This interpolates linearly between the two neighbouring bins. At bin 51.2 it takes 0.8
        // of bin 51 and 0.2 of bin 52, so bin low + 1 must exist.
        return (spectrum[low] * (1.0 - w) + spectrum[low + 1] * w) * 50.0 / k;
    }
    // The columns of the band from `low` to `high` Hz that lie under the curve.
    static std::pair<int, int> Columns(float low, float high) {
        // The mapping is 500 columns per Hz, truncated, and the first column is never below 2. A
        // band from 0 to 0.04 Hz gives columns 2 to 20, with the upper one excluded by the
        // callers' loops.
        return {std::max(2, static_cast<int>(low * 500)), static_cast<int>(high * 500)};
    }

    CSpectrumPage* page_ = nullptr;
};

TEST_F(SpectrumPageTest, ApplyIsOffAfterALoadOnAfterTheFirstChangeAndOffAfterApply) {
    ASSERT_NE(ShowPage(), nullptr);
    const AnalysisConfig& c = Record().config;
    // The expected texts are built with QString::number, so they match the page's own formatting
    // of the stored floats and the order.
    const std::vector<QString> shown = {
        QString::number(c.VLF1), QString::number(c.VLF2), QString::number(c.LF1),    QString::number(c.LF2),
        QString::number(c.HF1),  QString::number(c.HF2),  QString::number(c.AROrder)};
    EXPECT_EQ(EditTexts(), shown);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_FALSE(page_->ShowsDetrended());

    // A single change is enough to turn Apply on, and a second change keeps it on.
    Type(Edit(kEditPageArOrder), "18");
    EXPECT_TRUE(ApplyEnabled());
    Type(Edit(kEditPageHfUpper), "0.45");
    EXPECT_TRUE(ApplyEnabled());
    // Apply turns off at once and stays off once the queued re-analysis has run. The edits keep
    // the typed values instead of being reloaded.
    Click(kButtonApply);
    EXPECT_FALSE(ApplyEnabled());
    RunQueued();
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Edit(kEditPageArOrder)->text(), "18");
    EXPECT_EQ(Edit(kEditPageHfUpper)->text(), "0.45");

    Type(Edit(kEditPageVlfLower), "0.004");
    EXPECT_TRUE(ApplyEnabled());
    // Showing the record again is a load: Apply is off and the record's values are back.
    page_->Refresh();
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Edit(kEditPageVlfLower)->text(), QString::number(c.VLF1));
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST_F(SpectrumPageTest, ApplyGivesTheRecordItsBandsAndOrderAndSpectraWithTheTrendKept) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> typed;
        std::function<void(AnalysisConfig&)> expect;
    };
    // Each case names the edits to type and a function that turns the record's current config into
    // the expected one. The cases cover touching bands (HF lower equal to LF upper), the range
    // ends 0 and 0.5, and the AR order 99.
    const Case cases[] = {
        {"HF lower equal to LF upper, another order",
         {{kEditPageLfUpper, "0.2"}, {kEditPageHfLower, "0.2"}, {kEditPageArOrder, "20"}},
         [](AnalysisConfig& c) {
             c.LF2 = c.HF1 = 0.2f;
             c.AROrder = 20;
         }},
        {"VLF lower 0", {{kEditPageVlfLower, "0"}}, [](AnalysisConfig& c) { c.VLF1 = 0.0f; }},
        {"the widest HF band and the highest order",
         {{kEditPageHfUpper, "0.5"}, {kEditPageArOrder, "99"}},
         [](AnalysisConfig& c) {
             c.HF2 = 0.5f;
             c.AROrder = 99;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(ShowPage(), nullptr);
        // The expected config starts from the config the record has when this case begins, so the
        // cases build on one another's stored values.
        AnalysisConfig expected = Record().config;
        c.expect(expected);
        // The trend is copied before Apply. The re-analysis must reuse it: it is passed to the
        // reference engine run and then compared with the record's trend afterwards.
        const std::vector<int32_t> trend(Record().pTrend, Record().pTrend + Record().trendCount);
        // There is one trend value for each interval.
        ASSERT_EQ(trend.size(), static_cast<size_t>(Record().intervalCount));
        for (const auto& [id, text] : c.typed) Type(Edit(id), text);
        Click(kButtonApply);
        // A byte-for-byte comparison of the whole struct. The config must already be stored when
        // Click returns, before any queued work runs.
        EXPECT_EQ(0, std::memcmp(&Record().config, &expected, sizeof(AnalysisConfig)));
        EXPECT_TRUE(Doc().Modified());
        RunQueued();
        // After the queued re-analysis, the record's results must equal a direct engine run on the
        // expected config with the kept trend.
        ExpectSameResults(Record(), RunEngineOn(Record(), expected, trend));
        EXPECT_EQ(std::vector<int32_t>(Record().pTrend, Record().pTrend + Record().trendCount), trend);
        // The edits keep the text exactly as typed, for example "0.2", rather than a reformatted
        // value.
        for (const auto& [id, text] : c.typed) EXPECT_EQ(Edit(id)->text(), text) << id;
        EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
    }
}

TEST_F(SpectrumPageTest, RefusedValuesChangeNothing) {
    struct Case {
        const char* what;
        int edit;
        const char* typed;
        const char* prompt;  // nullptr: refused without a message, the record's values back
        int focus;           // the edit focused with its text selected
    };
    // The cases with a prompt are single values out of range or unparsable. Those without a prompt
    // are values that are in range on their own but break the order of the band edges. In that
    // case the edits revert silently, and the focused edit is not always the one typed into: for
    // VLF upper 0 it is VLF lower.
    const Case cases[] = {
        {"AR order 0", kEditPageArOrder, "0", kArOrderPrompt, kEditPageArOrder},
        {"AR order 100", kEditPageArOrder, "100", kArOrderPrompt, kEditPageArOrder},
        {"AR order not a whole number", kEditPageArOrder, "16.5", kArOrderPrompt, kEditPageArOrder},
        {"HF upper above 0.5", kEditPageHfUpper, "0.6", kNumberPrompt, kEditPageHfUpper},
        {"VLF lower below 0", kEditPageVlfLower, "-0.01", kNumberPrompt, kEditPageVlfLower},
        {"LF lower not a number", kEditPageLfLower, "abc", kNumberPrompt, kEditPageLfLower},
        {"HF lower just below LF upper", kEditPageHfLower, "0.149", nullptr, kEditPageHfLower},
        {"VLF upper 0", kEditPageVlfUpper, "0", nullptr, kEditPageVlfLower},
        {"LF lower below VLF upper", kEditPageLfLower, "0.03", nullptr, kEditPageLfLower},
        {"VLF lower above VLF upper", kEditPageVlfLower, "0.045", nullptr, kEditPageVlfLower},
        {"HF upper below HF lower", kEditPageHfUpper, "0.1", nullptr, kEditPageHfUpper},
    };
    ASSERT_NE(ShowPage(), nullptr);
    // The view is shown because each case checks which edit holds the focus.
    view_->show();
    // The config, results and texts are snapshots taken once. Every case must leave all three
    // exactly as they were.
    const AnalysisConfig before = Record().config;
    const HrvResult results = Record().hrv;
    const std::vector<QString> shown = EditTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refresh reloads the record's values, so text typed in the previous case does not carry
        // over, and the message boxes from the previous case are dropped.
        page_->Refresh();
        boxes_.Clear();
        Type(Edit(c.edit), c.typed);
        Click(kButtonApply);
        // After a refusal with a message there is exactly one box with the program caption. The
        // typed text stays and Apply stays on, so the user can correct the value.
        if (c.prompt != nullptr) {
            ASSERT_EQ(boxes_.Boxes().size(), 1u);
            EXPECT_EQ(boxes_.Boxes()[0].text, c.prompt);
            EXPECT_EQ(boxes_.Boxes()[0].caption, kCaptionProgram);
            EXPECT_EQ(Edit(c.edit)->text(), c.typed);
            EXPECT_TRUE(ApplyEnabled());
        } else {
            EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
            EXPECT_EQ(EditTexts(), shown);
            EXPECT_FALSE(ApplyEnabled());
        }
        EXPECT_EQ(view_->focusWidget(), Edit(c.focus));
        EXPECT_EQ(Edit(c.focus)->selectedText(), Edit(c.focus)->text());
        // The queued work runs before the record is compared again, so a refused Apply must not
        // have scheduled any change either.
        RunQueued();
        EXPECT_EQ(0, std::memcmp(&Record().config, &before, sizeof(AnalysisConfig)));
        EXPECT_FALSE(Doc().Modified());
        EXPECT_EQ(0, std::memcmp(&Record().hrv, &results, sizeof(HrvResult)));
    }
}

TEST_F(SpectrumPageTest, TheDisplayRadiosSwitchBetweenTheSpectraAsRecordedAndDetrended) {
    ASSERT_NE(ShowPage(), nullptr);
    // A stiff smoothness-priors trend takes the slow waves out of the detrended series.
    AnalysisConfig config = Record().config;
    config.Method = 2;
    config.Lamda = 10;
    // An empty optional from SetConfig means the config was accepted. Recalculate followed by
    // Reanalysed is the order in which the page is told about new results.
    ASSERT_FALSE(Doc().SetConfig(config).has_value());
    Doc().Recalculate(true);
    page_->Reanalysed();
    // The page's size is taken once, so the reference drawings below are painted at exactly the
    // size of the grab.
    const QSize size = Picture().size();
    // The charts above the divider, as the page shows them and as drawn from the record.
    const auto charts = [](const QImage& picture) {
        // The top 400 rows are converted to RGB32. QImage equality also compares formats, so both
        // sides must have the same one.
        return picture.copy(0, 0, picture.width(), 400).convertToFormat(QImage::Format_RGB32);
    };
    const auto drawn = [&](bool detrended) {
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        // The same paint function the page uses, drawn straight from the record, gives the
        // reference image for either display.
        PaintSpectrumPage(painter, size, &Record(), detrended);
        return charts(picture);
    };
    const QImage raw = drawn(false), detrended = drawn(true);
    // The two references must differ, or switching the radios could not be told apart in the
    // picture.
    ASSERT_NE(raw, detrended);

    EXPECT_FALSE(page_->ShowsDetrended());
    EXPECT_EQ(charts(Picture()), raw);
    Click(kRadioDetrendPsd);
    EXPECT_TRUE(page_->ShowsDetrended());
    EXPECT_EQ(charts(Picture()), detrended);
    // A re-analysis keeps the choice; a load shows the spectra as recorded again.
    page_->Reanalysed();
    EXPECT_TRUE(page_->ShowsDetrended());
    EXPECT_EQ(charts(Picture()), detrended);
    Click(kRadioNonDetrendPsd);
    EXPECT_EQ(charts(Picture()), raw);
    // The detrended display is chosen before Refresh, so the reset to the spectra as recorded is
    // actually seen.
    Click(kRadioDetrendPsd);
    page_->Refresh();
    EXPECT_FALSE(page_->ShowsDetrended());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(Control(kRadioNonDetrendPsd))->isChecked());
    EXPECT_EQ(charts(Picture()), raw);
}

TEST_F(SpectrumPageTest, TheChartsAreDrawnAtTheirPlaces) {
    ASSERT_NE(ShowPage(), nullptr);
    const QImage picture = Picture();
    const RecordEntry& r = Record();
    const QColor black(Qt::black), ground(240, 240, 240);
    // These are fixed probes on the frame and the dividers, plus one spot of the light grey
    // ground.
    EXPECT_EQ(PixelAt(picture, 0, 200), black);
    EXPECT_EQ(PixelAt(picture, 600, 400), black);
    EXPECT_EQ(PixelAt(picture, 280, 500), black);
    EXPECT_EQ(PixelAt(picture, 20, 200), ground);
    for (const QPointF origin : {FftChartOrigin(picture.width()), ArChartOrigin(picture.width())}) {
        const int x0 = static_cast<int>(origin.x()), y0 = static_cast<int>(origin.y());
        const int bottom = y0 + chart::kSpectrumPlot;
        // For both charts, the upright axis at 100 px below the origin and the bottom axis at 120
        // px to the right must be black.
        EXPECT_EQ(PixelAt(picture, x0, y0 + 100), black) << x0;
        EXPECT_EQ(PixelAt(picture, x0 + 120, bottom), black) << x0;
        // The red curve is searched from 20 px above the origin, so a curve reaching the top of
        // the plot is still counted.
        EXPECT_GT(CountPixels(picture, QColor(Qt::red), x0 + 1, y0 - 20, x0 + 250, bottom - 1), 100) << x0;
    }
    // Each band's shading stands on the baseline where the band's curve is highest.
    const std::pair<std::pair<float, float>, QColor> bands[] = {
        {{r.config.VLF1, r.config.VLF2}, chart::kVlfBand},
        {{r.config.LF1, r.config.LF2}, chart::kLfBand},
        {{r.config.HF1, r.config.HF2}, chart::kHfBand},
    };
    // Each raw spectrum is paired with the origin of the chart that draws it.
    for (const auto& [spectrum, origin] : {std::pair(kFftRaw, FftChartOrigin(picture.width())),
                                           std::pair(kArRaw, ArChartOrigin(picture.width()))}) {
        for (const auto& [edges, colour] : bands) {
            const auto [first, last] = Columns(edges.first, edges.second);
            // The scan looks for the column in [first, last) where the interpolated curve is
            // highest. The first maximum wins on ties.
            int highest = first;
            for (int c = first; c < last; ++c)
                if (CurveHeight(r.pSpectra[spectrum], c) > CurveHeight(r.pSpectra[spectrum], highest))
                    highest = c;
            SCOPED_TRACE(testing::Message() << "spectrum " << spectrum << " column " << highest);
            if (colour == chart::kHfBand) {
                // The HF band must be tall enough that its check below is never skipped, so the
                // test cannot pass without checking HF.
                ASSERT_GT(CurveHeight(r.pSpectra[spectrum], highest), 10.0);
            }
            // Bands whose curve stays under 4 px are skipped.
            if (CurveHeight(r.pSpectra[spectrum], highest) < 4.0) continue;
            // The pixel 2 px above the bottom axis at that column must have the band's colour.
            EXPECT_EQ(PixelAt(picture, static_cast<int>(origin.x()) + highest,
                              static_cast<int>(origin.y()) + chart::kSpectrumPlot - 2),
                      colour);
        }
    }
    // The pie's LF share of the FFT chart, measured in pixels.
    const QPointF fft = FftChartOrigin(picture.width());
    // The pie is looked for in a 50 by 50 px square that starts 200 px right of the FFT chart's
    // origin.
    const int px = static_cast<int>(fft.x()) + 200, py = static_cast<int>(fft.y());
    const double lf = r.hrv.value[static_cast<int>(hrv_index::FftRaw) + hrv_index::BandLF];
    const double hf = r.hrv.value[static_cast<int>(hrv_index::FftRaw) + hrv_index::BandHF];
    const int lfPixels = CountPixels(picture, chart::kLfBand, px, py, px + 50, py + 50);
    const int hfPixels = CountPixels(picture, chart::kHfBand, px, py, px + 50, py + 50);
    // At least 1500 coloured pixels are required, so the ratio below is measured over a real area.
    ASSERT_GT(lfPixels + hfPixels, 1500);
    // The LF share of the pie's area must be within 0.05 of the LF share of the power. For LF 600
    // and HF 400 the expected value is 0.6, so 1200 LF pixels out of 2000 pass.
    EXPECT_NEAR(static_cast<double>(lfPixels) / (lfPixels + hfPixels), lf / (lf + hf), 0.05);
}

TEST_F(SpectrumPageTest, FewerThanFiftyIntervalsShowEmptyChartsWithTheirAxes) {
    ASSERT_NE(ShowPage(), nullptr);
    // Cutting the record to 40 intervals leaves N at 0, so there is no spectrum to draw.
    CutTo(40);
    EXPECT_EQ(Record().hrv.N, 0);
    for (bool detrended : {false, true}) {
        SCOPED_TRACE(detrended);
        // Both displays are checked, because each draws from its own pair of spectra.
        Click(detrended ? kRadioDetrendPsd : kRadioNonDetrendPsd);
        const QImage picture = Picture();
        for (const QPointF origin : {FftChartOrigin(picture.width()), ArChartOrigin(picture.width())}) {
            const int x0 = static_cast<int>(origin.x()), y0 = static_cast<int>(origin.y());
            const int bottom = y0 + chart::kSpectrumPlot;
            EXPECT_EQ(PixelAt(picture, x0, y0 + 100), QColor(Qt::black));
            EXPECT_EQ(PixelAt(picture, x0 + 120, bottom), QColor(Qt::black));
            // Only the curve and the band shading are absent. The axes are checked as drawn.
            EXPECT_EQ(CountPixels(picture, QColor(Qt::red), x0 + 1, y0, x0 + 250, bottom - 1), 0);
            for (const QColor band : {chart::kVlfBand, chart::kLfBand, chart::kHfBand})
                EXPECT_EQ(CountPixels(picture, band, x0 + 1, y0, x0 + 250, bottom - 1), 0);
            // The pie is an empty circle.
            EXPECT_GT(CountPixels(picture, QColor(Qt::black), x0 + 200, y0, x0 + 250, y0 + 50), 100);
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty()) << BoxTexts();
}

TEST(SpectrumChartTest, AMaximumBelowFourScalesThePowerAxisToTheMaximumItself) {
    // 50 values; the largest, 2.0 at bin 10, reaches the top of the axis.
    std::vector<float> spectrum(50, 0.0f);
    // With n = 100, bin 10 stands for 10 / 100 = 0.1 Hz. At 500 px per Hz that is 50 px right of
    // the origin, at x = 150.
    spectrum[10] = 2.0f;
    SpectrumChart chart;
    chart.title = QStringLiteral("FFT - Power Spectral");
    chart.subtitle = QStringLiteral("(Non-detrend)");
    chart.spectrum = spectrum;
    chart.n = 100;
    // A maximum of 2.0 is below 4, so the axis top is the maximum itself and the peak reaches y =
    // 60, the origin's row.
    chart.maximum = 2.0f;
    chart.bands = DefaultAnalysisConfig();
    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        PaintSpectrumChart(painter, QPointF(100, 60), chart);
    }
    const QColor red(Qt::red);
    // The peak at 0.1 Hz is at the top of the plot area; the zeros far from it lie on the axis.
    EXPECT_EQ(PixelAt(picture, 150, 60), red);
    // The zero values far from the peak lie on the bottom axis at y = 310, which is 250 px below
    // the origin.
    EXPECT_EQ(PixelAt(picture, 250, 310), red);
    // No red pixel appears above row 58, so the scaled peak does not rise past the top of the
    // plot.
    EXPECT_EQ(CountPixels(picture, red, 101, 0, 350, 58), 0);
    // Without LF or HF power the pie is an empty circle.
    EXPECT_EQ(CountPixels(picture, chart::kLfBand, 300, 60, 350, 110), 0);
    EXPECT_EQ(CountPixels(picture, chart::kHfBand, 300, 60, 350, 110), 0);
    EXPECT_GT(CountPixels(picture, QColor(Qt::black), 300, 60, 350, 110), 100);
}

}  // namespace
}  // namespace vireon::test
