/*
 * Implements message boxes over Qt and a Reporter that routes reports from the core to them. It
 * also converts text between the core's UTF-8 strings and QString. WindowReporter shows a box
 * directly on its own thread and otherwise queues the call there without waiting.
 */
#include "vireon/records/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace vireon {

namespace {

// Error maps to Critical. A value outside the enum falls through to NoIcon.
QMessageBox::Icon BoxIcon(ReportIcon icon) {
    switch (icon) {
        case ReportIcon::Information:
            return QMessageBox::Information;
        case ReportIcon::Warning:
            return QMessageBox::Warning;
        case ReportIcon::Error:
            return QMessageBox::Critical;
        case ReportIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QWidget* ParentOr(const QPointer<QWidget>& parent) {
    // QPointer becomes null when the parent is destroyed, so the box then falls back to the active
    // window.
    return parent ? parent.data() : QApplication::activeWindow();
}

}  // namespace

void QtMessageBoxes::Show(const QString& caption, const QString& text, ReportIcon icon) {
    // exec() blocks in a local event loop until the user presses OK.
    QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, ParentOr(parent_));
    box.exec();
}

bool QtMessageBoxes::AskYesNo(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                    ParentOr(parent_));
    // Only Yes returns true; any other way of closing the box gives false.
    return box.exec() == QMessageBox::Yes;
}

WindowReporter::WindowReporter(MessageBoxes& boxes, QObject* parent) : QObject(parent), boxes_(boxes) {}

void WindowReporter::Report(std::string_view caption, std::string_view text, ReportIcon icon) {
    // Converting before the thread test means the queued lambda holds its own QStrings, not views
    // into the caller's buffers, which may be gone when it runs.
    QString c = FromCore(caption);
    QString t = FromCore(text);
    // thread() is the thread this reporter object belongs to.
    if (QThread::currentThread() == thread()) {
        boxes_.Show(c, t, icon);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, c, t, icon] { boxes_.Show(c, t, icon); }, Qt::QueuedConnection);
}

QString FromCore(std::string_view text) {
    // Passing the size means the view need not end in a null character, and embedded nulls are
    // kept.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToCore(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace vireon
