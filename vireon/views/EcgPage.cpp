/*
 * Paints a tachogram of every RR interval across the recording above a strip of ECG samples around
 * a cursor. The page reads beats and samples from the document and edits them through it.
 * timeScale_ converts beat positions into tachogram pixels. cursor_ (a pixel offset in the
 * tachogram) and centre_ (the sample in the middle of the strip) are kept in step by SetCursor and
 * MoveStrip. A click in the tachogram moves the cursor. A click in the strip toggles, deletes or
 * inserts a beat, and keys scroll the strip or undo. Leaving the tab after edits asks the view
 * once for a re-analysis. Painting goes through Render, which also supplies the clipboard and BMP
 * copies.
 */
#include "vireon/views/EcgPage.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/BmpFile.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

const QColor kBackground(236, 233, 216);
const QColor kPanel(240, 240, 240);
const QColor kStripColour(220, 239, 240);  // also the tachogram's cursor band
const QColor kNormal(0, 128, 128);         // NN marks, tachogram line
const QColor kNonNormal(255, 0, 0);
const QColor kCursorLine(0, 0, 255);
const QColor kMouseLine(255, 128, 0);
const QColor kInk(0, 0, 0);

// The interval axis of the tachogram, ms.
constexpr int kIntervalMin = 300;
constexpr int kIntervalMax = 1500;
// How near a click must be to a beat (samples) or to an interval's marker.
constexpr int32_t kDeleteReach = 12;
constexpr int32_t kToggleReach = 20;
constexpr int kToggleHeight = 10;
// Keyboard steps of the strip, samples.
constexpr int64_t kSecond = 250;

// Where text is anchored horizontally; vertically its top is at the given y.
enum class Anchor { Left, Centre, Right };

void DrawText(QPainter& painter, int x, int y, const QString& text, Anchor anchor) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    const int left = anchor == Anchor::Left ? x : anchor == Anchor::Centre ? x - width / 2 : x - width;
    painter.drawText(left, y + metrics.ascent(), text);
}

// A font asked for by cell height (ascent + descent) and average character width,
// both in pixels; the family is substituted by the system when missing. A
// substitute wider than asked is narrowed, never a narrower one widened, so the
// axis labels keep inside the page.
QFont CellFont(const QString& family, int height, int averageWidth, bool bold) {
    QFont font(family);
    font.setBold(bold);
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    // If the cell is taller than asked, the pixel size is scaled by height/cell. For example,
    // asked 14 with a cell of 16 gives 14·14/16 = 12.
    if (cell > height) font.setPixelSize(std::max(1, height * height / cell));
    const int natural = QFontMetrics(font).averageCharWidth();
    // The stretch is a percentage: a natural width of 8 against an asked 7 gives 87.
    if (natural > averageWidth) font.setStretch(std::max(1, 100 * averageWidth / natural));
    return font;
}

// A font asked for by character height (the em) in pixels.
QFont CharacterFont(const QString& family, int height, bool bold) {
    QFont font(family);
    font.setBold(bold);
    font.setPixelSize(height);
    return font;
}

// A y coordinate from a float, truncated as the drawing calls take it; wild values
// stay far outside the page instead of overflowing.
int Truncate(float value) {
    // A NaN gives 0. Other values are clamped to ±1e6 before the cast, so the int conversion
    // cannot overflow.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e6f, 1.0e6f));
}

// The default save dialog: new names accepted, ".bmp" added when no suffix is typed.
std::optional<QString> ChooseBitmapFile(QWidget* parent, const QString& proposedName) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QObject::tr("ECG Screen files(*.bmp)"), QObject::tr("All files(*.*)")});
    dialog.setDefaultSuffix("bmp");
    dialog.setDirectory(QDir::home());
    dialog.selectFile(proposedName);
    // A cancelled dialog, or one with no file selected, gives no name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

