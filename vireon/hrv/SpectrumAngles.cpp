#include "vireon/hrv/SpectrumAngles.h"

#include <math.h>

namespace vireon {

float TransformAngle(int k, int j, int n) {
    // k*j is formed as an integer (64 bits, so no length can overflow it), then
    // the angle in single precision with the constant 6.28314.
    const long long kj = static_cast<long long>(k) * j;
    return static_cast<float>(kj) * 6.28314f / static_cast<float>(n);
}

SpectrumAngles& SpectrumAngles::ForThisThread() {
    thread_local SpectrumAngles angles;
    return angles;
}

void SpectrumAngles::Prepare(int n) {
    if (n == n_ && n_ > 0) return;
    n_ = 0;
    entries_ = 0;
    table_.reset();
    if (n <= 0) return;
    const size_t entries = Index(n - 1, n - 1) + 1;
    if (entries > kMaxTableEntries) return;
    table_ = std::make_unique_for_overwrite<float[]>(2 * entries);
    float* out = table_.get();
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j <= k; ++j, out += 2) {
            // One call for both: the C library gives the same values as cosf and
            // sinf (the transform tests compare bit for bit).
            ::sincosf(TransformAngle(k, j, n), &out[1], &out[0]);
        }
    }
    entries_ = entries;
    n_ = n;
}

}  // namespace vireon
