// Block arithmetic, beat selection and intervals of the pipeline.
#include <gtest/gtest.h>

#include <vector>

#include "vireon/record/PipelineBlocks.h"

using namespace vireon;

// Each case traces input words to a sample total of twice the word count. Whole blocks are taken
// from the end, and the remainder at the front is the offset. For example, 37581 words give 75162
// samples, one block of 75000 and an offset of 162.
TEST(PipelineBlocks, WholeBlocksAreTakenFromTheEnd) {
    struct Case {
        int64_t inputWords;
        int64_t offset;
        int64_t length;
        bool enough;
    };
    const Case cases[] = {
        {37500, 0, 75000, true},                        // a file of 37548 words: exactly one block
        {37499, 74998, 0, false},                       // one word less: too short
        {75001, 2, 150000, true},                       // two blocks and two samples
        {37581, 162, 75000, true},                      // the streaming download's 37629-word file
        {112500, 0, 225000, true},                      // three blocks
        {0, 0, 0, false},          {-48, 0, 0, false},  // shorter than the header
    };
    for (const Case& c : cases) {
        const BlockSelection b = SelectBlocks(c.inputWords);
        EXPECT_EQ(b.offset, c.offset) << c.inputWords;
        EXPECT_EQ(b.length, c.length) << c.inputWords;
        EXPECT_EQ(b.enough(), c.enough) << c.inputWords;
        if (c.inputWords > 0) {
            EXPECT_EQ(b.total, 2 * c.inputWords);
            EXPECT_EQ(b.offset + b.length, b.total);
        }
        EXPECT_EQ(b.length % kBlockSamples, 0);
    }
    // 2^31 input words make a total of 2^32 samples, and fits() is expected false for that. One
    // block is expected to fit.
    EXPECT_FALSE(SelectBlocks(int64_t{1} << 31).fits());
    EXPECT_TRUE(SelectBlocks(37500).fits());
}

// Beats are kept only strictly inside (offset, offset + length), and their positions are shifted
// down by the offset. With offset 2, position 3 becomes 1 and 150001 becomes 149999. The positions
// -1, 1, 2, 150002 and 150003 are dropped. Each kept beat keeps its own type.
TEST(PipelineBlocks, BeatsOnTheBlockEdgesOrUnsetAreDropped) {
    const BlockSelection b = SelectBlocks(75001);  // m = 2, o = 150000
    const std::vector<int32_t> positions = {-1, 1, 2, 3, 500, 150001, 150002, 150003};
    const std::vector<int32_t> types = {1, 1, 1, 0, 1, 1, 1, 1};
    const KeptBeats kept = SelectBeats(positions, types, b);
    EXPECT_EQ(kept.positions, (std::vector<int32_t>{1, 498, 149999}));
    EXPECT_EQ(kept.types, (std::vector<int32_t>{0, 1, 1}));

    // With m = 0 a beat at 0 is dropped as well (strict on both ends).
    const KeptBeats atZero = SelectBeats(std::vector<int32_t>{0, 1, 74999, 75000},
                                         std::vector<int32_t>{1, 1, 1, 1}, SelectBlocks(37500));
    EXPECT_EQ(atZero.positions, (std::vector<int32_t>{1, 74999}));
}

// Each interval is the difference of two successive kept positions and takes the type of the
// earlier beat: for example 10 to 210 gives 200 with type 1. firstBeat is the first kept position,
// or 0 when there is none.
TEST(PipelineBlocks, IntervalsCarryTheTypeOfTheirFirstBeat) {
    struct Case {
        std::vector<int32_t> positions;
        std::vector<int32_t> types;
        std::vector<int32_t> intervals;
        std::vector<int32_t> intervalTypes;
        int32_t firstBeat;
    };
    const Case cases[] = {
        {{}, {}, {}, {}, 0},
        {{120}, {1}, {}, {}, 120},
        {{120, 320}, {0, 1}, {200}, {0}, 120},
        {{10, 210, 380, 600}, {1, 0, 1, 1}, {200, 170, 220}, {1, 0, 1}, 10},
    };
    for (const Case& c : cases) {
        const IntervalSeries s = MakeIntervals(KeptBeats{c.positions, c.types});
        EXPECT_EQ(s.intervals, c.intervals);
        EXPECT_EQ(s.types, c.intervalTypes);
        EXPECT_EQ(s.firstBeat, c.firstBeat);
    }
}