CEcgPage::CEcgPage(AnalysisDocument& document, QWidget* parent)
    : AnalysisPage(document, parent),
      titleFont_(CellFont("Arial", 14, 7, true)),
      axisFont_(CellFont("Times New Romam", 12, 6, false)),
      valueFont_(CharacterFont("Times New Roman", 13, false)),  // 10 points at 96 dots per inch
      boldFont_(CharacterFont("Times New Roman", 14, true)),
      chooseFile_(ChooseBitmapFile) {
    // Tracking lets the orange line follow the mouse without a button pressed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The paint event covers every pixel with the rendered image, so Qt need not clear the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    menu_ = new QMenu(this);
    QAction* toFile = menu_->addAction(tr("Copy Screen To Bitmap file"));
    toFile->setObjectName(QString::number(res::kCmdCopyScreenToBitmapFile));
    connect(toFile, &QAction::triggered, this, &CEcgPage::CopyScreenToBitmapFile);
    QAction* toClipboard = menu_->addAction(tr("Copy Screen To Clipboard"));
    toClipboard->setObjectName(QString::number(res::kCmdCopyScreenToClipboard));
    connect(toClipboard, &QAction::triggered, this, &CEcgPage::CopyScreenToClipboard);
}

CEcgPage::~CEcgPage() = default;

int32_t CEcgPage::SampleCount() const {
    // The record's length is clamped to the samples actually held, so strip reads stay inside the
    // vector. A negative length gives 0.
    const auto held = static_cast<int64_t>(Document().Samples().size());
    return static_cast<int32_t>(std::clamp<int64_t>(Document().Record().length, 0, held));
}

void CEcgPage::Refresh() {
    loaded_ = Document().HasRecord();
    const int32_t length = Document().Record().length;
    // 750 tachogram pixels span 4 × length position units. With a length of 75000, timeScale_ =
    // 750/300000 = 0.0025. With no record or a length of 0 the scale is 0, so centre_ stays 0 and
    // MoveStrip does nothing.
    timeScale_ = loaded_ && length > 0 ? 750.0f / static_cast<float>(4 * int64_t{length}) : 0.0f;
    // A newly shown record may ask for its own re-analysis.
    recalcAsked_ = false;
    SetCursor(kInitialCursor);
    update();
}

void CEcgPage::Reanalysed() {
    // The requested analysis has run, so later edits may ask again.
    recalcAsked_ = false;
    update();
}

void CEcgPage::SetCursor(int offset) {
    cursor_ = offset;
    // Converts a tachogram pixel offset into the sample at the strip's middle, offset·length/750.
    // With a length of 75000, pixel 300 gives 300/0.0025·0.25 = 30000.
    centre_ = timeScale_ > 0.0f
                  ? static_cast<int32_t>(static_cast<double>(static_cast<float>(offset) / timeScale_) * 0.25)
                  : 0;
}

CEcgPage::SampleWindow CEcgPage::Window() const {
    const int32_t length = SampleCount();
    // A recording shorter than the strip is shown whole.
    if (length <= kStripSamples) return {0, length};
    // The strip is centred on centre_ and shifted back inside the recording when it would run past
    // either end, so it always spans kStripSamples.
    const int32_t start = centre_ - kStripSamples / 2;
    const int32_t end = centre_ + kStripSamples / 2;
    if (start < 0) return {0, kStripSamples};
    if (end >= length) return {length - kStripSamples, length};
    return {start, end};
}

// ---- Painting

QImage CEcgPage::Render() const {
    // Rendered at the widget's size, so the copies match the screen.
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintPage(painter);
    return image;
}

void CEcgPage::paintEvent(QPaintEvent*) {
    // The whole page is drawn off screen and copied in one go: no flicker.
    const QImage image = Render();
    QPainter(this).drawImage(0, 0, image);
}

