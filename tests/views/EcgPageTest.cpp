// The ECG page on stored sample records: the tachogram cursor and the strip window,
// beat edits by clicks on the strip, the re-analysis asked for when the page is
// left, undo, the keyboard, the painted page and its copies to the clipboard and
// to a bitmap file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/SqlFile.h"
#include "tests/support/TempFolder.h"
#include "tests/views/StoredRecordsTest.h"
#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/BmpFile.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/views/Analysis.h"
#include "vireon/views/EcgPage.h"
#include "vireon/views/PageTabCtrl.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const QColor kPanel(240, 240, 240);
const QColor kStrip(220, 239, 240);
const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kOrange(255, 128, 0);
const QColor kBlack(0, 0, 0);

constexpr int kLeft = CEcgPage::kStripLeft;
constexpr int kMarkerY = CEcgPage::kStripBaseline - 50;  // middle of an interval's marker
constexpr int kAwayY = CEcgPage::kStripTop + 70;         // on the strip, away from the markers

QColor PixelAt(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

Bytes ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

class EcgPageTest : public StoredRecordsTest {
protected:
    void SetUp() override {
        StoredRecordsTest::SetUp();
        view_ = std::make_unique<CAnalysis>(boxes_);
        view_->resize(824, 680);
        view_->show();
        page_ = static_cast<CEcgPage*>(view_->PageAt(CAnalysis::kEcgPage));
    }
    void TearDown() override {
        view_.reset();
        EXPECT_TRUE(boxes_.Texts().isEmpty() || expectBoxes_) << BoxTexts();
    }

    void Show(int32_t serialno) {
        RecordSummary item;
        item.serialno = serialno;
        view_->ShowRecord(item);
    }
    AnalysisDocument& Doc() { return view_->Document(); }
    std::vector<BeatMark> Beats() { return {Doc().Beats().begin(), Doc().Beats().end()}; }

    void Click(int x, int y) { QTest::mouseClick(page_, Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(page_, static_cast<Qt::Key>(key), modifiers);
    }
    void MoveMouse(int x, int y) {
        const QPoint at(x, y);
        QMouseEvent move(QEvent::MouseMove, at, page_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(page_, &move);
    }
    void RightClick(int x, int y) {
        const QPoint at(x, y);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, page_->mapToGlobal(at));
        QCoreApplication::sendEvent(page_, &menu);
    }

    // The strip's x of a sample in the window shown.
    int XOf(int32_t sample) const { return kLeft + (sample - page_->Window().start) / 4; }
    // Indexes of marks whose beat and the next one are both well inside the strip.
    std::vector<size_t> MarksInStrip() {
        std::vector<size_t> inside;
        const auto marks = Doc().Beats();
        const CEcgPage::SampleWindow w = page_->Window();
        for (size_t i = 0; i + 1 < marks.size(); ++i) {
            if (marks[i].position / 4 > w.start + 100 && marks[i + 1].position / 4 < w.start + 2800)
                inside.push_back(i);
        }
        return inside;
    }
    // x of the coloured marker of the interval that ends at mark i + 1.
    int MarkerX(size_t i) {
        const auto marks = Doc().Beats();
        return kLeft + ((marks[i + 1].position + marks[i].position) / 8 - page_->Window().start) / 4;
    }

    std::unique_ptr<CAnalysis> view_;
    CEcgPage* page_ = nullptr;
    bool expectBoxes_ = false;
};

TEST_F(EcgPageTest, TheTachogramClickMovesTheStripAndTheEndsClamp) {
    Show(Serials()[0]);
    const int32_t length = Doc().Record().length;
    ASSERT_EQ(length, 75000);
    // Opened at 30 pixels: the 12 seconds around sample 30 * 75000 / 750 = 3000.
    EXPECT_EQ(page_->CursorOffset(), CEcgPage::kInitialCursor);
    EXPECT_EQ(page_->Window().start, 1500);
    struct Case {
        int x, y;
        int cursor;
        int32_t start, end;
    };
    const Case cases[] = {
        {35, 100, 0, 0, 3000},               // offset 0: centred on sample 0, clamped
        {35 + 375, 36, 375, 36000, 39000},   // the middle of the recording
        {784, 194, 749, 72000, 75000},       // the right end: the last 3000 samples
        {34, 100, 749, 72000, 75000},        // left of the tachogram: nothing
        {35 + 200, 195, 749, 72000, 75000},  // below it: nothing
        {35 + 100, 35, 100, 8500, 11500},    // its top edge belongs to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Click(c.x, c.y);
        EXPECT_EQ(page_->CursorOffset(), c.cursor);
        EXPECT_EQ(page_->Window().start, c.start);
        EXPECT_EQ(page_->Window().end, c.end);
    }
    EXPECT_FALSE(Doc().BeatsEdited());
}

TEST_F(EcgPageTest, AClickOnAnIntervalsMarkerTogglesItsType) {
    Show(Serials()[0]);
    const std::vector<size_t> inside = MarksInStrip();
    ASSERT_GE(inside.size(), 3u);
    const size_t i = inside[1];
    const int32_t flag = Doc().Beats()[i + 1].flag;
    const int x = MarkerX(i);
    const QColor before = PixelAt(page_->Render(), x, kMarkerY);
    EXPECT_EQ(before, flag == kBeatNormal ? kTeal : kRed);
    // A few pixels beside the marker's middle still hits it (20 samples either way).
    Click(x + 3, CEcgPage::kStripTop + 200 + 5);
    EXPECT_EQ(Doc().Beats()[i + 1].flag, 1 - flag);
    EXPECT_TRUE(Doc().BeatsEdited());
    EXPECT_TRUE(Doc().Modified());
    EXPECT_EQ(PixelAt(page_->Render(), x, kMarkerY), flag == kBeatNormal ? kRed : kTeal);
    // Toggled back by a second click; the other marks never changed.
    const std::vector<BeatMark> toggled = Beats();
    Click(x, kMarkerY);
    EXPECT_EQ(Doc().Beats()[i + 1].flag, flag);
    for (size_t k = 0; k < toggled.size(); ++k) {
        if (k == i + 1) continue;
        EXPECT_EQ(Doc().Beats()[k], toggled[k]) << k;
    }
}

TEST_F(EcgPageTest, AClickNearABeatDeletesItAndItsIntervalsMerge) {
    Show(Serials()[0]);
    const std::vector<size_t> inside = MarksInStrip();
    ASSERT_GE(inside.size(), 3u);
    const size_t i = inside[1];
    const std::vector<BeatMark> before = Beats();
    const int32_t beat = before[i].position / 4;
    // Two pixels right of the "R": 8 samples away, inside the 12 that delete.
    Click(XOf(beat) + 2, kAwayY);
    std::vector<BeatMark> expected = before;
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_EQ(Beats(), expected);
    EXPECT_EQ(Doc().Beats()[i].position - Doc().Beats()[i - 1].position,
              before[i + 1].position - before[i - 1].position);
    EXPECT_TRUE(Doc().BeatsEdited());
    EXPECT_TRUE(Doc().Modified());
}

TEST_F(EcgPageTest, AClickBetweenBeatsAddsOneAtTheLocalPeak) {
    Show(Serials()[0]);
    const std::vector<size_t> inside = MarksInStrip();
    ASSERT_GE(inside.size(), 3u);
    const size_t i = inside[1];
    const std::vector<BeatMark> before = Beats();
    const int32_t from = before[i].position / 4;
    const int32_t to = before[i + 1].position / 4;
    ASSERT_GT(to - from, 60);
    const int x = XOf((from + to) / 2);
    const int32_t sample = page_->Window().start + (x - kLeft) * 4;
    const std::optional<int32_t> peak = PeakNear(Doc().Samples(), sample);
    ASSERT_TRUE(peak.has_value());
    Click(x, kAwayY);
    std::vector<BeatMark> expected = before;
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(i + 1), BeatMark{4 * *peak, kBeatNormal});
    EXPECT_EQ(Beats(), expected);
    // A second click there would put a beat on the same sample: it deletes the new one.
    Click(XOf(*peak), kAwayY);
    EXPECT_EQ(Beats(), before);
}

TEST_F(EcgPageTest, ClicksOutsideTheStripOrWithOtherButtonsEditNothing) {
    Show(Serials()[0]);
    const std::vector<BeatMark> before = Beats();
    Click(kLeft + 750, kAwayY);                     // its right edge is outside
    Click(kLeft + 200, CEcgPage::kStripTop - 1);    // above
    Click(kLeft + 200, CEcgPage::kStripTop + 400);  // its bottom edge
    QTest::mouseClick(page_, Qt::MiddleButton, Qt::NoModifier, QPoint(kLeft + 200, kAwayY));
    EXPECT_EQ(Beats(), before);
    EXPECT_FALSE(Doc().Modified());
}

TEST_F(EcgPageTest, LeavingThePageAfterEditsAsksForOneAnalysis) {
    Show(Serials()[0]);
    QSignalSpy asked(page_, &AnalysisPage::RecalcRequested);
    // Without edits: no analysis.
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kTimeDomainPage));
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kEcgPage));
    EXPECT_EQ(asked.count(), 0);

    const size_t i = MarksInStrip().at(1);
    Click(MarkerX(i), kMarkerY);
    ASSERT_TRUE(Doc().BeatsEdited());
    const int32_t flag = Doc().Beats()[i + 1].flag;
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kSpectrumPage));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toInt(), 0);
    EXPECT_EQ(asked[0][1].toBool(), true);
    // The view runs it after the tab switch: the edited type is analysed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Doc().BeatsEdited());
    EXPECT_EQ(Doc().Record().pIntervalTypes[i], flag);
    EXPECT_TRUE(Doc().Modified());

    // Back and away again without new edits: nothing more.
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kEcgPage));
    ASSERT_TRUE(view_->Tabs()->SelectPage(CAnalysis::kReportPage));
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(EcgPageTest, HidingTheWholeViewIsNotLeavingThePage) {
    Show(Serials()[0]);
    QSignalSpy asked(page_, &AnalysisPage::RecalcRequested);
    Click(MarkerX(MarksInStrip().at(1)), kMarkerY);
    ASSERT_TRUE(Doc().BeatsEdited());
    view_->hide();
    view_->show();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_TRUE(Doc().BeatsEdited());
}

