#pragma once
// CEcgPage: the first page, "ECG": the tachogram of the whole recording and a
// 12-second strip of the ECG around the cursor chosen in the tachogram, on which
// beats are corrected. A left click on the strip toggles an interval between NN and
// non-NN (on its coloured marker), deletes a beat (near its "R") or adds one at the
// local peak; Ctrl+Z undoes the last edit. Leaving the page for another tab after
// edits asks the view to analyse the record again. The right-click menu copies the
// painted page to the clipboard or to a 24-bit BMP file.
//
// Keys (the page takes focus on click): Left/Right move the strip by one second,
// Page Up/Page Down by a whole strip, Home/End to the start/end of the recording.
#include <cstdint>
#include <functional>
#include <optional>

#include <QFont>
#include <QImage>
#include <QString>

#include "vireon/views/AnalysisPage.h"

class QMenu;

namespace vireon {

class CEcgPage final : public AnalysisPage {
    Q_OBJECT
public:
    // Geometry of the page in its own pixels. Rectangles contain their left and top
    // edges, not their right and bottom ones.
    static constexpr int kTachogramLeft = 35;
    static constexpr int kTachogramTop = 35;
    static constexpr int kPlotWidth = 750;  // tachogram and strip, pixels
    static constexpr int kTachogramHeight = 160;
    static constexpr int kStripLeft = 35;
    static constexpr int kStripTop = kTachogramTop + kTachogramHeight + 35;  // 230
    static constexpr int kStripHeight = 400;
    static constexpr int kStripBaseline = kStripTop + 250;  // 0 mV
    static constexpr int kStripSamples = 3000;              // 12 seconds, four samples a pixel
    static constexpr int kSamplesPerPixel = 4;
    static constexpr int kInitialCursor = 30;

    // Asks where to save the page picture, proposing a name; none when cancelled.
    using SaveFileChooser =
        std::function<std::optional<QString>(QWidget* parent, const QString& proposedName)>;

    CEcgPage(AnalysisDocument& document, QWidget* parent);
    ~CEcgPage() override;

    void Refresh() override;
    void Reanalysed() override;

    // The page as it is painted now, the size of the page.
    QImage Render() const;

    // The commands of the right-click menu.
    void CopyScreenToBitmapFile();
    void CopyScreenToClipboard();
    // Replaces the file dialog of CopyScreenToBitmapFile.
    void SetSaveFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The right-click menu (shown only while a record is on the page).
    QMenu* ContextMenu() const { return menu_; }

    // The samples shown in the strip: [start, end) (fewer than 3000 only for a
    // shorter recording).
    struct SampleWindow {
        int32_t start = 0;
        int32_t end = 0;
    };
    SampleWindow Window() const;
    // The cursor in tachogram pixels from its left edge (-1: none).
    int CursorOffset() const { return cursor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PaintPage(QPainter& painter) const;
    void PaintTachogram(QPainter& painter) const;
    void PaintStrip(QPainter& painter) const;
    // Samples the page may read: the record's length, within the samples held.
    int32_t SampleCount() const;
    // Sets the cursor at tachogram pixel `offset` and the strip centre under it.
    void SetCursor(int offset);
    // Moves the strip by `samples`, keeping the whole strip in the recording.
    void MoveStrip(int64_t samples);
    // The three beat edits of a click on the strip at (x, y), the first that applies.
    void EditBeatsAt(int x, int y);
    void EditDone(bool changed);

    bool loaded_ = false;
    float timeScale_ = 0.0f;  // tachogram pixels per position unit (ms)
    int cursor_ = -1;
    int32_t centre_ = 0;  // sample at the middle of the strip
    int mouseX_ = -1, mouseY_ = -1;
    bool recalcAsked_ = false;
    QFont titleFont_, axisFont_, valueFont_, boldFont_;
    QMenu* menu_ = nullptr;
    SaveFileChooser chooseFile_;
};

}  // namespace vireon
