// vireon-cli process on batches that once went wrong: recordings of the same
// name, recordings longer than the library can classify, runs interrupted with
// their work folders left behind, and two runs on one database at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/pipeline/CliRunSupport.h"
#include "vireon/common/WorkFolder.h"
#include "vireon/storage/RecordBlobs.h"

namespace vireon::test {
namespace {

// A recording whose header heart rate tells it apart.
synth::SynthOptions RecordingWithRate(uint64_t seed, float headerHeartRate) {
    synth::SynthOptions o = Recording(seed);
    o.headerHeartRate = headerHeartRate;
    return o;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(CliRunTest, RecordingsOfTheSameNameKeepTheirOwnData) {
    // "a_3" is also what a second "a" in third place would once have been renamed to.
    const std::vector<fs::path> files = {WriteSynth(Raw("A/a_3"), RecordingWithRate(1, 61)),
                                         WriteSynth(Raw("B/a"), RecordingWithRate(2, 62)),
                                         WriteSynth(Raw("C/a"), RecordingWithRate(3, 63))};
    std::vector<Reference> refs;
    for (const fs::path& f : files) refs.push_back(ComputeReference(f, DefaultAnalysisConfig()));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove(database_);
        BatchTest::SetUp();  // a fresh database with the same user
        const ProcessResult run = Cli({"process", files[0].string(), files[1].string(), files[2].string(),
                                       "--user", "P-1", "--jobs", jobs});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<StoredRecord> stored = Stored();
        ASSERT_EQ(stored.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("record " + std::to_string(i + 1));
            EXPECT_EQ(stored[i].summary.filename, "20240517_0730_0" + std::to_string(i + 1));
            EXPECT_EQ(stored[i].summary.hr, std::to_string(61 + i));
            ExpectStoredEqualsReference(stored[i], refs[i], DefaultAnalysisConfig());
        }
        for (const fs::path& f : files) EXPECT_TRUE(fs::exists(f));
    }
}

TEST_F(CliRunTest, RecordingsLongerThanTheLibraryCanClassifyAreRefused) {
    constexpr int64_t kHour = 450000;  // samples at 125 per second
    synth::SynthOptions resting = RecordingWithRate(11, 70);
    resting.samples = kHour;
    synth::SynthOptions overLimit = RecordingWithRate(12, 70);
    overLimit.samples = kHour + 1;
    synth::SynthOptions racing = RecordingWithRate(13, 190);
    racing.samples = kHour;
    racing.meanHeartRate = 190;  // about 11400 beats in the hour: more than the library's 10000
    racing.lfAmplitudeMs = 5;
    racing.hfAmplitudeMs = 3;
    const fs::path hour = WriteSynth(Raw("hour"), resting);
    const fs::path longer = WriteSynth(Raw("longer"), overLimit);
    const fs::path fast = WriteSynth(Raw("fast"), racing);

    const ProcessResult run =
        Cli({"process", hour.string(), longer.string(), fast.string(), "--user", "P-1", "--jobs", "2"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected =
        "Attention: The recording \"" + longer.string() +
        "\" was not stored: it is longer than one hour (450001 samples, at most 450000). The file was left "
        "in "
        "place.\n"
        "Attention: The recording \"" +
        fast.string() +
        "\" was not stored: it has too many beats to tell normal from non-normal ones. The file was left in "
        "place.\n"
        "vireon-cli: 2 of 3 recordings were not stored\n";
    EXPECT_EQ(run.err, expected);

    // The hour that fits is stored whole, its beats classified.
    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].summary.filename, "20240517_0730_01");
    EXPECT_EQ(stored[0].summary.length, 2 * kHour);
    const std::vector<int32_t> qrs = Words(stored[0].blobs.blobs[RecordBlobSet::Qrs]);
    EXPECT_GT(qrs.size(), 4000u);
    const auto normal = std::count_if(qrs.begin(), qrs.end(), [](int32_t v) { return v > 0; });
    EXPECT_GT(normal, static_cast<long>(qrs.size() * 9 / 10)) << "beats were classified";
    EXPECT_GT(stored[0].fields.hrv.N, 0);

    EXPECT_TRUE(FailsWithLine(
        Cli({"analyze", longer.string()}),
        "vireon-cli: " + longer.string() + " is longer than one hour (450001 samples, at most 450000)"));
    EXPECT_TRUE(FailsWithLine(
        Cli({"analyze", fast.string()}),
        "vireon-cli: " + fast.string() + " has too many beats to tell normal from non-normal ones"));
}

// A process that holds a work folder of the data directory until it is killed or
// released; it writes a derived file into the folder first.
class FolderHolder {
public:
    FolderHolder() {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            {
                const WorkFolder work("vireon-process");
                std::ofstream(work.Path() / "record-1.ecg") << "ECG samples";
                const std::string line = work.Path().string() + "\n";
                if (::write(ready[1], line.data(), line.size()) < 0) ::_exit(2);
                char byte;
                while (::read(release[0], &byte, 1) > 0) {
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        std::string line;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(ready[0]);
        path_ = line;
    }
    ~FolderHolder() {
        if (pid_ > 0) Kill();
        if (releaseFd_ >= 0) ::close(releaseFd_);
    }
    FolderHolder(const FolderHolder&) = delete;
    FolderHolder& operator=(const FolderHolder&) = delete;

    const fs::path& Path() const { return path_; }
    // As kill -9: the folder stays behind.
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Lets the holder end normally; true when it exited with 0.
    bool Release() {
        ::close(releaseFd_);
        releaseFd_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    fs::path path_;
};

TEST_F(CliRunTest, WorkFoldersLeftByInterruptedRunsAreRemovedByTheNextRun) {
    ASSERT_EQ(::setenv("VIREON_HOME", Home().c_str(), 1), 0);
    FolderHolder dead;
    FolderHolder alive;
    ::unsetenv("VIREON_HOME");
    const fs::path root = Home() / "work";
    ASSERT_EQ(dead.Path().parent_path(), root);
    ASSERT_EQ(alive.Path().parent_path(), root);
    EXPECT_EQ(ModeOf(Home()), 0700u);
    EXPECT_EQ(ModeOf(root), 0700u);
    EXPECT_EQ(ModeOf(alive.Path()), 0700u);
    dead.Kill();
    ASSERT_TRUE(fs::exists(dead.Path() / "record-1.ecg")) << "kill -9 leaves the folder behind";

    // Folders without a lock file: one being made right now, and one left an hour ago
    // by a process that died before it could lock it.
    const fs::path young = root / "vireon-process-young1";
    const fs::path old = root / "vireon-process-old123";
    fs::create_directories(young);
    fs::create_directories(old);
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), anHourAgo, 0), 0);