TEST_F(EcgPageTest, CtrlZUndoesTheEditsOneByOne) {
    Show(Serials()[0]);
    const std::vector<BeatMark> original = Beats();
    const HrvResult hrv = Doc().Record().hrv;
    QSignalSpy changed(page_, &AnalysisPage::ResultsChanged);
    const std::vector<size_t> inside = MarksInStrip();
    ASSERT_GE(inside.size(), 5u);
    Click(MarkerX(inside[3]), kMarkerY);  // toggle
    const std::vector<BeatMark> afterToggle = Beats();
    Click(XOf(original[inside[1]].position / 4), kAwayY);  // delete
    ASSERT_EQ(Beats().size(), original.size() - 1);
    // A re-analysis between the edits (the page was left and shown again).
    Doc().Recalculate(true);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Beats(), afterToggle);
    EXPECT_EQ(changed.count(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Beats(), original);
    EXPECT_EQ(0, std::memcmp(&Doc().Record().hrv, &hrv, sizeof(HrvResult)));
    EXPECT_EQ(changed.count(), 2);
    // Nothing left to undo: no signal.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Beats(), original);
}

TEST_F(EcgPageTest, KeysMoveTheStripWithinTheRecording) {
    Show(Serials()[0]);
    struct Case {
        int key;
        int32_t start;
    };
    // Opened with the strip at 1500.
    const Case cases[] = {
        {Qt::Key_Right, 1750},  {Qt::Key_PageDown, 4750}, {Qt::Key_Left, 4500}, {Qt::Key_PageUp, 1500},
        {Qt::Key_PageUp, 0},    {Qt::Key_Left, 0},        {Qt::Key_Right, 250}, {Qt::Key_End, 72000},
        {Qt::Key_Right, 72000}, {Qt::Key_Left, 71750},    {Qt::Key_Home, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Key(c.key);
        EXPECT_EQ(page_->Window().start, c.start);
        EXPECT_EQ(page_->Window().end, c.start + 3000);
        // The tachogram cursor follows the strip.
        EXPECT_EQ(page_->CursorOffset(), (c.start + 1500) * 750 / 75000);
    }
}

TEST_F(EcgPageTest, ThePaintedPageHasItsColoursAndLines) {
    Show(Serials()[0]);
    const QImage image = page_->Render();
    ASSERT_EQ(image.size(), QSize(824 - 15, 680 - 38));
    EXPECT_EQ(PixelAt(image, 0, 0), kBlack);  // the panel's border
    EXPECT_EQ(PixelAt(image, image.width() - 1, 300), kBlack);
    EXPECT_EQ(PixelAt(image, 5, 5), kPanel);
    // Tachogram frame, 755 pixels wide; long ticks every 75 pixels, short ones between.
    EXPECT_EQ(PixelAt(image, 35 + 400, 35), kBlack);
    EXPECT_EQ(PixelAt(image, 35 + 755, 100), kBlack);
    EXPECT_EQ(PixelAt(image, 35 + 75, 195 + 7), kBlack);
    EXPECT_EQ(PixelAt(image, 35 + 15, 195 + 3), kBlack);
    EXPECT_EQ(PixelAt(image, 35 + 15, 195 + 6), kPanel);
    EXPECT_EQ(PixelAt(image, 35 - 6, 195 - 20), kBlack);  // interval axis, long tick
    EXPECT_EQ(PixelAt(image, 35 - 6, 195 - 16), kPanel);  // a short one
    // The cursor line at 30 pixels and its band of six seconds (15 pixels) each side.
    EXPECT_EQ(PixelAt(image, 35 + 30, 36), kBlue);
    EXPECT_EQ(PixelAt(image, 35 + 30 + 14, 36), kStrip);
    EXPECT_EQ(PixelAt(image, 35 + 30 + 16, 36), kPanel);
    // The strip and its legend.
    EXPECT_EQ(PixelAt(image, 40, 620), kStrip);
    EXPECT_EQ(PixelAt(image, 35 + 755, 500), kBlack);
    EXPECT_EQ(PixelAt(image, 35 + 15, 230 + 13), kTeal);
    EXPECT_EQ(PixelAt(image, 35 + 125, 230 + 13), kRed);
    // A tachogram dot of a NN interval, and after a toggle the same dot red.
    // An NN interval among NN neighbours, whose dots overlap it.
    const auto marks = Doc().Beats();
    const std::vector<size_t> inside = MarksInStrip();
    const auto normalAround = std::find_if(inside.begin(), inside.end(), [&](size_t k) {
        return k >= 2 && k + 4 < marks.size() &&
               std::all_of(marks.begin() + static_cast<std::ptrdiff_t>(k - 1),
                           marks.begin() + static_cast<std::ptrdiff_t>(k + 4),
                           [](const BeatMark& m) { return m.flag == kBeatNormal; });
    });
    ASSERT_NE(normalAround, inside.end());
    const size_t i = *normalAround;
    const float timeScale = 750.0f / (4.0f * 75000.0f);
    const int dotX = static_cast<int>(35.0f + static_cast<float>(marks[i].position) * timeScale);
    const int dotY = static_cast<int>(
        195.0f - static_cast<float>(marks[i + 1].position - marks[i].position - 300) * (160.0f / 1200.0f));
    EXPECT_EQ(PixelAt(image, dotX, dotY), kTeal);
    EXPECT_EQ(PixelAt(image, MarkerX(i), kMarkerY), kTeal);
    Click(MarkerX(i), kMarkerY);
    const QImage toggled = page_->Render();
    EXPECT_EQ(PixelAt(toggled, dotX, dotY), kRed);
    EXPECT_EQ(PixelAt(toggled, MarkerX(i), kMarkerY), kRed);
}

TEST_F(EcgPageTest, WithoutARecordOnlyThePanelIsPaintedAndNoMenuIsOffered) {
    QImage image = page_->Render();
    EXPECT_EQ(PixelAt(image, 5, 5), kPanel);
    EXPECT_EQ(PixelAt(image, 35 + 400, 35), kPanel);
    EXPECT_EQ(PixelAt(image, 40, 620), kPanel);
    RightClick(100, 300);
    EXPECT_FALSE(page_->ContextMenu()->isVisible());
    Click(35 + 100, 100);
    Click(kLeft + 300, kAwayY);
    Key(Qt::Key_Z, Qt::ControlModifier);

    // With a record the menu is there; after going back to no record it is not.
    Show(Serials()[1]);
    RightClick(100, 300);
    ASSERT_TRUE(page_->ContextMenu()->isVisible());
    const QList<QAction*> actions = page_->ContextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Copy Screen To Bitmap file");
    EXPECT_EQ(actions[0]->objectName(), "30000");
    EXPECT_EQ(actions[1]->text(), "Copy Screen To Clipboard");
    EXPECT_EQ(actions[1]->objectName(), "30001");
    page_->ContextMenu()->hide();
    Show(-1);
    RightClick(100, 300);
    EXPECT_FALSE(page_->ContextMenu()->isVisible());
    image = page_->Render();
    EXPECT_EQ(PixelAt(image, 40, 620), kPanel);
}

TEST_F(EcgPageTest, MovingTheMouseOverTheStripDrawsTheOrangeLine) {
    Show(Serials()[0]);
    MoveMouse(400, 240);
    EXPECT_EQ(PixelAt(page_->Render(), 400, 231), kOrange);
    EXPECT_EQ(PixelAt(page_->Render(), 400, 629), kOrange);
    MoveMouse(400, 100);  // over the tachogram: the line goes
    EXPECT_EQ(PixelAt(page_->Render(), 400, 231), kStrip);
}

TEST_F(EcgPageTest, TheClipboardGetsThePaintedPage) {
    Show(Serials()[0]);
    page_->ContextMenu()->actions().at(1)->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage page = page_->Render();
    ASSERT_EQ(copied.size(), page.size());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), page);
}