void CEcgPage::PaintPage(QPainter& painter) const {
    const QRect all = rect();
    painter.fillRect(all, kBackground);
    painter.setPen(kInk);
    painter.setBrush(kPanel);
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Without a record only the empty framed panel is drawn.
    if (!loaded_) return;
    PaintTachogram(painter);
    PaintStrip(painter);
}

void CEcgPage::PaintTachogram(QPainter& painter) const {
    const int a = kTachogramLeft;
    const int b = kTachogramTop;
    const int bottom = b + kTachogramHeight;
    const int32_t length = Document().Record().length;

    painter.setPen(kInk);
    painter.setFont(titleFont_);
    DrawText(painter, a + 375, b - 20, tr("Tachogram"), Anchor::Centre);
    const QPoint frame[] = {{a, b}, {a + 755, b}, {a + 755, bottom}, {a, bottom}, {a, b}};
    painter.drawPolyline(frame, 5);

    // Time axis: a tick every 15 pixels, a long one with its seconds every 75.
    painter.setFont(axisFont_);
    for (int i = 1; i <= 50; ++i) {
        const int x = a + 15 * i;
        const bool major = i % 5 == 0;
        painter.drawLine(x, bottom, x, bottom + (major ? 8 : 4) - 1);
        // Ten labelled ticks span the recording, so each step is length/2500 seconds in integer
        // division. A length of 75000 labels 30, 60, … 300.
        if (major) DrawText(painter, x, b + 170, QString::number((i / 5) * (length / 2500)), Anchor::Centre);
    }
    DrawText(painter, a - 2, b + 170, "0", Anchor::Centre);
    DrawText(painter, a + 375, b + 180, tr("Measure Time (second)"), Anchor::Centre);

    // Interval axis, 300 to 1500 ms over the frame's height.
    for (int h = 1; h <= 39; ++h) {
        const int y = bottom - 4 * h;
        painter.drawLine(h % 5 == 0 ? a - 6 : a - 4, y, a - 1, y);
    }
    for (int h = 0; h <= 35; h += 5) {
        // Labels every 5 ticks (20 pixels) in steps of (1500 − 300)/8 = 150 ms: 300, 450, … 1350.
        const int value = (h / 5) * ((kIntervalMax - kIntervalMin) / 8) + kIntervalMin;
        DrawText(painter, a - 7, b + 155 - 4 * h, QString::number(value), Anchor::Right);
    }
    DrawText(painter, a - 27, b - 15, tr("RRI"), Anchor::Left);
    DrawText(painter, a - 28, b - 7, tr("(ms)"), Anchor::Left);

    // The cursor: a band of twelve seconds around it and a line.
    if (cursor_ != -1) {
        const int t = cursor_;
        // 6000 position units either side of the cursor, converted to pixels. With timeScale_
        // 0.0025 that is 15 pixels.
        const int half = static_cast<int>(timeScale_ * 6000);
        const int left = a + std::max(t - half, 0);
        // The band is clipped to the plot's left and right edges.
        const int right = a + std::min(t + half, kPlotWidth);
        painter.fillRect(QRect(left, b + 1, right - left, 158), kStripColour);
        painter.setPen(kCursorLine);
        painter.drawLine(a + t, b, a + t, bottom - 1);
    }

    // Each interval at the time of the beat that begins it; not clipped to the frame.
    const std::span<const BeatMark> marks = Document().Beats();
    if (marks.size() < 2) return;
    const float intervalScale =
        static_cast<float>(kTachogramHeight) / static_cast<float>(kIntervalMax - kIntervalMin);
    // One point for each pair of neighbouring beats, so n beats give n − 1 points.
    QPolygon points(static_cast<int>(marks.size() - 1));
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        const int x = Truncate(static_cast<float>(a) + static_cast<float>(marks[i].position) * timeScale_);
        const int32_t interval = marks[i + 1].position - marks[i].position;
        // Height above the bottom is proportional to interval − 300 over 1200. An interval of 900
        // sits halfway up.
        const int y = Truncate(static_cast<float>(bottom) -
                               static_cast<float>(interval - kIntervalMin) * intervalScale);
        points.setPoint(static_cast<int>(i), x, y);
    }
    painter.setPen(kNormal);
    painter.drawPolyline(points);
    // Dots: the NN intervals first, then the others over them.
    for (const int32_t flag : {kBeatNormal, kBeatNonNormal}) {
        const QColor& colour = flag == kBeatNormal ? kNormal : kNonNormal;
        painter.setPen(colour);
        painter.setBrush(colour);
        for (size_t i = 0; i + 1 < marks.size(); ++i) {
            // Any flag other than kBeatNormal is drawn in the non-NN pass.
            if ((marks[i + 1].flag == kBeatNormal) != (flag == kBeatNormal)) continue;
            const QPoint p = points.point(static_cast<int>(i));
            // A 3×3 dot whose top-left corner is 2 pixels up and left of the point.
            painter.drawEllipse(QRect(p.x() - 2, p.y() - 2, 3, 3));
        }
    }
    painter.setBrush(Qt::NoBrush);
}

