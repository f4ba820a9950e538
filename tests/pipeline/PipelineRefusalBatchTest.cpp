// FileProcess as the window calls it after a download: files that are not sound
// raw recordings are skipped and moved to the private "rejected" folder, the
// others stored; the derived files of a batch live in a work folder of the data
// directory that is gone afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "tests/pipeline/PipelineBatchSupport.h"

namespace vireon::test {
namespace {

// Returns the permission bits, including the setuid, setgid and sticky bits, or 0 when stat fails.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A file with a NaN sample and a text file are skipped and moved to the private rejected folder,
// byte for byte. The sound file is stored and deleted.
TEST_F(BatchTest, DownloadedFilesThatAreNotRecordingsGoToTheRejectedFolder) {
    const fs::path good = Synth("ECG File 1", Recording(1));
    const fs::path nan = Synth("ECG File 2", Recording(2));
    {
        std::vector<unsigned char> bytes = FileBytes(nan);
        const float v = std::numeric_limits<float>::quiet_NaN();
        // This writes NaN into the four bytes of word 12 + 100. The reason below reports that word
        // as value 113, so values are counted from 1.
        std::memcpy(bytes.data() + 4 * (12 + 100), &v, 4);
        std::ofstream(nan, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path text = Raw("ECG File 3");
    std::ofstream(text) << "Not a recording: a few lines of text that happen to be named like one.\n";
    const std::vector<unsigned char> nanBytes = FileBytes(nan);
    const std::vector<unsigned char> textBytes = FileBytes(text);

    const FileProcessResult result = Process({good, nan, text});
    ASSERT_TRUE(result.stored);
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].summary.filename, "20240517_0730_01");
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(result.skipped[0].reason,
              "it is not a raw recording (value 113 of the file is nan, not a whole number from 0 to 4095)");
    // An rfind at position 0 that returns 0 is a starts-with test. The rest of the reason depends
    // on the text's own bytes.
    EXPECT_EQ(result.skipped[1].reason.rfind("it is not a raw recording (value 1 of the file is ", 0), 0u);
    EXPECT_EQ(FileBytes(rejected_ / "ECG File 2"), nanBytes);
    EXPECT_EQ(FileBytes(rejected_ / "ECG File 3"), textBytes);
    EXPECT_EQ(ModeOf(rejected_), 0700u);
    EXPECT_FALSE(fs::exists(good));
}

// An existing folder with mode 0755 is made private when a 10-sample file is rejected into it.
TEST_F(BatchTest, AnExistingRejectedFolderIsMadePrivate) {
    fs::create_directories(rejected_);
    fs::permissions(rejected_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    synth::SynthOptions tiny = Recording(3);
    tiny.samples = 10;
    ASSERT_FALSE(Process({Synth("ECG File 1", tiny)}).stored);
    EXPECT_TRUE(fs::exists(rejected_ / "ECG File 1"));
    EXPECT_EQ(ModeOf(rejected_), 0700u);
}

// With an empty workDirectory, the batch's work folder is made in the VIREON_HOME directory. That
// directory is made 0700 and left empty afterwards.
TEST_F(BatchTest, WithoutAWorkFolderTheBatchUsesItsOwnInTheDataDirectory) {
    const fs::path home = dir_.Path() / "home";
    ASSERT_EQ(::setenv("VIREON_HOME", home.c_str(), 1), 0);
    FileProcessOptions options = Options();
    options.workDirectory.clear();
    const FileProcessResult result =
        Process({Synth("ECG File 1", Recording(4)), Synth("ECG File 2", Recording(5))}, options);
    ::unsetenv("VIREON_HOME");
    ASSERT_TRUE(result.stored);
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_EQ(ModeOf(home), 0700u);
    EXPECT_TRUE(fs::is_empty(home)) << "the batch's work folder and the empty work root are removed";
}

}  // namespace
}  // namespace vireon::test
