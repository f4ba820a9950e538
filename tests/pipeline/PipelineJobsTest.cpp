// The job runner and the rejected folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/record/PipelineJobs.h"
#include "vireon/record/PipelineRejected.h"

namespace fs = std::filesystem;
using namespace vireon;

// For 0, 1, 2, 4 and 200 jobs, each of the 100 indices must run exactly once. At most max(jobs, 1)
// distinct threads may take part, so 0 jobs still runs on one.
TEST(PipelineJobs, EveryItemRunsOnceWhateverTheThreadCount) {
    for (int jobs : {0, 1, 2, 4, 200}) {
        // The counters are atomic because several threads may increment them. The thread-id set is
        // guarded by the mutex for the same reason.
        std::vector<std::atomic<int>> runs(100);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        RunJobs(runs.size(), jobs, [&](size_t i) {
            runs[i].fetch_add(1);
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << jobs << " " << i;
        EXPECT_LE(threads.size(), static_cast<size_t>(std::max(jobs, 1)));
    }
    // Zero items must never call the function.
    int calls = 0;
    RunJobs(0, 4, [&](size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// The same file name is moved three times. The first copy keeps its name, later ones get " (2)"
// and " (3)", and no copy is overwritten. Each copy holds its own round's text, and the source is
// gone after every move.
TEST(PipelineRejected, KeepsTheFileAndNeverOverwrites) {
    test::TempFolder dir("vireon-pipe");
    const fs::path folder = dir.Path() / "rejected";
    for (int round = 0; round < 3; ++round) {
        const fs::path raw = dir.Path() / "ECG File 1";
        std::ofstream(raw) << "round " << round;
        const fs::path kept = MoveToRejected(raw, folder);
        ASSERT_FALSE(kept.empty());
        EXPECT_FALSE(fs::exists(raw));
        std::ifstream in(kept);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "round " + std::to_string(round));
    }
    EXPECT_TRUE(fs::exists(folder / "ECG File 1"));
    EXPECT_TRUE(fs::exists(folder / "ECG File 1 (2)"));
    EXPECT_TRUE(fs::exists(folder / "ECG File 1 (3)"));
    // The rejected folder must have mode 0700.
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A source that does not exist gives an empty path.
    EXPECT_TRUE(MoveToRejected(dir.Path() / "missing", folder).empty());
}