void CEcgPage::PaintStrip(QPainter& painter) const {
    const int a = kStripLeft;
    const int b = kStripTop;
    const int bottom = b + kStripHeight;
    const int y0 = kStripBaseline;

    painter.fillRect(QRect(a, b, kPlotWidth, kStripHeight), kStripColour);
    painter.setPen(kInk);
    const QPoint frame[] = {{a, b}, {a + 755, b}, {a + 755, bottom}, {a, bottom}, {a, b}};
    painter.drawPolyline(frame, 5);

    if (mouseX_ != -1) {
        painter.setPen(kMouseLine);
        painter.drawLine(mouseX_, b, mouseX_, bottom - 1);
    }

    // Every fourth sample, 100 pixels per millivolt, upward positive.
    const SampleWindow window = Window();
    const std::span<const float> samples = Document().Samples().first(static_cast<size_t>(SampleCount()));
    QPolygon trace;
    trace.reserve(kPlotWidth);
    for (int i = 0; i < kPlotWidth; ++i) {
        const int64_t s = int64_t{window.start} + int64_t{kSamplesPerPixel} * i;
        // A recording shorter than the strip gives a shorter trace.
        if (s >= static_cast<int64_t>(samples.size())) break;
        const float value = samples[static_cast<size_t>(s)];
        // A value of 1.2 is drawn 120 pixels above the baseline.
        trace.append(QPoint(a + i, Truncate(static_cast<float>(y0) - value * 100.0f)));
    }
    painter.setPen(kInk);
    painter.drawPolyline(trace);

    painter.setFont(boldFont_);
    painter.fillRect(QRect(a + 10, b + 10, 10, 6), kNormal);
    DrawText(painter, a + 25, b + 5, tr("NNI"), Anchor::Left);
    painter.fillRect(QRect(a + 120, b + 10, 10, 6), kNonNormal);
    DrawText(painter, a + 135, b + 5, tr("non-NNI"), Anchor::Left);

    // "R" over each beat in the strip; each interval's value and marker between its beats.
    const std::span<const BeatMark> marks = Document().Beats();
    const QString beatLabel = tr("R");
    for (size_t i = 0; i < marks.size(); ++i) {
        const int32_t s = marks[i].position / kPositionPerSample;
        // Beats on or before the strip's first sample, or at or past its end, are skipped.
        if (s <= window.start || s >= window.start + kStripSamples) continue;
        painter.setFont(boldFont_);
        painter.setPen(kInk);
        DrawText(painter, a + (s - window.start) / kSamplesPerPixel, y0 - 100, beatLabel, Anchor::Centre);
        // The last beat has no following interval.
        if (i + 1 == marks.size()) continue;
        const int32_t interval = marks[i + 1].position - marks[i].position;
        // (sum of the two positions)/8 is the midpoint in position units divided by four.
        // Subtracting window.start and dividing by samples per pixel gives the marker's column.
        const int t = a + ((marks[i + 1].position + marks[i].position) / 8 - window.start) / kSamplesPerPixel;
        // Markers within 10 pixels of the right edge are not drawn.
        if (t >= a + kPlotWidth - 10) continue;
        painter.fillRect(QRect(t - 5, y0 - 53, 10, 6),
                         marks[i + 1].flag == kBeatNormal ? kNormal : kNonNormal);
        painter.setFont(valueFont_);
        DrawText(painter, t, y0 - 70, QString::number(interval), Anchor::Centre);
    }
}

