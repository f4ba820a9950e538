// Whole-recording processing of real ECG segments (MIT-BIH Arrhythmia
// Database), scored against the reference beats.
#include <ostream>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/BeatScoring.h"
#include "vexa/VexaI.h"
#include "vireon/record/RawRecordFile.h"

namespace {

// Per-segment minimum scores: the test fails if the measured sensitivity or positive predictivity
// falls below these.
struct Floor {
    const char* record;
    // A fraction, not a percentage. The printout multiplies by 100 but the checks compare the raw
    // ratio.
    double sensitivity;           // lowest accepted Se
    double positivePredictivity;  // lowest accepted +P
};

// Names the segment in test listings instead of dumping the bytes of the floor.
void PrintTo(const Floor& floor, std::ostream* os) {
    *os << "mitdb-" << floor.record << " Se>=" << floor.sensitivity << " +P>=" << floor.positivePredictivity;
}

class MitdbScoring : public ::testing::TestWithParam<Floor> {};

TEST_P(MitdbScoring, DetectsReferenceBeats) {
    const Floor floor = GetParam();
    // Both the signal and its reference beats (base + ".ref") are read from this same base path,
    // which is built from the VIREON_TEST_DATA directory.
    const std::string base = std::string(VIREON_TEST_DATA) + "/mitdb/mitdb-" + floor.record + "-000";
    vireon::RawRecord record;
    ASSERT_EQ(vireon::ReadRawRecordFile(base, record), vireon::FileStatus::Ok) << base;
    // Every listed segment must hold exactly 37500 input words. The scoring tolerance below is
    // derived from this count.
    ASSERT_EQ(record.inputWords, 37500);
    vexa_test::ReferenceBeats reference;
    ASSERT_TRUE(vexa_test::ReadReferenceBeats(base + ".ref", reference));

    const int n = static_cast<int>(record.inputWords);
    // Two output floats per input word. The cast to size_t happens before the multiplication, so
    // the doubled count is computed in size_t rather than int.
    std::vector<float> out(2 * static_cast<size_t>(n));
    auto vexa = std::make_unique<CVexaI>();
    // SignalProcess must report 1, with the same 0.075 gain the unit tests set on the probe. It
    // fills m_pBeatPos, m_pBeatType and m_nBeatCount, which are read below.
    ASSERT_EQ(vexa->SignalProcess(record.input.data(), out.data(), n, 0.075f), 1);
    std::vector<int> positions(vexa->m_pBeatPos, vexa->m_pBeatPos + vexa->m_nBeatCount);
    int normal = 0;
    // Counts beats typed 1. The count is only printed, never checked.
    for (int i = 0; i < vexa->m_nBeatCount; ++i) normal += vexa->m_pBeatType[i] == 1;

    // For the 37500 words asserted above, 2.0 * 37500 / 250.0 passes 300.0 as the third argument.
    const auto score = vexa_test::ScoreBeats(positions, reference, 2.0 * n / 250.0);
    std::printf(
        "mitdb-%s: beats %d (normal %d), reference %zu, delay %.0f, TP %d FN %d FP %d, "
        "Se %.2f %%, +P %.2f %%\n",
        floor.record, vexa->m_nBeatCount, normal, reference.times.size(), score.delaySamples,
        score.truePositives, score.falseNegatives, score.falsePositives, 100 * score.Sensitivity(),
        100 * score.PositivePredictivity());
    EXPECT_GE(score.Sensitivity(), floor.sensitivity);
    EXPECT_GE(score.PositivePredictivity(), floor.positivePredictivity);
    // The delay found by scoring must lie between 10 and 20 samples.
    EXPECT_NEAR(score.delaySamples, 15.0, 5.0);
}

// Floors a little under what the library reaches.
INSTANTIATE_TEST_SUITE_P(Segments, MitdbScoring,
                         ::testing::Values(Floor{"100", 0.995, 0.995}, Floor{"101", 0.99, 0.99},
                                           Floor{"103", 0.995, 0.995}, Floor{"105", 0.995, 0.995},
                                           Floor{"106", 0.99, 0.995}, Floor{"119", 0.995, 0.995},
                                           Floor{"200", 0.995, 0.995}, Floor{"203", 0.83, 0.99},
                                           Floor{"208", 0.93, 0.995}, Floor{"210", 0.935, 0.995},
                                           Floor{"221", 0.93, 0.995}, Floor{"228", 0.91, 0.99}),
                         [](const auto& info) { return std::string("mitdb") + info.param.record; });

}  // namespace
