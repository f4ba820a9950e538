// The connection pane over the download run, with an emulated recorder on a real
// pseudo-terminal and a real database in a temporary data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "EmulatorRecordings.h"
#include "PseudoTerminal.h"
#include "RecorderEmulator.h"
#include "tests/gui-support/AnsweringMessageBoxes.h"
#include "tests/support/SampleRecordings.h"
#include "tests/support/SqlFile.h"
#include "tests/support/TempFolder.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/resources/ResourceIds.h"
#include "vireon/shell/Connection.h"
#include "vireon/shell/DownloadProgressDlg.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using emulator::RecorderGeneration;

// Drives the CConnection pane through downloads from a RecorderEmulator that plays recordings over
// a pseudo-terminal, with the database created in a temporary data home. It checks the adapter
// state icon, the progress window, the wait cursor while storing, what reaches recordsStored and
// the Records table, and the message boxes raised. The fixture's SetUp creates the default
// database and inserts one user. Each test builds a PtyRecorder, makes a pane bound to its device
// path, optionally sets the user, calls OnInitialUpdate and then polls with QTest::qWaitFor, since
// the download proceeds while the event loop runs. TearDown fails any test whose reporter
// collected an error. Separate tests cover CDownloadProgressDlg on its own and
// UnstoredRecordingsText on hand-built DownloadAttempt values.
constexpr int kWaitMs = 120000;  // a whole download and its store step, also under the sanitizers

// The pane's options and the emulator's config both take their access codes from here, so the two
// sides always match.
DeviceSettings PaneDeviceSettings() {
    DeviceSettings s = DeviceSettings::Defaults();
    s.accessCodeA = "TSTCDEA";
    s.accessCodeB = "87654321";
    return s;
}

// A recorder holding `recordings`, played on a pseudo-terminal by a thread of the
// test at `bytesPerSecond` until destroyed; destroying it unplugs the line.
class PtyRecorder {
public:
    // emulator_ is built from an immediately invoked lambda because its config is filled field by
    // field; the recordings are moved in, and sessions is set to 1.
    PtyRecorder(RecorderGeneration generation, std::vector<std::vector<uint16_t>> recordings,
                int bytesPerSecond)
        : emulator_([&] {
              emulator::EmulatorConfig config;
              config.generation = generation;
              config.recordings = std::move(recordings);
              config.accessCodeA = PaneDeviceSettings().accessCodeA;
              config.accessCodeB = PaneDeviceSettings().accessCodeB;
              config.bytesPerSecond = bytesPerSecond;
              config.sessions = 1;
              return config;
          }()) {
        thread_ = std::thread([this] { emulator_.Run(pty_, stop_); });
    }
    // stop_ is set before joining, and the join finishes before any member is destroyed, so the
    // emulator's Run never outlives pty_.
    ~PtyRecorder() {
        stop_ = true;
        thread_.join();
    }
    PtyRecorder(const PtyRecorder&) = delete;
    PtyRecorder& operator=(const PtyRecorder&) = delete;
    // The slave end of the pseudo-terminal is the name the pane opens as its device.
    const std::string& Path() const { return pty_.SlavePath(); }

private:
    emulator::PseudoTerminal pty_;
    emulator::RecorderEmulator emulator_;
    // Atomic because the test thread writes it while the emulator thread reads it inside Run.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<std::vector<uint16_t>> SampleRecordings() {
    // The three sample recordings taken here are what the download test expects as a total of "3"
    // and three stored records.
    return emulator::RecordingsFromFiles(test::SampleRecordings(VIREON_SAMPLES), 3);
}

// Every progress window open now.
std::vector<CDownloadProgressDlg*> ProgressWindows() {
    std::vector<CDownloadProgressDlg*> found;
    // Scans all top-level widgets, so a progress window the pane no longer points to is still
    // found.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CDownloadProgressDlg*>(w)) found.push_back(dlg);
    return found;
}

