#include "vireon/hrv/SpectrumAngles.h"

#include <cmath>

namespace vireon {

float TransformAngle(int k, int j, int n) {
    // k*j is formed as an integer, then the angle in single precision with the
    // constant 6.28314.
    const int kj = k * j;
    return static_cast<float>(kj) * 6.28314f / static_cast<float>(n);
}

void SpectrumAngles::Prepare(int n) {
    if (n == n_ && n_ > 0) return;
    n_ = 0;
    cos_.clear();
    sin_.clear();
    if (n <= 0) return;
    const size_t entries = Index(n - 1, n - 1) + 1;
    if (entries > kMaxTableEntries) {
        cos_.shrink_to_fit();
        sin_.shrink_to_fit();
        return;
    }
    cos_.resize(entries);
    sin_.resize(entries);
    size_t i = 0;
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j <= k; ++j, ++i) {
            const float theta = TransformAngle(k, j, n);
            cos_[i] = std::cos(theta);
            sin_[i] = std::sin(theta);
        }
    }
    n_ = n;
}

}  // namespace vireon
