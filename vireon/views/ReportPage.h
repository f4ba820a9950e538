#pragma once
// CReportPage: the fourth page, "Report": the user's and the record's summary (the
// user's information, the time- and frequency-domain results, the settings the
// record was analysed with) above the findings edit. What the user types there
// becomes the record's finding, written back with the record.
#include <array>
#include <cstdint>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include "vireon/views/AnalysisPage.h"

class QPainter;
class QPlainTextEdit;

namespace vireon {

class CReportPage final : public AnalysisPage {
    Q_OBJECT
public:
    // The page's fonts, asked for by name at the pixel sizes of the layout.
    enum FontRole {
        kLabelFont,        // block titles, information labels, the settings texts
        kValueFont,        // information values
        kHeadingFont,      // "Finding"
        kTableTitleFont,   // table titles
        kCellFont,         // table headers and cells
        kSuperscriptFont,  // the "2" of ms²
        kFontCount
    };
    enum class Align { Left, Centre, Right };
    // One text of the page: `at` is the top of the text and its left end, centre
    // or right end; a text with a width is shortened to fit it.
    struct Text {
        QPoint at;
        Align align = Align::Left;
        FontRole font = kLabelFont;
        QString text;
        int width = 0;  // 0: as long as the text
    };

    CReportPage(AnalysisDocument& document, QWidget* parent);

    // Shows the current record and puts its finding into the edit; with no record
    // the page is blank again.
    void Refresh() override;

    // Whether the page shows a record: the current one, refreshed with it.
    bool Loaded() const;
    // The texts of the page for the current record (none while not loaded).
    std::vector<Text> Texts() const;
    // The page as painted, without the findings edit, at this many pixels per
    // pixel of the layout.
    QImage Render(qreal pixelRatio = 1.0) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(QPainter& painter) const;
    void OnFindingEdited();
    void AddInformationTexts(std::vector<Text>& texts) const;
    void AddResultTexts(std::vector<Text>& texts) const;
    void AddTimeDomainTexts(std::vector<Text>& texts, QPoint origin) const;
    void AddFrequencyDomainTexts(std::vector<Text>& texts, QPoint origin) const;

    std::array<QFont, kFontCount> fonts_;
    QPlainTextEdit* finding_ = nullptr;
    bool loaded_ = false;
    int32_t shownSerial_ = -1;  // the record the edit holds the finding of
};

}  // namespace vireon