// Distinct colours of a picture, up to `limit`.
size_t ColourCount(const QImage& image, size_t limit) {
    // Scanning stops once limit colours are found, so the result is capped at limit; with limit 16
    // and a check of more than 8, a blank or two-tone window fails.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < limit; ++y)
        for (int x = 0; x < image.width() && colours.size() < limit; ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

class ConnectionTest : public ::testing::Test {
protected:
    // home_ is the first member and is constructed before this runs, so OpenOrCreateDefault
    // creates the database inside the temporary home; db closes at the end of SetUp, before any
    // pane opens the file.
    void SetUp() override {
        CRecordDatabase db(reporter_);
        ASSERT_TRUE(db.OpenOrCreateDefault());
        user_.name = "anna@example.org";
        user_.id = "P-1";
        ASSERT_TRUE(db.InsertUser(user_));
    }
    void TearDown() override { EXPECT_TRUE(reporter_.Empty()); }

    // A pane on `device`, its stored records collected.
    std::unique_ptr<CConnection> MakePane(const std::string& device) {
        DownloadRunOptions options;
        options.settings = PaneDeviceSettings();
        options.fixedDevice = device;
        // boxes_ answers and records the pane's message boxes. Each recordsStored emission is
        // appended as one entry, so stored_.size() counts emissions and stored_[0].size() counts
        // the records of the first.
        auto pane = std::make_unique<CConnection>(boxes_, options);
        QObject::connect(pane.get(), &CConnection::recordsStored,
                         [this](const std::vector<RecordSummary>& records) { stored_.push_back(records); });
        return pane;
    }
    DownloadUser User() const { return DownloadUser{user_.name, user_.serialno}; }
    // Counts the rows of the Records table in the database file the panes write to.
    int64_t StoredRows() const { return CountRows(DefaultDatabasePath(), "Records"); }

    TempDataHome home_;
    CollectingReporter reporter_;
    AnsweringMessageBoxes boxes_;
    UserRecord user_;
    std::vector<std::vector<RecordSummary>> stored_;
};

struct KindCase {
    const char* name;
    RecorderGeneration generation;
};

// gtest calls this to print the parameter, so failures name the recorder kind instead of dumping
// bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ConnectionDownloadTest : public ConnectionTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ConnectionDownloadTest, AWholeDownloadShowsItsProgressAndHandsTheStoredRecordsOn) {
    // Paced so that the transfer takes a few seconds, as a recorder on its cable does.
    PtyRecorder recorder(GetParam().generation, SampleRecordings(), 100000);
    // The pane is fixed to the recorder's pseudo-terminal instead of searching for a device.
    auto pane = MakePane(recorder.Path());
    pane->SetUser(User());
    // The pane starts watching for its adapter only here; before this call AdapterPresent is
    // false, as the state icon test shows.
    pane->OnInitialUpdate();

    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->AdapterPresent(); }, 10000));
    // Controls are found by an object name that is their resource id as a decimal string.
    auto* stateIcon = pane->findChild<QLabel*>(QString::number(res::kStateIcon));
    ASSERT_NE(stateIcon, nullptr);
    EXPECT_TRUE(stateIcon->toolTip().contains(QString::fromStdString(recorder.Path())))
        << stateIcon->toolTip().toStdString();
    // The icon may show either a pixmap or its fallback text.
    EXPECT_TRUE(!stateIcon->pixmap().isNull() || stateIcon->text() == "Adapter found");

    // The progress window, seen during the transfer with the user and the total.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CDownloadProgressDlg* dlg = pane->ProgressDialog();
            // Begin leaves the bar at 1 (see the dialog test below), so a value above 1 means the
            // transfer has moved on.
            return dlg != nullptr && dlg->isVisible() && dlg->TotalText() == "3" && dlg->BarValue() > 1;
        },
        kWaitMs));
    CDownloadProgressDlg* dlg = pane->ProgressDialog();
    EXPECT_EQ(dlg->UserName().toStdString(), user_.name);
    EXPECT_EQ(dlg->windowTitle(), "Progress");
    // The percent label always mirrors the bar value, for example 37 gives "37 %".
    EXPECT_EQ(dlg->PercentText(), QString("%1 %").arg(dlg->BarValue()));
    const QImage shot = dlg->grab().toImage();
    EXPECT_GT(ColourCount(shot, 16), 8u) << "the progress window shows its labels and its bar";

    // Storing takes a few milliseconds, less than the pane's watch needs to see it:
    // the database's write lock is held here so that the store step lasts until the
    // wait cursor is seen, as it does when a slower machine or a busy database
    // makes storing take long.
    WriteLock lock(DefaultDatabasePath());
    // Without the lock the store step could end before the wait below sees the cursor.
    ASSERT_TRUE(lock.Locked());
    const bool sawWaitCursor = QTest::qWaitFor(
        [&] { return pane->WaitCursorShown() && QGuiApplication::overrideCursor(); }, kWaitMs);
    // Released before the result is checked, so the store step can finish whatever was seen.
    lock.Release();
    EXPECT_TRUE(sawWaitCursor) << "the wait cursor is up while the download is stored";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored_.empty(); }, kWaitMs)) << boxes_.Texts().toStdString();

    // Exactly one emission with three records, each for the selected user and with distinct
    // serials.
    ASSERT_EQ(stored_.size(), 1u);
    ASSERT_EQ(stored_[0].size(), 3u);
    std::set<int32_t> serials;
    for (const RecordSummary& r : stored_[0]) {
        EXPECT_EQ(r.patientno, user_.serialno);
        serials.insert(r.serialno);
    }
    EXPECT_EQ(serials.size(), 3u);
    EXPECT_EQ(StoredRows(), 3);
    // After storing, the pane has dropped its progress window and its wait cursor.
    EXPECT_EQ(pane->ProgressDialog(), nullptr);
    EXPECT_TRUE(ProgressWindows().empty());
    EXPECT_FALSE(pane->WaitCursorShown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Texts().toStdString();
}

