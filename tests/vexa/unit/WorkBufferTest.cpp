/*
 * Tests vexa::Workspace and WorkBuffer. Buffers taken from a reserved workspace come zero-filled
 * and are handed out in stack order. A request too big for the workspace is served from the heap,
 * and so is a buffer made with a null workspace.
 */
#include <gtest/gtest.h>

#include "vexa/WorkBuffer.h"

namespace {

TEST(Workspace, ArraysComeZeroFilledAndReturnInStackOrder) {
    vexa::Workspace ws;
    ASSERT_TRUE(ws.Reserve(4096));
    float* firstAddress = nullptr;
    {
        vexa::WorkBuffer<float> a(&ws, 100);
        ASSERT_TRUE(a);
        firstAddress = a.get();
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(a[i], 0.0f);
            a[i] = 5.0f;
        }
        vexa::WorkBuffer<float> b(&ws, 100);
        // The second buffer starts past the first one's 100 floats.
        EXPECT_GE(b.get(), a.get() + 100);
        vexa::WorkBuffer<float> big(&ws, 100000);  // does not fit: from the heap
        ASSERT_TRUE(big);
        EXPECT_EQ(big[99999], 0.0f);
    }
    // All three earlier buffers have gone out of scope, so this one starts again at the first
    // address and comes zeroed, despite the 5s written there before.
    vexa::WorkBuffer<float> again(&ws, 100);
    EXPECT_EQ(again.get(), firstAddress);  // released space is reused
    for (int i = 0; i < 100; ++i) EXPECT_EQ(again[i], 0.0f);
}

TEST(Workspace, WithoutWorkspaceArraysComeFromTheHeap) {
    vexa::WorkBuffer<int> a(nullptr, 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(a[9], 0);
}

}  // namespace
