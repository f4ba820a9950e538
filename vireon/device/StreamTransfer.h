#pragma once
// StreamTransfer: reads an older recorder's whole stream from the line after it has
// been recognised, feeding the stream decoder. Fails after 5000 ms of silence.
#include <atomic>
#include <chrono>

#include "vireon/device/ByteStream.h"
#include "vireon/device/DeviceClock.h"
#include "vireon/device/StreamDecoder.h"

namespace vireon {

enum class TransferResult { Completed, Failed, Stopped };

inline constexpr std::chrono::milliseconds kStreamSilenceLimit{5000};

// Answers the recorder again, then reads until five separators in a row (Completed),
// silence longer than `silenceLimit` (Failed), or `stop` set (Stopped). Silence is
// measured on `clock`, which must be the clock of the stream's waits.
TransferResult StreamTransfer(ByteStream& stream, StreamEvents& events, const std::atomic<bool>& stop,
                              DeviceClock& clock = SystemClock(),
                              std::chrono::milliseconds silenceLimit = kStreamSilenceLimit);

}  // namespace vireon