// The last argument names each instance after its KindCase, so test names end in Streaming or
// Command.
INSTANTIATE_TEST_SUITE_P(Kinds, ConnectionDownloadTest,
                         ::testing::Values(KindCase{"Streaming", RecorderGeneration::Streaming},
                                           KindCase{"Command", RecorderGeneration::Command}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, ARecorderTalkingWithNoUserSelectedGetsTheMessageAndNothingIsStored) {
    PtyRecorder recorder(RecorderGeneration::Streaming, SampleRecordings(), 0);
    auto pane = MakePane(recorder.Path());
    // No SetUser call: the recorder talks while no user is selected.
    pane->OnInitialUpdate();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.Boxes().empty(); }, kWaitMs));
    // The extra half second lets any further boxes arrive, and the loop requires every one of them
    // to be the same warning.
    QTest::qWait(500);
    for (const AnsweringMessageBoxes::Box& box : boxes_.Boxes()) {
        EXPECT_EQ(box.caption, kCaptionAttention);
        EXPECT_EQ(box.text, kNoUserMessage);
        EXPECT_EQ(box.icon, ReportIcon::Warning);
    }
    EXPECT_TRUE(stored_.empty());
    EXPECT_EQ(StoredRows(), 0);
    EXPECT_TRUE(ProgressWindows().empty());
}

TEST_F(ConnectionTest, DestroyingThePaneDuringADownloadReturnsWithinASecondAndNothingReachesIt) {
    // Slow enough that the transfer is still under way when the pane goes.
    PtyRecorder recorder(RecorderGeneration::Streaming, SampleRecordings(), 20000);
    auto pane = MakePane(recorder.Path());
    pane->SetUser(User());
    pane->OnInitialUpdate();
    // The progress window appearing shows that the transfer is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->ProgressDialog() != nullptr; }, kWaitMs));

    const auto start = std::chrono::steady_clock::now();
    // Destruction must return while the transfer is still running instead of waiting for it to
    // finish.
    pane.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1500ms);

    // Whatever the run had posted died with the pane; nothing more comes.
    QTest::qWait(1500);
    EXPECT_TRUE(ProgressWindows().empty());
    EXPECT_TRUE(stored_.empty());
    EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Texts().toStdString();
    EXPECT_EQ(StoredRows(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ConnectionTest, TheStateIconFollowsTheAdapter) {
    // The adapter's line, quiet, under a name of its own that can be unplugged.
    emulator::PseudoTerminal line;
    // A symlink inside the temporary home names the adapter, so removing it makes the device
    // disappear while the pseudo-terminal stays open.
    const fs::path adapter = home_ / "ttyUSB-adapter";
    fs::create_symlink(line.SlavePath(), adapter);
    auto pane = MakePane(adapter.string());
    auto* stateIcon = pane->findChild<QLabel*>(QString::number(res::kStateIcon));
    ASSERT_NE(stateIcon, nullptr);
    // Before OnInitialUpdate the pane reports no adapter.
    EXPECT_FALSE(pane->AdapterPresent());
    EXPECT_TRUE(stateIcon->toolTip().contains("No recorder adapter"));
    EXPECT_TRUE(!stateIcon->pixmap().isNull() || stateIcon->text() == "No adapter");

    pane->OnInitialUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->AdapterPresent(); }, 10000));
    EXPECT_TRUE(stateIcon->toolTip().contains(QString::fromStdString(adapter.string())));
    EXPECT_TRUE(!stateIcon->pixmap().isNull() || stateIcon->text() == "Adapter found");

    // Deleting the link is the unplug; the pane must notice it within ten seconds.
    fs::remove(adapter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->AdapterPresent(); }, 10000));
    EXPECT_TRUE(stateIcon->toolTip().contains("No recorder adapter"));
    EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Texts().toStdString();
}

