#include "vireon/device/ByteStream.h"

namespace vireon {

void ByteStream::Flush() {
    // Only what is queued now: a line that keeps sending must not keep us here.
    uint8_t scratch[512];
    for (size_t left = BytesAvailable(); left > 0;) {
        const size_t n = Read(scratch, left < sizeof scratch ? left : sizeof scratch);
        if (n == 0) break;
        left -= n;
    }
}

}  // namespace vireon
