#include "vireon/shell/Connection.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <utility>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QPixmap>
#include <QStringList>

#include "vireon/common/MessageCaptions.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/DownloadProgressDlg.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

// How often the UI thread looks whether a download under way has reached its store
// step (see WatchHandOver); only while a download is under way.
constexpr std::chrono::milliseconds kHandOverWatch{50};

QPixmap IconPixmap(int iconId) { return QPixmap(QString::fromLatin1(res::kResourcePathPattern).arg(iconId)); }

}  // namespace

// The run's progress calls, each posted to the pane as a queued call.
class CConnection::QueuedProgress final : public DownloadProgress {
public:
    explicit QueuedProgress(CConnection& pane) : pane_(pane) {}
    void Begin(const std::string& userName, int totalRecords) override {
        Post([&pane = pane_, name = FromCore(userName), totalRecords] {
            pane.BeginProgress(name, totalRecords);
        });
    }
    void SetTotal(int totalRecords) override {
        Post([&pane = pane_, totalRecords] { pane.SetProgressTotal(totalRecords); });
    }
    void Update(int percent, int recordsReceived) override {
        Post([&pane = pane_, percent, recordsReceived] { pane.UpdateProgress(percent, recordsReceived); });
    }
    void End() override {
        Post([&pane = pane_] { pane.EndProgress(); });
    }

private:
    template <class Call>
    void Post(Call call) {
        QMetaObject::invokeMethod(&pane_, std::move(call), Qt::QueuedConnection);
    }
    CConnection& pane_;
};

// The pane's message boxes one at a time, in the order they came. A box is modal,
// and queued calls still arrive while it is up: a message that comes meanwhile
// waits for the box before it instead of opening on top of it, and one that is
// already up or waiting is not shown twice (a recorder that keeps talking with no
// user selected gives one box, not a pile).
class CConnection::OrderedBoxes final : public MessageBoxes {
public:
    explicit OrderedBoxes(MessageBoxes& boxes) : boxes_(boxes) {}

    void Show(const QString& caption, const QString& text, ReportIcon icon) override {
        const Box box{caption, text, icon};
        if (showing_) {
            if (box != current_ && std::find(waiting_.begin(), waiting_.end(), box) == waiting_.end())
                waiting_.push_back(box);
            return;
        }
        showing_ = true;
        current_ = box;
        boxes_.Show(caption, text, icon);
        while (!waiting_.empty()) {
            current_ = waiting_.front();
            waiting_.pop_front();
            boxes_.Show(current_.caption, current_.text, current_.icon);
        }
        showing_ = false;
    }
    bool AskYesNo(const QString& caption, const QString& text) override {
        return boxes_.AskYesNo(caption, text);
    }

private:
    struct Box {
        QString caption;
        QString text;
        ReportIcon icon = ReportIcon::Information;
        bool operator==(const Box&) const = default;
    };
    MessageBoxes& boxes_;
    bool showing_ = false;
    Box current_;
    std::deque<Box> waiting_;
};

CConnection::CConnection(MessageBoxes& boxes, DownloadRunOptions options, QWidget* parent)
    : QWidget(parent),
      boxes_(std::make_unique<OrderedBoxes>(boxes)),
      reporter_(*boxes_),
      progress_(std::make_unique<QueuedProgress>(*this)) {
    setObjectName(QString::number(res::kFormConnection));
    // A small white pane with three icons side by side: the recorder, the state of
    // the link (the adapter there or not), the computer.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(AddIcon(res::kIconLinkLeft, QStringLiteral("Recorder")));
    stateIcon_ = AddIcon(res::kIconAdapterAbsent, QString());
    stateIcon_->setObjectName(QString::number(res::kStateIcon));
    row->addWidget(stateIcon_);
    row->addWidget(AddIcon(res::kIconLinkRight, QStringLiteral("Computer")));
    row->addStretch(1);
    ShowAdapter(false, QString());

    if (options.database.empty()) options.database = DefaultDatabasePath();
    DownloadRunHooks hooks;
    hooks.progress = progress_.get();
    hooks.adapterPresence = [this](bool present, const std::string& devicePath) {
        QMetaObject::invokeMethod(
            this, [this, present, path = FromCore(devicePath)] { ShowAdapter(present, path); },
            Qt::QueuedConnection);
    };
    hooks.ended = [this](const DownloadAttempt& attempt) {
        QMetaObject::invokeMethod(
            this, [this, attempt] { AttemptEnded(attempt); }, Qt::QueuedConnection);
    };
    run_ = std::make_unique<DownloadRun>(reporter_, std::move(options), std::move(hooks));

    handOverWatch_.setInterval(kHandOverWatch);
    connect(&handOverWatch_, &QTimer::timeout, this, &CConnection::WatchHandOver);
}

CConnection::~CConnection() {
    // First the run: once its shutdown returned nothing calls the hooks, and the
    // calls already posted die with this pane.
    run_.reset();
    SetWaitCursor(false);
}

void CConnection::OnInitialUpdate() { run_->Start(); }

void CConnection::SetUser(const DownloadUser& user) { run_->SetUser(user); }

