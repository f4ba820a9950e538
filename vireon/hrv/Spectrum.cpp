// Spectral analysis of the resampled RR series: direct-transform and Burg
// autoregressive power spectra, and their band powers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "vireon/hrv/HrvEngine.h"
#include "vireon/hrv/SpectrumAngles.h"

namespace vireon {

namespace {
// Sums of one spectrum's values over its whole range (up to 0.4 Hz) and over the
// three bands.
struct BandSums {
    float total = 0.0f;
    float vlf = 0.0f;
    float lf = 0.0f;
    float hf = 0.0f;
};

void RemoveMean(std::span<float> y) {
    float sum = 0.0f;
    for (float v : y) sum += v;
    const float mean = sum / static_cast<float>(y.size());
    for (float& v : y) v -= mean;
}

// The error power of the autoregressive model a: the autocorrelations of y (not
// divided by N) weighted by the filter's coefficients.
float ErrorPower(std::span<const float> y, std::span<const float> a) {
    const int n = static_cast<int>(y.size());
    float sigma = 0.0f;
    for (size_t k = 0; k < a.size(); ++k) {
        float r = 0.0f;
        for (int i = 0; i + static_cast<int>(k) < n; ++i) r += y[i] * y[i + k];
        sigma += a[k] * r;
    }
    return sigma;
}

// Band sums over bins 0..N/2-1 of a spectrum of N values, bin k at k * df Hz;
// membership is decided on single-precision frequencies.
BandSums SumBands(std::span<const float> spectrum, float df, const AnalysisConfig& c) {
    BandSums b;
    const int half = static_cast<int>(spectrum.size()) / 2;
    for (int k = 0; k < half; ++k) {
        const float f = static_cast<float>(k) * df;
        const float v = spectrum[k];
        if (f <= 0.4f) b.total += v;
        if (c.VLF1 <= f && f < c.VLF2) b.vlf += v;
        if (c.LF1 <= f && f < c.LF2) b.lf += v;
        if (c.HF1 <= f && f < c.HF2) b.hf += v;
    }
    return b;
}

// Powers, normalised units and the ratio into the seven values of a block.
void StoreBandPowers(const BandSums& b, float df, float* v) {
    using namespace hrv_index;
    const float total = b.total * df;
    const float vlf = b.vlf * df;
    const float lf = b.lf * df;
    const float hf = b.hf * df;
    v[BandTotal] = total;
    v[BandVLF] = vlf;
    v[BandLF] = lf;
    v[BandHF] = hf;
    const float rest = total - vlf;
    if (rest > 0.0f && hf > 0.0f) {
        v[BandLFnu] = lf * 100.0f / rest;
        v[BandHFnu] = hf * 100.0f / rest;
        v[BandLFHF] = lf / hf;
    } else {
        v[BandLFnu] = 0.0f;
        v[BandHFnu] = 0.0f;
        v[BandLFHF] = 0.0f;
    }
}
}  // namespace

void CHrvEngine::Frequency(std::span<const float> t, std::span<const float> rr, std::span<const float> types,
                           bool detrended) {
    std::vector<float> y;
    const int n = ResampleRR(t, rr, types, y);
    // 50 points or fewer give no spectra, and N is reported as 0.
    if (n > 50) {
        result_.N = n;
        SpectrumAnalysis(y, detrended);
    } else {
        result_.N = 0;
    }
}

void CHrvEngine::SpectrumAnalysis(std::span<float> y, bool detrended) {
    const int n = static_cast<int>(y.size());
    if (n <= 0) return;
    const float fn = static_cast<float>(n);
    RemoveMean(y);

    // Burg prediction-error filter; the order is bounded by the work tables (101
    // values) and by the series.
    const int p = std::clamp(config_.AROrder, 0, std::min(100, n - 1));
    std::vector<float> a(static_cast<size_t>(p) + 1);
    BurgAR(y, a);
    const float sigma = ErrorPower(y, a);

    // The two spectra.
    std::vector<float>& P = spectra_[detrended ? kFftDetrended : kFftRaw];
    std::vector<float>& Q = spectra_[detrended ? kArDetrended : kArRaw];
    P.assign(static_cast<size_t>(n), 0.0f);
    Q.assign(static_cast<size_t>(n), 0.0f);
    PowerSpectrum(y, P);
    for (float& v : P) v /= fn;
    PowerSpectrum(a, Q);
    for (float& v : Q) v = v > 0.0f ? sigma / v / fn : 0.0f;  // a zero of A has no finite power

    const float df = 1.0f / fn;
    StoreBandPowers(SumBands(P, df, config_), df,
                    result_.value + (detrended ? hrv_index::FftDetrended : hrv_index::FftRaw));
    StoreBandPowers(SumBands(Q, df, config_), df,
                    result_.value + (detrended ? hrv_index::ArDetrended : hrv_index::ArRaw));
}

void CHrvEngine::PowerSpectrum(std::span<const float> x, std::span<float> P) {
    const int n = static_cast<int>(P.size());
    if (n <= 0) return;
    // Samples past the last non-zero one add nothing to the sums (x is zero
    // padded to N), so the transform stops there.
    int count = static_cast<int>(std::min(x.size(), P.size()));
    while (count > 0 && x[count - 1] == 0.0f) --count;

    SpectrumAngles& angles = SpectrumAngles::ForThisThread();
    angles.Prepare(n);
    if (angles.HasTable() && angles.Length() == n) {
        // The table holds the pairs j <= k row by row. Row k gives bin k its terms
        // j = 0..k, and gives every bin j < k its term k; bins therefore still
        // receive their terms in the order j = 0, 1, ..., as in the plain sums.
        std::vector<float> re(static_cast<size_t>(n), 0.0f), im(static_cast<size_t>(n), 0.0f);
        for (int k = 0; k < n; ++k) {
            const float* cs = angles.Pair(SpectrumAngles::Index(k, 0));  // cos, sin, cos, sin, ...
            float rk = 0.0f, ik = 0.0f;
            const int own = std::min(count, k + 1);
            for (int j = 0; j < own; ++j) {
                rk += x[j] * cs[2 * j];
                ik += x[j] * cs[2 * j + 1];
            }
            re[k] = rk;
            im[k] = ik;
            if (k < count) {
                const float xk = x[k];
                for (int j = 0; j < k; ++j) {
                    re[j] += xk * cs[2 * j];
                    im[j] += xk * cs[2 * j + 1];
                }
            }
        }
        for (int k = 0; k < n; ++k) P[k] = re[k] * re[k] + im[k] * im[k];
        return;
    }
    for (int k = 0; k < n; ++k) {
        float re = 0.0f, im = 0.0f;
        for (int j = 0; j < count; ++j) {
            const float theta = TransformAngle(k, j, n);
            re += x[j] * std::cos(theta);
            im += x[j] * std::sin(theta);
        }
        P[k] = re * re + im * im;
    }
}

void CHrvEngine::BurgAR(std::span<const float> y, std::span<float> a) {
    if (a.empty()) return;
    const int n = static_cast<int>(y.size());
    const int p = static_cast<int>(a.size()) - 1;
    std::fill(a.begin(), a.end(), 0.0f);
    a[0] = 1.0f;
    if (n == 0) return;

    // Forward and backward errors start as the series, less its mean.
    float sum = 0.0f;
    for (float v : y) sum += v;
    const float mean = sum / static_cast<float>(n);
    std::vector<float> f(y.begin(), y.end()), b(y.begin(), y.end());
    for (int i = 0; i < n; ++i) {
        f[i] -= mean;
        b[i] -= mean;
    }
    std::vector<float> previous(a.size());
    // One reflection coefficient per order over the N - m overlapping pairs
    // f[i], b[i-1].
    for (int m = 1; m <= p && m < n; ++m) {
        float num = 0.0f, den = 0.0f;
        for (int i = m; i < n; ++i) {
            num += f[i] * b[i - 1];
            den += f[i] * f[i] + b[i - 1] * b[i - 1];
        }
        // A series without power leaves the filter as it is.
        const float km = den != 0.0f ? -2.0f * num / den : 0.0f;
        std::copy(a.begin(), a.end(), previous.begin());
        for (int j = 1; j < m; ++j) a[j] = previous[j] + km * previous[m - j];
        a[m] = km;
        // Errors of this order from those of the previous order; descending i keeps
        // b[i-1] at its previous-order value until it is used.
        for (int i = n - 1; i >= m; --i) {
            const float fi = f[i];
            f[i] = fi + km * b[i - 1];
            b[i] = b[i - 1] + km * fi;
        }
    }
}

float CHrvEngine::SpectrumMaximum() const {
    const int half = result_.N / 2;
    if (half < 2) return 0.0f;
    float maximum = 0.0f;
    for (const auto& s : spectra_) {
        const int upto = std::min(half, static_cast<int>(s.size()));
        for (int k = 1; k < upto; ++k)
            if (s[k] > maximum) maximum = s[k];
    }
    return maximum;
}

}  // namespace vireon