TEST_F(ConnectionTest, ARecordingTooShortIsNotStoredAndOneCalmMessageSaysWhereItIs) {
    std::vector<std::vector<uint16_t>> recordings = SampleRecordings();
    // One real sample is kept and one short synthetic recording is added, giving two recordings of
    // which only one can be stored.
    recordings.resize(1);
    recordings.push_back(emulator::SyntheticRecording(3000, 7));  // far from one five-minute block
    PtyRecorder recorder(RecorderGeneration::Streaming, recordings, 0);
    auto pane = MakePane(recorder.Path());
    pane->SetUser(User());
    pane->OnInitialUpdate();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored_.empty(); }, kWaitMs));
    // Two boxes are expected: the store step's warning for the rejected file, then the summary.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes_.Boxes().size() >= 2; }, 5000))
        << boxes_.Texts().toStdString();
    ASSERT_EQ(stored_[0].size(), 1u);
    EXPECT_EQ(StoredRows(), 1);
    // The store step names the file and its reason first; then the one summary.
    const auto& boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 2u) << boxes_.Texts().toStdString();
    EXPECT_TRUE(boxes[0].text.contains("was not stored")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, ReportIcon::Warning);
    // The short recording is kept in the "rejected" folder under the temporary home, and the
    // summary names that folder.
    const QString rejected = QString::fromStdString((home_.Path() / "rejected").string());
    EXPECT_EQ(boxes[1].caption, kCaptionAttention);
    EXPECT_EQ(boxes[1].icon, ReportIcon::Information);
    EXPECT_EQ(boxes[1].text,
              "1 of the 2 recordings of this download was not stored; it was kept in \"" + rejected + "\".");
}

TEST(DownloadProgressDlgTest, TheProgressWindowCannotBeClosedByTheUser) {
    CDownloadProgressDlg dlg;
    dlg.Begin("anna@example.org", 3);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(dlg.isModal());

    // close() returns false because the close event is refused, and the direct close event below
    // stays unaccepted.
    EXPECT_FALSE(dlg.close());
    QCloseEvent close;
    QApplication::sendEvent(&dlg, &close);
    EXPECT_FALSE(close.isAccepted());
    // Escape does not reject the dialog either: it stays visible and result() remains 0.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
}

