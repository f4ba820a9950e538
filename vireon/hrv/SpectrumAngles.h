#pragma once
// Cosines and sines of the direct transform's angles, theta(k, j) = (k*j) * 6.28314 / N
// in single precision. The angle depends on the product k*j only, so one table of
// the pairs j <= k serves every transform of length N in a run; results are the
// same as computing each angle where it is used. Each thread keeps one table
// (ForThisThread), so the engines of a batch or of successive edits on that
// thread build it once rather than once per analysis.
#include <cstddef>
#include <memory>

namespace vireon {

// The angle of bin k and sample j for a transform of length n.
float TransformAngle(int k, int j, int n);

class SpectrumAngles {
public:
    // The table of the calling thread, kept until the thread ends.
    static SpectrumAngles& ForThisThread();

    // Builds the table for length n unless it is already built. Lengths whose
    // table would exceed kMaxTableEntries are served without a table.
    void Prepare(int n);
    bool HasTable() const { return n_ > 0; }
    int Length() const { return n_; }

    // Index of the pair (k, j), j <= k.
    static size_t Index(int k, int j) {
        return static_cast<size_t>(k) * (static_cast<size_t>(k) + 1) / 2 + j;
    }
    // Cosine and sine of pair `index` are stored side by side.
    const float* Pair(size_t index) const { return &table_[2 * index]; }

    size_t MemoryBytes() const { return 2 * entries_ * sizeof(float); }

    static constexpr size_t kMaxTableEntries = 1u << 16;  // n up to 361: 512 KB at most

private:
    int n_ = 0;
    size_t entries_ = 0;
    std::unique_ptr<float[]> table_;  // every value is written by Prepare
};

}  // namespace vireon
