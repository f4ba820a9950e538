#pragma once
// AnalysisPage: a tab page of the analysis view. Every page reads the view's
// AnalysisDocument (the record shown, its beats and results) and paints from it;
// edits go through the document. When a page's change needs the record analysed
// again it asks the view with RecalcRequested, which the view receives queued, so
// the analysis runs after the page's own event (a tab switch, a button) is done.
#include <QWidget>

namespace vireon {

class AnalysisDocument;

class AnalysisPage : public QWidget {
    Q_OBJECT
public:
    AnalysisPage(AnalysisDocument& document, QWidget* parent);

    // A record was made current (or none): start from its stored state.
    virtual void Refresh() = 0;
    // The record's results changed (re-analysis, undo): show the new ones and keep
    // what the user is looking at. Repaints by default.
    virtual void Reanalysed() { update(); }

signals:
    // The analysis is needed again. repaintPage: the page to repaint afterwards
    // (0 none, 1 the time-domain page, 2 the spectrum page); redetrend: fit a new
    // trend (else the record's trend is kept).
    void RecalcRequested(int repaintPage, bool redetrend);
    // The page changed the record's results itself (an undo of beat edits).
    void ResultsChanged();

protected:
    AnalysisDocument& Document() const { return document_; }

private:
    AnalysisDocument& document_;
};

}  // namespace vireon