QLabel* CConnection::AddIcon(int iconId, const QString& fallback) {
    auto* icon = new QLabel(this);  // a child: the pane owns it
    icon->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = IconPixmap(iconId);
    if (!pixmap.isNull())
        icon->setPixmap(pixmap);
    else
        icon->setText(fallback);
    return icon;
}

void CConnection::ShowAdapter(bool present, const QString& devicePath) {
    adapterPresent_ = present;
    const QPixmap pixmap = IconPixmap(present ? res::kIconAdapterPresent : res::kIconAdapterAbsent);
    if (!pixmap.isNull())
        stateIcon_->setPixmap(pixmap);
    else
        stateIcon_->setText(present ? QStringLiteral("Adapter found") : QStringLiteral("No adapter"));
    const QString state = present
                              ? QStringLiteral("The recorder's adapter is plugged in (%1)").arg(devicePath)
                              : QStringLiteral("No recorder adapter is plugged in");
    stateIcon_->setToolTip(state);
    stateIcon_->setAccessibleName(state);
}

void CConnection::BeginProgress(const QString& userName, int totalRecords) {
    dialog_ = std::make_unique<CDownloadProgressDlg>(this);  // a window of its own, centred on ours
    dialog_->Begin(userName, totalRecords);
    handOverWatch_.start();
}

void CConnection::SetProgressTotal(int totalRecords) {
    if (dialog_) dialog_->SetTotal(totalRecords);
}

void CConnection::UpdateProgress(int percent, int recordsReceived) {
    if (dialog_) dialog_->Update(percent, recordsReceived);
}

void CConnection::EndProgress() { dialog_.reset(); }

// The hand-over. The recorder is read on the run's thread, which also stores the
// download: after a streaming transfer it waits 500 ms and stores (the job of the
// pane's timer res::kTimerProcessStream), a newer recorder is read 100 ms after it
// spoke and stored at once (res::kTimerCommandDownload). No timer of the pane hands
// work over, then; what is left for the UI thread is to show that the store step
// runs. While a download is under way this watch looks at the run's phase every
// 50 ms and puts up the wait cursor when storing has begun, until the attempt
// ended. So the user sees what the hand-over gave: the progress window closes,
// then the wait cursor (streaming), or the wait cursor over the progress window
// (newer recorder).
void CConnection::WatchHandOver() {
    if (run_->Phase() != RunPhase::Processing) return;
    handOverWatch_.stop();
    SetWaitCursor(true);
}

void CConnection::AttemptEnded(const DownloadAttempt& attempt) {
    handOverWatch_.stop();
    SetWaitCursor(false);
    dialog_.reset();
    switch (attempt.outcome) {
        case DownloadOutcome::Processed:
            if (attempt.stored.stored) emit recordsStored(attempt.stored.records);
            break;
        case DownloadOutcome::NoUser:
            boxes_->Show(QString::fromLatin1(kCaptionAttention), QString::fromLatin1(kNoUserMessage),
                         ReportIcon::Warning);
            return;
        default:
            // The run has reported what the user is told of (a newer recorder that
            // did not connect or lost a block, no folder for the files); a transfer
            // that fell silent or a lost line ends silently, and discovery goes on.
            break;
    }
    const QString unstored = UnstoredRecordingsText(attempt);
    if (!unstored.isEmpty())
        boxes_->Show(QString::fromLatin1(kCaptionAttention), unstored, ReportIcon::Information);
}

void CConnection::SetWaitCursor(bool on) {
    if (on == waitCursor_) return;
    waitCursor_ = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

QString UnstoredRecordingsText(const DownloadAttempt& attempt) {
    const size_t skipped = attempt.stored.skipped.size();
    const size_t kept = attempt.kept.files.size();
    const size_t notStored = skipped + kept;
    if (notStored == 0) return {};
    const size_t total = notStored + attempt.stored.records.size();

    std::vector<fs::path> folders;
    const auto addFolder = [&folders](const fs::path& folder) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    if (kept > 0 && attempt.kept.AllInFolder())
        addFolder(attempt.kept.folder);
    else
        for (const fs::path& file : attempt.kept.files) addFolder(file.parent_path());
    for (const SkippedFile& file : attempt.stored.skipped) addFolder(file.keptAt.parent_path());

    QString text;
    if (notStored == total)
        text = total == 1 ? QStringLiteral("The recording of this download was not stored")
                          : QStringLiteral("The %1 recordings of this download were not stored").arg(total);
    else
        text = QStringLiteral("%1 of the %2 recordings of this download %3 not stored")
                   .arg(notStored)
                   .arg(total)
                   .arg(notStored == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (folders.empty()) return text + QStringLiteral(".");
    QStringList quoted;
    for (const fs::path& folder : folders) quoted << QStringLiteral("\"%1\"").arg(FromCore(folder.string()));
    text += notStored == 1 ? QStringLiteral("; it was kept in ") : QStringLiteral("; they were kept in ");
    if (quoted.size() == 1) return text + quoted.front() + QStringLiteral(".");
    const QString last = quoted.takeLast();
    return text + quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last + QStringLiteral(".");
}

}  // namespace vireon
