#pragma once
// Recognition of a recorder that starts to talk: an older recorder sends zero
// bytes, a newer one the signature FF 'w' 'w' FE.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>

#include "vireon/device/ByteStream.h"
#include "vireon/device/DeviceClock.h"

namespace vireon {

enum class RecorderKind { None, Older, Newer };

inline constexpr size_t kRecognitionBlock = 20;
inline constexpr std::array<uint8_t, 5> kOlderAnswer = {'f', 'f', 0x00, 0x00, 0x00};
inline constexpr std::array<uint8_t, 4> kNewerSignature = {0xFF, 'w', 'w', 0xFE};
inline constexpr std::array<uint8_t, 7> kNewerAnswer = {0xFF, 'q', 'q', 0xFE, 0x00, 0x00, 0x00};

struct Recognition {
    bool zeros = false;    // 10 or more zero bytes
    int signatureAt = -1;  // first offset 0..15 of the signature, or -1
    RecorderKind Kind() const {
        return signatureAt >= 0 ? RecorderKind::Newer : zeros ? RecorderKind::Older : RecorderKind::None;
    }
};

// Judges a 20-byte block (a shorter span is judged as far as it goes).
Recognition RecogniseBlock(std::span<const uint8_t> block);

// A newer recorder stops announcing itself once answered; a line that is still
// busy after this long is not a recorder waiting for its download.
inline constexpr std::chrono::milliseconds kAnswerDrainLimit{3000};

// How the draining after a newer recorder's answer ended.
enum class AnswerDrain { Quiet, TimeLimit, Stopped };

// The newer recorder is answered again this long after each draining of the line.
inline constexpr std::chrono::milliseconds kAnswerRepeatWait{100};

struct RecognitionLimits {
    const std::atomic<bool>* stop = nullptr;  // set: give up at once
    std::chrono::milliseconds drainLimit = kAnswerDrainLimit;
    DeviceClock* clock = nullptr;  // nullptr: real time
};

// Judges the block and sends the matching answers on `stream`. For a newer recorder
// it then drains the line, answering again, until it stays quiet for 100 ms, a stop
// is requested or the drain limit passed; `drain` (optional) tells which.
RecorderKind Recognise(std::span<const uint8_t> block, ByteStream& stream,
                       const RecognitionLimits& limits = {}, AnswerDrain* drain = nullptr);

}  // namespace vireon