// ---- Mouse and keys

void CEcgPage::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first. Only a left click with a record loaded is used.
    AnalysisPage::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !loaded_) return;
    const QPoint p = event->position().toPoint();
    const QRect tachogram(kTachogramLeft, kTachogramTop, kPlotWidth, kTachogramHeight);
    if (!tachogram.contains(p)) return;
    // The cursor is stored as the pixel offset from the plot's left edge.
    SetCursor(p.x() - kTachogramLeft);
    update();
}

void CEcgPage::mouseMoveEvent(QMouseEvent* event) {
    AnalysisPage::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    const QRect strip(kStripLeft, kStripTop, kPlotWidth, kStripHeight);
    if (strip.contains(p)) {
        mouseX_ = p.x();
        mouseY_ = p.y();
        update();
    } else if (mouseX_ != -1) {
        // The line is cleared once when the mouse leaves the strip, so moving outside does not
        // keep repainting.
        mouseX_ = mouseY_ = -1;
        update();
    }
}

void CEcgPage::leaveEvent(QEvent* event) {
    AnalysisPage::leaveEvent(event);
    if (mouseX_ == -1) return;
    mouseX_ = mouseY_ = -1;
    update();
}

void CEcgPage::mouseReleaseEvent(QMouseEvent* event) {
    AnalysisPage::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !loaded_) return;
    const QPoint p = event->position().toPoint();
    const QRect strip(kStripLeft, kStripTop, kPlotWidth, kStripHeight);
    // Beats are edited on release, not on press.
    if (strip.contains(p)) EditBeatsAt(p.x(), p.y());
}

void CEcgPage::EditBeatsAt(int x, int y) {
    AnalysisDocument& doc = Document();
    const std::span<const BeatMark> marks = doc.Beats();
    // The sample under the mouse in the current strip window.
    const int32_t s = Window().start + (x - kStripLeft) * kSamplesPerPixel;
    const int ymid = kStripTop + kStripHeight / 2;
    // On an interval's marker: NN <-> non-NN.
    if (y > ymid - kToggleHeight && y < ymid + kToggleHeight) {
        for (size_t i = 0; i + 1 < marks.size(); ++i) {
            // The interval's midpoint in samples. Toggling beat i + 1 changes that interval's
            // colour.
            const int32_t m =
                (marks[i + 1].position / kPositionPerSample + marks[i].position / kPositionPerSample) / 2;
            if (s > m - kToggleReach && s < m + kToggleReach) return EditDone(doc.ToggleBeat(i + 1));
        }
    }
    // Near a beat: delete it.
    for (size_t i = 0; i < marks.size(); ++i) {
        const int32_t beat = marks[i].position / kPositionPerSample;
        // The first beat within kDeleteReach samples is deleted.
        if (s > beat - kDeleteReach && s < beat + kDeleteReach) return EditDone(doc.DeleteBeat(i));
    }
    // Elsewhere: a new beat at the local peak.
    EditDone(doc.InsertBeatAt(s));
}

void CEcgPage::EditDone(bool changed) {
    // Only a repaint here. The re-analysis is asked for when the tab is left.
    if (changed) update();
}

