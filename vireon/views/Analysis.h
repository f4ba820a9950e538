#pragma once
// CAnalysis: the analysis view, the right-hand pane of the main window. It holds the
// record the record list picked (an AnalysisDocument) and shows it on four tab
// pages: "ECG", "Time Domain", "Frequency Domain" and "Report". Records with 100
// intervals or fewer have only the ECG page. Pending edits are written back when
// another record is shown, before the record list exports or prints, and when the
// view closes.
#include <array>
#include <filesystem>
#include <memory>

#include <QWidget>

#include "vireon/record/RecordEntry.h"

namespace vireon {

class AnalysisDocument;
class AnalysisPage;
class CPageTabCtrl;
class MessageBoxes;
class WindowReporter;

class CAnalysis : public QWidget {
    Q_OBJECT
public:
    enum Page { kEcgPage = 0, kTimeDomainPage = 1, kSpectrumPage = 2, kReportPage = 3, kPageCount = 4 };

    // `databaseFile` empty: the default database of the data directory.
    explicit CAnalysis(MessageBoxes& boxes, QWidget* parent = nullptr,
                       std::filesystem::path databaseFile = {});
    ~CAnalysis() override;

    // Shows a record chosen in the record list (serialno -1: none). The shown
    // record's pending edits are written first, also when the same record is
    // chosen again.
    void ShowRecord(const RecordSummary& record);
    // Writes the shown record's pending edits (beat edits are analysed first).
    void SaveCurrentRecord();

    AnalysisDocument& Document() { return *document_; }
    CPageTabCtrl* Tabs() const { return tabs_; }
    AnalysisPage* PageAt(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A page asked for the analysis again (see AnalysisPage::RecalcRequested).
    void OnRecalcHrv(int repaintPage, bool redetrend);
    // Tells every page but `source` that the results changed.
    void TellReanalysed(const AnalysisPage* source);
    void EnableTabs();
    void DisableTabs();

    std::unique_ptr<WindowReporter> reporter_;
    std::unique_ptr<AnalysisDocument> document_;
    CPageTabCtrl* tabs_ = nullptr;
    // Children owned here, so that they go before the document they read.
    std::array<std::unique_ptr<AnalysisPage>, kPageCount> pages_;
};

}  // namespace vireon
