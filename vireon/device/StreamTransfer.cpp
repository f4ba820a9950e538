#include "vireon/device/StreamTransfer.h"

#include <algorithm>

#include "vireon/device/Recognition.h"

namespace vireon {

TransferResult StreamTransfer(ByteStream& stream, StreamEvents& events, const std::atomic<bool>& stop,
                              DeviceClock& clock, std::chrono::milliseconds silenceLimit) {
    using std::chrono::milliseconds;
    stream.Write(kOlderAnswer.data(), kOlderAnswer.size());
    StreamDecoder decoder(events);
    auto lastByte = clock.Now();
    uint8_t chunk[4096];
    while (!stop.load()) {
        const size_t n = stream.Read(chunk, sizeof chunk);
        if (n > 0) {
            decoder.Feed({chunk, n});
            lastByte = clock.Now();
            if (decoder.Complete()) return TransferResult::Completed;
            continue;
        }
        const auto idle = std::chrono::duration_cast<milliseconds>(clock.Now() - lastByte);
        if (idle > silenceLimit) return TransferResult::Failed;
        stream.WaitReadable(std::min(milliseconds(100), silenceLimit - idle + milliseconds(1)));
    }
    return TransferResult::Stopped;
}

}  // namespace vireon
