#pragma once
// Cosines and sines of the direct transform's angles, theta(k, j) = (k*j) * 6.28314 / N
// in single precision. The angle depends on the product k*j only, so one table of
// the pairs j <= k serves every transform of length N in a run; results are the
// same as computing each angle where it is used.
#include <cstddef>
#include <vector>

namespace vireon {

// The angle of bin k and sample j for a transform of length n.
float TransformAngle(int k, int j, int n);

class SpectrumAngles {
public:
    // Builds the table for length n unless it is already built. Lengths whose
    // table would exceed kMaxTableEntries are served without a table.
    void Prepare(int n);
    bool HasTable() const { return n_ > 0; }
    int Length() const { return n_; }

    // Index of the pair (k, j), j <= k.
    static size_t Index(int k, int j) { return static_cast<size_t>(k) * (k + 1) / 2 + j; }
    float Cos(size_t index) const { return cos_[index]; }
    float Sin(size_t index) const { return sin_[index]; }

    size_t MemoryBytes() const { return (cos_.capacity() + sin_.capacity()) * sizeof(float); }

    static constexpr size_t kMaxTableEntries = 1u << 16;  // n up to 361: 512 KB at most

private:
    int n_ = 0;
    std::vector<float> cos_;
    std::vector<float> sin_;
};

}  // namespace vireon
