#pragma once
// The older recorders' streaming transfer as a pure state machine over bytes:
// wait for 0xFF, four header bytes (record count in b2, b3), then the stream, in
// which 0xFF separates records and every other byte is half of a 12-bit value.
// Halves pair by position: counting stream bytes from 1 (separators included), a
// data byte at an odd position is a high half, the next one the low half.
#include <cstdint>
#include <span>
#include <vector>

namespace vireon {

inline constexpr size_t kMaxRecordValues = 80000;
inline constexpr int kAssumedRecordValues = 37629;
inline constexpr int kSeparatorsToEnd = 5;

class StreamEvents {
public:
    virtual ~StreamEvents() = default;
    virtual void OnHeader(int /*recordCount*/) {}
    // A finished record (numbered from 1). The same number may come again, longer,
    // when a single separator was followed by more data of that record.
    virtual void OnRecord(int /*number*/, std::span<const float> /*values*/) {}
    virtual void OnProgress(int /*percent*/, int /*recordsFinished*/) {}
};

class StreamDecoder {
public:
    enum class Phase { WaitMarker, Header, Stream, Complete };

    explicit StreamDecoder(StreamEvents& events) : events_(events) {}

    // Feeds bytes; returns how many were used. Stops at completion (five separators
    // in a row) and leaves the rest unused.
    size_t Feed(std::span<const uint8_t> bytes);

    Phase State() const { return phase_; }
    bool Complete() const { return phase_ == Phase::Complete; }
    int RecordCount() const { return recordCount_; }
    // Values per one per cent of progress: record count * 37629 / 100.
    int PercentStep() const { return percentStep_; }

    // Record count of the header bytes b0..b3.
    static int HeaderRecordCount(const uint8_t header[4]);

private:
    void StreamByte(uint8_t byte);

    StreamEvents& events_;
    Phase phase_ = Phase::WaitMarker;
    uint8_t header_[4] = {};
    int headerBytes_ = 0;
    int recordCount_ = 0;
    int percentStep_ = 0;
    uint64_t position_ = 0;
    int separators_ = 0;
    uint64_t valueCount_ = 0;
    int recordNumber_ = 0;
    bool inRecord_ = false;
    uint8_t high_ = 0;
    std::vector<float> values_;
};

}  // namespace vireon