TEST_F(EcgPageTest, TheBitmapFileHoldsThePageBottomUp) {
    Show(Serials()[0]);
    TempFolder folder("vireon-ecg-bmp");
    QString proposed;
    const fs::path file = folder / "screen.bmp";
    page_->SetSaveFileChooser([&](QWidget*, const QString& name) -> std::optional<QString> {
        proposed = name;
        return QString::fromStdString(file.string());
    });
    page_->ContextMenu()->actions().at(0)->trigger();
    EXPECT_EQ(proposed.toStdString(), Doc().Record().filename);
    const Bytes bytes = ReadFile(file);
    const int width = 809, height = 642;  // 2427 bytes of pixels a row, one of padding
    const uint32_t rowBytes = 2428;
    ASSERT_EQ(bytes.size(), 54u + rowBytes * height);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(U32(bytes, 2), bytes.size());
    EXPECT_EQ(U32(bytes, 10), 54u);
    EXPECT_EQ(U32(bytes, 18), static_cast<uint32_t>(width));
    EXPECT_EQ(U32(bytes, 22), static_cast<uint32_t>(height));
    EXPECT_EQ(U32(bytes, 34), rowBytes * height);
    // Pixel (x, y) of the page, blue-green-red, rows stored from the bottom.
    auto pixel = [&](int x, int y) {
        const size_t at = 54 + static_cast<size_t>(height - 1 - y) * rowBytes + 3 * static_cast<size_t>(x);
        return QColor(bytes[at + 2], bytes[at + 1], bytes[at]);
    };
    EXPECT_EQ(pixel(5, 5), kPanel);
    EXPECT_EQ(pixel(0, height - 1), kBlack);
    EXPECT_EQ(pixel(35 + 400, 35), kBlack);
    EXPECT_EQ(pixel(40, 620), kStrip);
    EXPECT_EQ(pixel(35 + 15, 230 + 13), kTeal);
    EXPECT_EQ(pixel(35 + 125, 230 + 13), kRed);
    EXPECT_EQ(pixel(35 + 30, 36), kBlue);
    EXPECT_EQ(bytes[54 + 3 * width], 0);  // the padding byte of the bottom row
    const QImage page = page_->Render();
    for (int y = 0; y < height; y += 37) {
        for (int x = 0; x < width; x += 13) ASSERT_EQ(pixel(x, y), PixelAt(page, x, y)) << x << "," << y;
    }
}

