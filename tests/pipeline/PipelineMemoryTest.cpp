// When the signal-processing library cannot get its work memory, a recording is
// never stored as a blank record (an empty beat list and a zero signal): it is
// skipped and kept, a downloaded one moved to "rejected" like any other skipped
// file. The address-space limit this needs does not work under the sanitizers,
// so this program carries the label nosan.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/pipeline/PipelineBatchSupport.h"

namespace vireon::test {
namespace {

// Exit codes of a child that ran the pipeline.
enum Outcome : int {
    kStored = 10,            // the batch was stored
    kSkippedForMemory = 11,  // the file was skipped because the library ran out of memory
    kNotStored = 12,         // nothing stored for another reason (the database could not be used, ...)
};

// Current size of the address space, in bytes.
size_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/statm");
    size_t pages = 0;
    status >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

class MemoryTest : public BatchTest {
protected:
    // Runs FileProcess in a child with only `slack` bytes of address space to spare;
    // returns its exit code, or -signal when it was killed.
    int ProcessUnderLimit(const std::vector<fs::path>& list, size_t slack) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + slack;
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
            CollectingReporter reporter;
            const FileProcessResult result = FileProcess(list, owner_, database_, reporter, Options());
            if (result.stored) ::_exit(kStored);
            for (const SkippedFile& s : result.skipped)
                if (s.reason == "there was not enough memory to analyse it") ::_exit(kSkippedForMemory);
            ::_exit(kNotStored);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

TEST_F(MemoryTest, ALibraryOutOfMemoryNeverStoresABlankRecord) {
    const fs::path real = RealRecording("mitdb-105-000");
    ASSERT_FALSE(real.empty());
    const std::vector<unsigned char> bytes = FileBytes(real);
    const Reference ref = ComputeReference(real, DefaultAnalysisConfig());
    ASSERT_GT(ref.intervals.size(), 300u);

    int skippedForMemory = 0;
    int lastOutcome = 0;
    for (size_t slack : {size_t{512} << 10, size_t{1} << 20, size_t{2} << 20, size_t{3} << 20,
                         size_t{4} << 20, size_t{6} << 20, size_t{256} << 20}) {
        SCOPED_TRACE("slack " + std::to_string(slack >> 20) + " MB");
        fs::remove_all(rejected_);
        fs::remove(database_);
        BatchTest::SetUp();  // a fresh database with the same user
        const fs::path raw = CopyIn(real, "ECG File 1");

        lastOutcome = ProcessUnderLimit({raw}, slack);
        const std::vector<StoredRecord> stored = Stored();
        if (lastOutcome == kStored) {
            // Stored only as the sound record.
            ASSERT_EQ(stored.size(), 1u);
            ExpectStoredEqualsReference(stored[0], ref, DefaultAnalysisConfig());
            EXPECT_FALSE(fs::exists(raw));
            continue;
        }
        EXPECT_TRUE(stored.empty()) << "outcome " << lastOutcome;
        if (lastOutcome == kSkippedForMemory) {
            ++skippedForMemory;
            EXPECT_FALSE(fs::exists(raw));
            EXPECT_EQ(FileBytes(rejected_ / "ECG File 1"), bytes) << "kept whole in the rejected folder";
        } else {
            // Any other end leaves the raw file where it was, whole.
            EXPECT_EQ(FileBytes(raw), bytes) << "outcome " << lastOutcome;
        }
        EXPECT_EQ(FilesIn(work_), 0u);
    }
    EXPECT_GT(skippedForMemory, 0) << "no limit made the library run out of memory";
    EXPECT_EQ(lastOutcome, kStored) << "with room to work the recording is stored";
}

}  // namespace
}  // namespace vireon::test
