#include "vireon/device/ByteStream.h"

namespace vireon {

void ByteStream::Flush() {
    uint8_t scratch[512];
    while (BytesAvailable() > 0) {
        if (Read(scratch, sizeof scratch) == 0) break;
    }
}

}  // namespace vireon
