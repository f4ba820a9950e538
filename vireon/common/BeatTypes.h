#pragma once
// The type of a beat and of an RR interval, as Vexa gives them and the files and the
// database keep them: 1 for a normal beat (or an interval between two normal beats),
// 0 for anything else. The HRV measures use only the normal ones.
#include <cstdint>

namespace vireon {

inline constexpr int32_t kBeatNonNormal = 0;
inline constexpr int32_t kBeatNormal = 1;

}  // namespace vireon