TEST_F(EcgPageTest, ABitmapFileThatCannotBeWrittenIsReportedAndCancelWritesNothing) {
    Show(Serials()[0]);
    TempFolder folder("vireon-ecg-bmp");
    const fs::path missing = folder / "gone" / "screen.bmp";
    page_->SetSaveFileChooser([&](QWidget*, const QString&) -> std::optional<QString> {
        return QString::fromStdString(missing.string());
    });
    page_->CopyScreenToBitmapFile();
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption.toStdString(), kCaptionAttention);
    EXPECT_TRUE(boxes_.Boxes()[0].text.contains(QString::fromStdString(missing.string())))
        << boxes_.Boxes()[0].text.toStdString();
    expectBoxes_ = true;
    page_->SetSaveFileChooser(
        [](QWidget*, const QString&) -> std::optional<QString> { return std::nullopt; });
    page_->CopyScreenToBitmapFile();
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST_F(EcgPageTest, ARecordingShorterThanTheStripIsShownWhole) {
    // 2000 samples kept of the stored record; its beats go on beyond them.
    ASSERT_TRUE(ExecuteSql(Database(),
                           "UPDATE Records SET ecg = substr(ecg, 1, 8000), length = 2000 "
                           "WHERE serialno = " +
                               std::to_string(Serials()[0])));
    Show(Serials()[0]);
    ASSERT_EQ(Doc().Samples().size(), 2000u);
    // A short recording has beats only where it has samples.
    while (Doc().Beats().back().position / 4 >= 1990) ASSERT_TRUE(Doc().DeleteBeat(Doc().Beats().size() - 1));
    const CEcgPage::SampleWindow all{0, 2000};
    auto window = [&] { return std::pair(page_->Window().start, page_->Window().end); };
    EXPECT_EQ(window(), std::pair(all.start, all.end));
    for (const int x : {35, 35 + 375, 784}) {
        Click(x, 100);
        EXPECT_EQ(window(), std::pair(all.start, all.end)) << x;
        (void)page_->Render();
    }
    for (const int key : {Qt::Key_Right, Qt::Key_End, Qt::Key_PageDown}) {
        Key(key);
        EXPECT_EQ(window(), std::pair(all.start, all.end)) << key;
    }
    MoveMouse(700, 300);
    (void)page_->Render();
    page_->repaint();
    // Past the last sample nothing is added; a beat in the recording is deleted.
    const std::vector<BeatMark> before = Beats();
    Click(kLeft + 600, kAwayY);
    EXPECT_EQ(Beats(), before);
    const auto first = std::find_if(before.begin(), before.end(), [](const BeatMark& m) {
        return m.position / 4 > 100 && m.position / 4 < 1900;
    });
    ASSERT_NE(first, before.end());
    Click(XOf(first->position / 4), kAwayY);
    EXPECT_EQ(Beats().size(), before.size() - 1);
    (void)page_->Render();
}

}  // namespace
}  // namespace vireon::test
