#pragma once
// How the windows tell and ask the user: message boxes, behind one small interface
// so that tests can answer them. The program uses QtMessageBoxes; WindowReporter
// turns the core's Reporter calls into message boxes on the UI thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "vireon/common/Reporter.h"

namespace vireon {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A message with one OK button.
    virtual void Show(const QString& caption, const QString& text, ReportIcon icon) = 0;
    // A Yes/No question with the warning icon; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
};

// Modal QMessageBoxes over a parent window (none = the active window).
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Show(const QString& caption, const QString& text, ReportIcon icon) override;
    bool AskYesNo(const QString& caption, const QString& text) override;

private:
    QPointer<QWidget> parent_;
};

// A Reporter for GUI code. On the UI thread a report is shown at once; from any other
// thread it is queued to the UI thread and the caller goes on without waiting.
class WindowReporter final : public QObject, public Reporter {
    Q_OBJECT
public:
    explicit WindowReporter(MessageBoxes& boxes, QObject* parent = nullptr);
    void Report(std::string_view caption, std::string_view text, ReportIcon icon) override;

private:
    MessageBoxes& boxes_;
};

// Text from the core (UTF-8) for a window; bytes that are not UTF-8 become
// replacement characters.
QString FromCore(std::string_view text);
// Text of a window for the core, as UTF-8.
std::string ToCore(const QString& text);

}  // namespace vireon