void CEcgPage::MoveStrip(int64_t samples) {
    const int32_t length = SampleCount();
    // Nothing scrolls when the whole recording already fits in the strip or no scale is set.
    if (length <= kStripSamples || timeScale_ <= 0.0f) return;
    // The strip's own middle, then the step, kept where the whole strip fits.
    const SampleWindow window = Window();
    // The window's own middle, not centre_, so a centre left near an end by SetCursor is first
    // brought inside. Home and End step by the whole length, and the clamp stops them at either
    // end.
    const int64_t middle = int64_t{window.start} + kStripSamples / 2 + samples;
    centre_ =
        static_cast<int32_t>(std::clamp<int64_t>(middle, kStripSamples / 2, length - kStripSamples / 2));
    // The tachogram cursor follows the strip, as a pixel offset of centre_ scaled by
    // kPlotWidth/length.
    cursor_ = static_cast<int>(int64_t{centre_} * kPlotWidth / length);
    update();
}

void CEcgPage::keyPressEvent(QKeyEvent* event) {
    if (!loaded_) return AnalysisPage::keyPressEvent(event);
    // After a successful undo the view is told with ResultsChanged, so the other pages follow.
    if (event->matches(QKeySequence::Undo)) {
        if (Document().Undo()) {
            update();
            emit ResultsChanged();
        }
        return;
    }
    const int64_t length = SampleCount();
    switch (event->key()) {
        case Qt::Key_Left:
            return MoveStrip(-kSecond);
        case Qt::Key_Right:
            return MoveStrip(kSecond);
        case Qt::Key_PageUp:
            return MoveStrip(-kStripSamples);
        case Qt::Key_PageDown:
            return MoveStrip(kStripSamples);
        case Qt::Key_Home:
            return MoveStrip(-length);
        case Qt::Key_End:
            return MoveStrip(length);
        default:
            return AnalysisPage::keyPressEvent(event);
    }
}

void CEcgPage::hideEvent(QHideEvent* event) {
    AnalysisPage::hideEvent(event);
    // Only a hide of the page itself (another tab chosen), not the window being
    // minimised or closed around it.
    if (event->spontaneous() || !isHidden()) return;
    // Asks at most once until Refresh or Reanalysed clears recalcAsked_. 0 means no page to
    // repaint, and true means fit a new trend.
    if (!Document().HasRecord() || !Document().BeatsEdited() || recalcAsked_) return;
    recalcAsked_ = true;
    emit RecalcRequested(0, true);
}

// ---- Copies of the page

void CEcgPage::contextMenuEvent(QContextMenuEvent* event) {
    // There is no menu without a record.
    if (!loaded_) return;
    menu_->popup(event->globalPos());
}

void CEcgPage::CopyScreenToClipboard() {
    if (!loaded_) return;
    QGuiApplication::clipboard()->setImage(Render());
}

void CEcgPage::CopyScreenToBitmapFile() {
    if (!loaded_) return;
    // chooseFile_ holds ChooseBitmapFile unless it is replaced. It proposes the record's file
    // name.
    const std::optional<QString> chosen = chooseFile_(this, FromCore(Document().Record().filename));
    if (!chosen || chosen->isEmpty()) return;
    const QImage image = Render().convertToFormat(QImage::Format_RGB888);
    // QImage rows can be padded, so each row's 3·width bytes are copied into a tightly packed
    // buffer.
    const auto rowBytes = static_cast<size_t>(3 * image.width());
    std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), rowBytes,
                    rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
    const std::string file = ToCore(*chosen);
    // A returned string is the failure message. No string means the file was written.
    const std::optional<std::string> failure = WriteBmp24File(file, {image.width(), image.height(), rgb});
    if (failure) {
        // The failure is reported through the document's reporter, and the page stays as it is.
        Document().Reports().Report(kCaptionAttention,
                                    "The ECG screen cannot be saved to " + file + ": " + *failure,
                                    ReportIcon::Warning);
    }
}

}  // namespace vireon