TEST(DownloadProgressDlgTest, TheFieldsShowTheDownloadAsItGoes) {
    CDownloadProgressDlg dlg;
    dlg.Begin("anna@example.org", 0);
    EXPECT_EQ(dlg.windowTitle(), "Progress");
    EXPECT_EQ(dlg.UserName(), "anna@example.org");
    EXPECT_EQ(dlg.TotalText(), "0");
    EXPECT_EQ(dlg.ReceivedText(), "0");
    // Begin starts both the percent and the bar at 1 even when the total is 0.
    EXPECT_EQ(dlg.PercentText(), "1 %");
    EXPECT_EQ(dlg.BarValue(), 1);
    dlg.SetTotal(66);
    EXPECT_EQ(dlg.TotalText(), "66");

    struct Step {
        int percent, received;
        const char* text;
        int bar;
    };
    // Percent is clamped to 0..100 for both label and bar, so 130 shows "100 %" and -4 shows "0
    // %", while the received count is shown as given.
    for (const Step& s : {Step{0, 0, "0 %", 0}, Step{37, 2, "37 %", 37}, Step{100, 3, "100 %", 100},
                          Step{130, 3, "100 %", 100}, Step{-4, 0, "0 %", 0}}) {
        dlg.Update(s.percent, s.received);
        EXPECT_EQ(dlg.PercentText(), s.text) << s.percent;
        EXPECT_EQ(dlg.BarValue(), s.bar) << s.percent;
        EXPECT_EQ(dlg.ReceivedText(), QString::number(s.received)) << s.percent;
    }
    // Each field is the control of its number, for whoever looks for it.
    for (int id : {res::kProgressUserName, res::kProgressTotal, res::kProgressReceived, res::kProgressPercent,
                   res::kProgressBar})
        EXPECT_NE(dlg.findChild<QWidget*>(QString::number(id)), nullptr) << id;
}

TEST(UnstoredRecordingsTextTest, SaysHowManyOfHowManyAndWhereTheyAre) {
    // Builds a SkippedFile from the downloaded path, the reason and the path where the file was
    // kept.
    const auto skipped = [](const char* path, const char* keptAt) {
        return SkippedFile{path, "it is too short for one five-minute block", keptAt};
    };
    // Only the count of stored summaries matters to the text, so default-built ones are enough.
    const auto stored = [](int n) { return std::vector<RecordSummary>(static_cast<size_t>(n)); };
    struct Case {
        const char* what;
        DownloadAttempt attempt;
        const char* text;
    };
    std::vector<Case> cases;
    {
        DownloadAttempt a;
        a.stored.stored = true;
        a.stored.records = stored(3);
        // When everything is stored the text is empty.
        cases.push_back({"all stored", a, ""});
    }
    {
        DownloadAttempt a;
        a.stored.records = stored(2);
        a.stored.skipped = {skipped("/d/dl/ECG File 2", "/d/rejected/ECG File 2")};
        // The total is 2 stored plus 1 skipped, giving "1 of the 3", and the named folder is the
        // parent of the kept path, "/d/rejected".
        cases.push_back(
            {"one skipped", a,
             "1 of the 3 recordings of this download was not stored; it was kept in \"/d/rejected\"."});
    }
    {
        DownloadAttempt a;
        a.kept.folder = "/d/unstored/20240501-142233";
        a.kept.files = {"/d/unstored/20240501-142233/01 ECG File 1",
                        "/d/unstored/20240501-142233/02 ECG File 2"};
        cases.push_back({"store failed", a,
                         "The 2 recordings of this download were not stored; they were kept in "
                         "\"/d/unstored/20240501-142233\"."});
    }
    {
        DownloadAttempt a;
        a.kept.folder = "/d/unstored/x";
        a.kept.files = {"/d/unstored/x/01 ECG File 9"};
        // A single unstored recording gets the singular wording with no count.
        cases.push_back({"the only one kept", a,
                         "The recording of this download was not stored; it was kept in \"/d/unstored/x\"."});
    }
    {
        DownloadAttempt a;
        a.kept.folder = "/d/unstored/x";
        a.kept.files = {"/d/unstored/x/01 ECG File 1", "/d/dl/ECG File 2"};
        a.stored.skipped = {skipped("/d/dl/ECG File 3", "/d/rejected/ECG File 3")};
        // The three folders appear in order: the kept folder, the parent of a kept file outside it
        // ("/d/dl"), then the rejected folder. They are joined with ", " and " and ", and the
        // total is 2 kept plus 1 skipped.
        cases.push_back({"three folders", a,
                         "The 3 recordings of this download were not stored; they were kept in "
                         "\"/d/unstored/x\", \"/d/dl\" and \"/d/rejected\"."});
    }
    for (const Case& c : cases) EXPECT_EQ(UnstoredRecordingsText(c.attempt).toStdString(), c.text) << c.what;
}

}  // namespace
}  // namespace vireon::test
