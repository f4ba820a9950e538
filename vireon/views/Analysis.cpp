#include "vireon/views/Analysis.h"

#include <QApplication>
#include <QResizeEvent>

#include "vireon/analysis/AnalysisDocument.h"
#include "vireon/records/MessageBoxes.h"
#include "vireon/views/EcgPage.h"
#include "vireon/views/PageTabCtrl.h"
#include "vireon/views/ReportPage.h"
#include "vireon/views/SpectrumPage.h"
#include "vireon/views/TimeDomainPage.h"

namespace vireon {

namespace {

// Pages sit inside the view with this margin left and right and below.
constexpr int kPageLeft = 5;
constexpr int kPageRightMargin = 10;
constexpr int kPageBottomMargin = 10;

// The wait cursor for the span of a synchronous load or analysis.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CAnalysis::CAnalysis(MessageBoxes& boxes, QWidget* parent, std::filesystem::path databaseFile)
    : QWidget(parent),
      reporter_(std::make_unique<WindowReporter>(boxes)),
      document_(std::make_unique<AnalysisDocument>(*reporter_, std::move(databaseFile))) {
    tabs_ = new CPageTabCtrl(this);
    tabs_->setObjectName("1096");
    AnalysisDocument& doc = *document_;
    pages_[kEcgPage] = std::make_unique<CEcgPage>(doc, this);
    auto timeDomain = std::make_unique<CTimeDomainPage>(doc, this);
    timeDomain->SetMessageBoxes(boxes);
    pages_[kTimeDomainPage] = std::move(timeDomain);
    auto spectrum = std::make_unique<CSpectrumPage>(doc, this);
    spectrum->SetMessageBoxes(boxes);
    pages_[kSpectrumPage] = std::move(spectrum);
    pages_[kReportPage] = std::make_unique<CReportPage>(doc, this);
    const std::array<QString, kPageCount> labels = {tr("ECG"), tr("Time Domain"), tr("Frequency Domain"),
                                                    tr("Report")};
    const std::array<int, kPageCount> images = {0, 1, 2, 4};
    for (int i = 0; i < kPageCount; ++i) {
        AnalysisPage* page = pages_[i].get();
        tabs_->AddPage(page, labels[i], images[i]);
        // Queued: the analysis runs after the page's own event has been handled.
        connect(page, &AnalysisPage::RecalcRequested, this, &CAnalysis::OnRecalcHrv, Qt::QueuedConnection);
        connect(page, &AnalysisPage::ResultsChanged, this, [this, page] { TellReanalysed(page); });
    }
    // No record yet: the ECG tab is current and every tab disabled.
    DisableTabs();
}

CAnalysis::~CAnalysis() {
    // Closing the window writes what is pending.
    document_->Save();
}

AnalysisPage* CAnalysis::PageAt(int index) const {
    return index >= 0 && index < kPageCount ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

void CAnalysis::ShowRecord(const RecordSummary& record) {
    // Back to the ECG page first: disabling the current tab would make Qt move to
    // another one.
    tabs_->SelectPage(kEcgPage);
    DisableTabs();
    const WaitCursor wait;
    // A failed save keeps the shown record (still modified); it stays on show.
    document_->Show(record.serialno);
    EnableTabs();
    if (!document_->HasRecord() || document_->HasEnoughIntervals()) {
        // Every page starts again, or shows nothing when there is no record.
        for (const auto& page : pages_) page->Refresh();
    } else {
        pages_[kEcgPage]->Refresh();
    }
}

void CAnalysis::DisableTabs() {
    // From the last to the first, so that the ECG tab stays current: Qt moves the
    // current tab on to an enabled one when the current tab is disabled.
    for (int i = kPageCount - 1; i >= 0; --i) tabs_->EnablePage(i, false);
}

void CAnalysis::EnableTabs() {
    if (!document_->HasRecord()) return;
    tabs_->EnablePage(kEcgPage, true);
    const bool enough = document_->HasEnoughIntervals();
    for (int i = kTimeDomainPage; i < kPageCount; ++i) tabs_->EnablePage(i, enough);
}

void CAnalysis::SaveCurrentRecord() { document_->Save(); }

void CAnalysis::OnRecalcHrv(int repaintPage, bool redetrend) {
    if (!document_->HasRecord()) return;
    {
        const WaitCursor wait;
        document_->Recalculate(redetrend);
    }
    TellReanalysed(nullptr);
    if (repaintPage == 1) pages_[kTimeDomainPage]->repaint();
    if (repaintPage == 2) pages_[kSpectrumPage]->repaint();
}

void CAnalysis::TellReanalysed(const AnalysisPage* source) {
    for (const auto& page : pages_) {
        if (page.get() != source) page->Reanalysed();
    }
}

void CAnalysis::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    tabs_->setGeometry(0, 0, size.width(), CPageTabCtrl::kPageOffset);
    for (const auto& page : pages_) {
        page->setGeometry(kPageLeft, CPageTabCtrl::kPageOffset, size.width() - kPageLeft - kPageRightMargin,
                          size.height() - CPageTabCtrl::kPageOffset - kPageBottomMargin);
    }
}

}  // namespace vireon