    const fs::path raw = WriteSynth(Raw("ECG File 1"), RecordingWithRate(21, 64));
    const ProcessResult run = Cli({"process", raw.string(), "--user", "P-1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Stored().size(), 1u);

    EXPECT_FALSE(fs::exists(dead.Path())) << "the dead run's folder is removed";
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(alive.Path() / "record-1.ecg")) << "a living run's folder is left alone";

    fs::remove(young);
    ASSERT_TRUE(alive.Release());
    EXPECT_FALSE(fs::exists(alive.Path()));
    EXPECT_FALSE(fs::exists(root)) << "the empty work root goes with the last folder";
    EXPECT_TRUE(fs::is_empty(dir_.Path() / "tmp")) << "nothing is put in the temporary folder";
}

TEST_F(CliRunTest, TwoRunsAtOnceOnOneDatabaseStoreEveryRecording) {
    std::vector<std::string> first = {"process"};
    std::vector<std::string> second = {"process"};
    for (int i = 0; i < 8; ++i) {
        const fs::path f =
            WriteSynth(Raw("ECG File " + std::to_string(i + 1)), RecordingWithRate(31 + i, 61 + i));
        (i < 4 ? first : second).push_back(f.string());
    }
    for (auto* args : {&first, &second}) args->insert(args->end(), {"--user", "P-1", "--jobs", "2"});
    const std::unique_ptr<ChildProcess> a = Start(first);
    const std::unique_ptr<ChildProcess> b = Start(second);
    const ProcessResult ra = a->Finish(std::chrono::seconds(120));
    const ProcessResult rb = b->Finish(std::chrono::seconds(120));
    EXPECT_EQ(ra.exitCode, 0) << ra.err;
    EXPECT_EQ(rb.exitCode, 0) << rb.err;

    const std::vector<StoredRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 8u);
    std::vector<std::string> rates;
    for (const StoredRecord& r : stored) {
        rates.push_back(r.summary.hr);
        EXPECT_EQ(r.summary.length, 75000);
        EXPECT_GT(r.fields.intervalCount, 300);
        EXPECT_EQ(r.blobs.blobs[RecordBlobSet::Ecg].size(), 4u * 75000);
    }
    std::sort(rates.begin(), rates.end());
    EXPECT_EQ(rates, (std::vector<std::string>{"61", "62", "63", "64", "65", "66", "67", "68"}));
    EXPECT_FALSE(fs::exists(Home() / "work"));
}

}  // namespace
}  // namespace vireon::test
