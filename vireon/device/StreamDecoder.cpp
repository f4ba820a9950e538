/*
 * Walks byte by byte through three phases: marker, header and stream. Feed drives the phase
 * changes and hands stream bytes to StreamByte. StreamByte pairs data bytes into values, groups
 * them into records at separators and reports records and progress through the events object. Once
 * Complete is reached, further input is left unused.
 */
#include "vireon/device/StreamDecoder.h"

namespace vireon {

int StreamDecoder::HeaderRecordCount(const uint8_t header[4]) {
    // Only the low 6 bits of b2 and b3 are used, as base-64 digits. For example, b2 = 0x41 and b3
    // = 0x05 give 1*64 + 5 = 69.
    return (header[2] & 0x3F) * 64 + (header[3] & 0x3F);
}

size_t StreamDecoder::Feed(std::span<const uint8_t> bytes) {
    size_t used = 0;
    while (used < bytes.size() && phase_ != Phase::Complete) {
        const uint8_t byte = bytes[used++];
        switch (phase_) {
            case Phase::WaitMarker:
                if (byte == 0xFF) phase_ = Phase::Header;
                break;
            case Phase::Header:
                header_[headerBytes_++] = byte;
                if (headerBytes_ == 4) {
                    recordCount_ = HeaderRecordCount(header_);
                    // With 10 records, the step is 10 * 37629 / 100 = 3762 values per per cent.
                    percentStep_ = recordCount_ * kAssumedRecordValues / 100;
                    phase_ = Phase::Stream;
                    events_.OnHeader(recordCount_);
                }
                break;
            case Phase::Stream:
                StreamByte(byte);
                break;
            case Phase::Complete:
                break;
        }
    }
    return used;
}

void StreamDecoder::StreamByte(uint8_t byte) {
    ++position_;
    // The first separator of a run reports the record, the second ends it, and the fifth completes
    // the transfer. A record that filled the 80000-value cap is not reported.
    if (byte == 0xFF) {
        ++separators_;
        if (separators_ == 1 && inRecord_ && values_.size() < kMaxRecordValues)
            events_.OnRecord(recordNumber_, values_);
        if (separators_ == 2) inRecord_ = false;
        if (separators_ == kSeparatorsToEnd) phase_ = Phase::Complete;
        return;
    }
    if (!inRecord_) {
        ++recordNumber_;
        values_.clear();
    }
    separators_ = 0;
    inRecord_ = true;
    // The position counts separators too, so a separator shifts which data bytes count as high
    // halves.
    if (position_ % 2 == 1) {
        high_ = byte;
        return;
    }
    if (values_.size() < kMaxRecordValues)
        values_.push_back(static_cast<float>((high_ & 0x3F) * 64 + (byte & 0x3F)));
    ++valueCount_;
    // With a step of 3762, the value at 7524 reports 2 per cent. The records-finished count
    // excludes the current record.
    if (percentStep_ > 0 && valueCount_ % static_cast<uint64_t>(percentStep_) == 0)
        events_.OnProgress(static_cast<int>(valueCount_ / static_cast<uint64_t>(percentStep_)),
                           recordNumber_ - 1);
}

}  // namespace vireon
