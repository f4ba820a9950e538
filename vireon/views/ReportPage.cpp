#include "vireon/views/ReportPage.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/analysis/ReportTexts.h"
#include "vireon/common/TextHelpers.h"
#include "vireon/hrv/HrvValueTable.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/resources/ResourceIds.h"

namespace vireon {

namespace {

const QColor kPanelColour(240, 240, 240);
const QColor kTitleBarColour(200, 200, 200);
const QColor kBodyColour(51, 153, 255);

// The two blocks, 700 pixels wide, and the findings edit below them.
constexpr int kBlockLeft = 50;
constexpr int kBlockWidth = 700;
constexpr int kInformationTop = 50;
constexpr int kResultsTop = 150;
constexpr int kTitleBarHeight = 15;
constexpr int kInformationHeight = 90;
constexpr int kResultsHeight = 270;
constexpr int kResultsDivider = 200;  // the line under the two tables
constexpr QRect kFindingEdit(50, 450, 700, 150);
constexpr int kValueGap = 5;  // between a value's cell and the next label

// A font asked for by name with the character cell of the layout: `height` pixels
// from the top of the tallest letter to the bottom of the lowest, letters `width`
// pixels wide on average. The system substitutes the faces it does not have, so the
// size is fitted to the face it gives.
QFont CellFont(const char* family, int height, int width, bool bold) {
    QFont font{QString::fromLatin1(family)};
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    font.setPixelSize(height);
    const QFontMetricsF natural(font);
    const double cell = natural.ascent() + natural.descent();
    if (cell > 0) font.setPixelSize(std::max(1, qRound(height * height / cell)));
    static const QString kSample = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    const double average = QFontMetricsF(font).horizontalAdvance(kSample) / kSample.size();
    if (average > 0) font.setStretch(std::clamp(qRound(100.0 * width / average), 50, 200));
    return font;
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One line of text: line breaks and other control characters become blanks.
QString OneLine(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

void Fill(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour) {
    painter.fillRect(QRect(left, top, right - left, bottom - top), colour);
}

// A line from one point up to, not including, the other (the lines are level or
// upright).
void Line(QPainter& painter, int x1, int y1, int x2, int y2) {
    const auto towards = [](int from, int to) { return to > from ? to - 1 : to < from ? to + 1 : to; };
    painter.drawLine(x1, y1, towards(x1, x2), towards(y1, y2));
}

}  // namespace

CReportPage::CReportPage(AnalysisDocument& document, QWidget* parent) : AnalysisPage(document, parent) {
    fonts_[kLabelFont] = CellFont("MS Sans Serif", 14, 6, true);
    fonts_[kValueFont] = CellFont("MS Sans Serif", 15, 7, false);
    fonts_[kHeadingFont] = CellFont("Arial", 20, 10, true);
    fonts_[kTableTitleFont] = CellFont("MS Sans Serif", 16, 8, true);
    fonts_[kCellFont] = CellFont("MS Sans Serif", 12, 6, false);
    fonts_[kSuperscriptFont] = CellFont("Arial", 7, 4, false);
    setAttribute(Qt::WA_OpaquePaintEvent);

    finding_ = new QPlainTextEdit(this);
    finding_->setObjectName(QString::number(res::kEditFinding));
    finding_->setGeometry(kFindingEdit);
    finding_->setTabChangesFocus(true);
    finding_->hide();
    connect(finding_, &QPlainTextEdit::textChanged, this, &CReportPage::OnFindingEdited);
}

void CReportPage::Refresh() {
    const RecordEntry& record = Document().Record();
    loaded_ = Document().HasRecord();
    shownSerial_ = record.serialno;
    {
        // The stored finding is no change of the record.
        const QSignalBlocker quiet(finding_);
        finding_->setPlainText(loaded_ ? FromCore(record.finding) : QString());
    }
    finding_->setVisible(loaded_);
    update();
}

bool CReportPage::Loaded() const {
    // A record the page was not refreshed for (or none) is not shown.
    return loaded_ && Document().HasRecord() && Document().Record().serialno == shownSerial_;
}

void CReportPage::OnFindingEdited() {
    // Only the record whose finding the edit was filled with takes the text.
    if (!Loaded()) return;
    Document().SetFinding(ToCore(finding_->toPlainText()));
}

std::vector<CReportPage::Text> CReportPage::Texts() const {
    std::vector<Text> texts;
    if (!Loaded()) return texts;
    AddInformationTexts(texts);
    AddResultTexts(texts);
    return texts;
}

void CReportPage::AddInformationTexts(std::vector<Text>& texts) const {
    const int a = kBlockLeft, y = kInformationTop;
    texts.push_back({{a + kBlockWidth / 2, y + 1}, Align::Centre, kLabelFont, QStringLiteral("Information")});
    const std::optional<UserRecord>& user = Document().User();
    const UserRecord none;
    const UserRecord& u = user ? *user : none;
    const RecordEntry& r = Document().Record();
    struct Column {
        int label, colon, value, end;
        std::array<const char*, 3> labels;
        std::array<const std::string*, 3> values;
    };
    const std::array<Column, 3> columns = {{
        {10, 60, 75, 250, {"Name", "ID", "DOB"}, {&u.name, &u.id, &u.dob}},
        {250, 300, 315, 450, {"Sex", "Weight", "Height"}, {&u.sex, &u.weight, &u.height}},
        {450,
         550,
         565,
         kBlockWidth,
         {"Filename", "Measure Date", "Measure Time"},
         {&r.filename, &r.date, &r.time}},
    }};
    for (const Column& c : columns) {
        for (size_t row = 0; row < 3; ++row) {
            const int top = y + 20 + 25 * static_cast<int>(row);
            texts.push_back(
                {{a + c.label, top}, Align::Left, kLabelFont, QString::fromLatin1(c.labels[row])});
            texts.push_back({{a + c.colon, top}, Align::Left, kLabelFont, QStringLiteral(":")});
            texts.push_back({{a + c.value, top},
                             Align::Left,
                             kValueFont,
                             FromCore(*c.values[row]),
                             c.end - c.value - kValueGap});
        }
    }
}

void CReportPage::AddResultTexts(std::vector<Text>& texts) const {
    const int a = kBlockLeft, y = kResultsTop;
    const AnalysisConfig& config = Document().Record().config;
    texts.push_back(
        {{a + kBlockWidth / 2, y + 1}, Align::Centre, kLabelFont, QStringLiteral("HRV Analysis Results")});
    AddTimeDomainTexts(texts, {a + 25, y + 20});
    AddFrequencyDomainTexts(texts, {a + 375, y + 20});

    const QString method = QStringLiteral("Detrend method :");
    texts.push_back({{a + 25, y + 205}, Align::Left, kLabelFont, method});
    const int methodX = a + 25 + QFontMetrics(fonts_[kLabelFont]).horizontalAdvance(method) + 10;
    texts.push_back({{methodX, y + 205}, Align::Left, kLabelFont, Utf8(DetrendMethodText(config))});

    const std::array<std::tuple<const char*, float, float>, 3> bands = {{
        {"VLF", config.VLF1, config.VLF2},
        {"LF", config.LF1, config.LF2},
        {"HF", config.HF1, config.HF2},
    }};
    int top = y + 205;
    for (const auto& [name, lower, upper] : bands) {
        texts.push_back({{a + 375, top}, Align::Left, kLabelFont, QString::fromLatin1(name)});
        texts.push_back({{a + 405, top}, Align::Left, kLabelFont, QStringLiteral(":")});
        texts.push_back({{a + 410, top}, Align::Left, kLabelFont, Utf8(BandLimitsText(lower, upper))});
        texts.push_back({{a + 495, top}, Align::Left, kLabelFont, QStringLiteral("Hz")});
        top += 15;
    }
    texts.push_back({{a + 375, y + 255}, Align::Left, kLabelFont, QStringLiteral("The Order of AR Model :")});
    texts.push_back({{a + 515, y + 255}, Align::Left, kLabelFont, Utf8(IntText(config.AROrder))});
    texts.push_back({{a + kBlockWidth / 2, y + 280}, Align::Centre, kHeadingFont, QStringLiteral("Finding")});
}

void CReportPage::AddTimeDomainTexts(std::vector<Text>& texts, QPoint origin) const {
    const int x0 = origin.x(), y0 = origin.y();
    const HrvResult& hrv = Document().Record().hrv;
    texts.push_back(
        {{x0 + 150, y0}, Align::Centre, kTableTitleFont, QStringLiteral("Time Domain Measurements")});
    texts.push_back({{x0, y0 + 25}, Align::Left, kCellFont, QStringLiteral("Variable")});
    texts.push_back({{x0 + 200, y0 + 25}, Align::Right, kCellFont, QStringLiteral("Non-detrend Value")});
    texts.push_back({{x0 + 300, y0 + 25}, Align::Right, kCellFont, QStringLiteral("Detrend Value")});
    int top = y0 + 45;
    for (const TimeDomainRow& row : kTimeDomainRows) {
        const HrvValueInfo& info = kHrvValues[static_cast<size_t>(row.value)];
        const QString unit = Utf8(info.unit);
        const QString detrended =
            Utf8(row.detrendValue >= 0 ? HrvValueText(hrv, row.detrendValue) : std::string("---"));
        texts.push_back({{x0, top}, Align::Left, kCellFont, Utf8(info.name)});
        texts.push_back({{x0 + 180, top}, Align::Right, kCellFont, Utf8(HrvValueText(hrv, row.value))});
        texts.push_back({{x0 + 280, top}, Align::Right, kCellFont, detrended});
        if (!unit.isEmpty()) {
            texts.push_back({{x0 + 200, top}, Align::Right, kCellFont, unit});
            texts.push_back({{x0 + 300, top}, Align::Right, kCellFont, unit});
        }
        top += 15;
    }
}

void CReportPage::AddFrequencyDomainTexts(std::vector<Text>& texts, QPoint origin) const {
    const int x0 = origin.x(), y0 = origin.y();
    const int half = QFontMetrics(fonts_[kCellFont]).horizontalAdvance(QStringLiteral("Non-detrend")) / 2;
    const HrvResult& hrv = Document().Record().hrv;
    texts.push_back(
        {{x0 + 150, y0}, Align::Centre, kTableTitleFont, QStringLiteral("Frequency Domain Measurements")});
    texts.push_back({{x0, y0 + 30}, Align::Left, kCellFont, QStringLiteral("Variable")});
    texts.push_back({{x0 + 120, y0 + 25}, Align::Centre, kCellFont, QStringLiteral("Non-detrend")});
    texts.push_back({{x0 + 220, y0 + 25}, Align::Centre, kCellFont, QStringLiteral("Detrend")});
    texts.push_back({{x0 + 300, y0 + 30}, Align::Right, kCellFont, QStringLiteral("Units")});
    // The value columns: FFT and AR before detrending, FFT and AR after.
    const std::array<int, 4> columns = {x0 + 110, x0 + 125 + half, x0 + 210, x0 + 225 + half};
    for (size_t i = 0; i < columns.size(); ++i) {
        texts.push_back({{columns[i], y0 + 40},
                         Align::Right,
                         kCellFont,
                         i % 2 == 0 ? QStringLiteral("FFT") : QStringLiteral("AR")});
    }
    int top = y0 + 60;
    for (const FrequencyDomainRow& row : kFrequencyDomainRows) {
        texts.push_back({{x0, top}, Align::Left, kCellFont, Utf8(row.name)});
        for (size_t i = 0; i < columns.size(); ++i) {
            texts.push_back({{columns[i], top},
                             Align::Right,
                             kCellFont,
                             Utf8(HrvValueText(hrv, kSpectrumBlocks[i] + row.offset))});
        }
        // A squared unit is written with a small raised "2".
        QString unit = Utf8(kHrvValues[static_cast<size_t>(kSpectrumBlocks[0] + row.offset)].unit);
        const bool squared = unit.endsWith(QChar(0x00B2));
        if (squared) unit.chop(1);
        if (!unit.isEmpty()) texts.push_back({{x0 + 294, top}, Align::Right, kCellFont, unit});
        if (squared) texts.push_back({{x0 + 300, top}, Align::Right, kSuperscriptFont, QStringLiteral("2")});
        top += 15;
    }
}

QImage CReportPage::Render(qreal pixelRatio) const {
    if (size().isEmpty()) return {};
    QImage image(size() * pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    Paint(painter);
    return image;
}

void CReportPage::paintEvent(QPaintEvent*) {
    // The whole page is built off screen and copied in one go.
    const QImage image = Render(devicePixelRatioF());
    QPainter(this).drawImage(0, 0, image);
}

void CReportPage::Paint(QPainter& painter) const {
    painter.fillRect(rect(), kPanelColour);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!Loaded()) return;

    const int a = kBlockLeft, right = kBlockLeft + kBlockWidth;
    for (const auto& [top, height] :
         {std::pair{kInformationTop, kInformationHeight}, std::pair{kResultsTop, kResultsHeight}}) {
        Fill(painter, a, top, right, top + kTitleBarHeight, kTitleBarColour);
        Fill(painter, a, top + kTitleBarHeight, right, top + height, kBodyColour);
        Line(painter, a, top + kTitleBarHeight, right, top + kTitleBarHeight);
    }
    const int y = kResultsTop;
    Line(painter, a + kBlockWidth / 2, y + kTitleBarHeight, a + kBlockWidth / 2, y + kResultsDivider);
    Line(painter, a, y + kResultsDivider, right, y + kResultsDivider);

    // The rules of the time-domain table.
    const int tx = a + 25, ty = y + 20;
    Line(painter, tx, ty + 20, tx + 300, ty + 20);
    Line(painter, tx, ty + 40, tx + 300, ty + 40);
    // The rules of the frequency-domain table, with one under each group heading.
    const int fx = a + 375, fy = y + 20;
    const int half = QFontMetrics(fonts_[kCellFont]).horizontalAdvance(QStringLiteral("Non-detrend")) / 2;
    Line(painter, fx, fy + 20, fx + 300, fy + 20);
    Line(painter, fx + 110 - half, fy + 38, fx + 130 + half, fy + 38);
    Line(painter, fx + 210 - half, fy + 38, fx + 230 + half, fy + 38);
    Line(painter, fx, fy + 55, fx + 300, fy + 55);

    for (const Text& text : Texts()) {
        const QFont& font = fonts_[text.font];
        const QFontMetrics metrics(font);
        QString line = OneLine(text.text);
        if (text.width > 0) line = metrics.elidedText(line, Qt::ElideRight, text.width);
        const int width = metrics.horizontalAdvance(line);
        const int left = text.align == Align::Left     ? text.at.x()
                         : text.align == Align::Centre ? text.at.x() - width / 2
                                                       : text.at.x() - width;
        painter.setFont(font);
        painter.drawText(QPoint(left, text.at.y() + metrics.ascent()), line);
    }
}

}  // namespace vireon
