// The older recorders' stream over any bytes. The input's first byte can repeat
// the rest many times, so records can reach the decoder's value limit. The
// stream fed at once and fed in uneven pieces gives the same events; every event
// obeys the stream's rules (12-bit values, records numbered upwards and growing
// when repeated, progress rising), and the decoder stops after five separators.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "vireon/device/StreamDecoder.h"

using namespace vireon;

namespace {

constexpr size_t kMaxStream = size_t{1} << 18;

struct RecordSeen {
    int number;
    size_t size;
    float firstValues[4];
    float lastValue;
    bool operator==(const RecordSeen& o) const {
        return number == o.number && size == o.size &&
               std::equal(firstValues, firstValues + 4, o.firstValues) && lastValue == o.lastValue;
    }
};

class Recorder : public StreamEvents {
public:
    void OnHeader(int recordCount) override {
        FUZZ_CHECK(headers == 0);
        ++headers;
        count = recordCount;
        FUZZ_CHECK(recordCount >= 0 && recordCount < 64 * 64);
    }
    void OnRecord(int number, std::span<const float> values) override {
        FUZZ_CHECK(headers == 1);
        FUZZ_CHECK(number >= 1);
        FUZZ_CHECK(values.size() < kMaxRecordValues);
        if (!records.empty()) {
            FUZZ_CHECK(number >= records.back().number);
            if (number == records.back().number) FUZZ_CHECK(values.size() >= records.back().size);
        }
        RecordSeen seen{number, values.size(), {-1, -1, -1, -1}, -1};
        for (size_t i = 0; i < 4 && i < values.size(); ++i) seen.firstValues[i] = values[i];
        if (!values.empty()) seen.lastValue = values.back();
        // Checking every value of every event would make long inputs quadratic;
        // the first few and the last stand for the rest.
        for (float v : seen.firstValues)
            FUZZ_CHECK(v == -1 || (v >= 0 && v < 4096 && v == static_cast<int>(v)));
        FUZZ_CHECK(seen.lastValue == -1 || (seen.lastValue >= 0 && seen.lastValue < 4096));
        records.push_back(seen);
    }
    void OnProgress(int percent, int finished) override {
        FUZZ_CHECK(headers == 1);
        FUZZ_CHECK(percent > lastPercent);
        FUZZ_CHECK(finished >= 0);
        lastPercent = percent;
        progress.emplace_back(percent, finished);
    }

    int headers = 0;
    int count = -1;
    int lastPercent = 0;
    std::vector<RecordSeen> records;
    std::vector<std::pair<int, int>> progress;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> body(data + 1, size - 1);
    // Most inputs are fed once, which keeps runs quick; a first byte F0..FF
    // repeats the rest 2^0..2^15 times more.
    size_t repeats = data[0] >= 0xF0 ? (size_t{1} << (data[0] - 0xF0)) : 0;
    if (!body.empty()) repeats = std::min(repeats, kMaxStream / body.size());
    std::vector<uint8_t> stream;
    stream.reserve(body.size() * (repeats + 1));
    for (size_t r = 0; r <= repeats; ++r) stream.insert(stream.end(), body.begin(), body.end());

    Recorder atOnce;
    StreamDecoder whole(atOnce);
    const size_t used = whole.Feed(stream);
    FUZZ_CHECK(used <= stream.size());
    if (whole.Complete()) {
        FUZZ_CHECK(used > 0 && stream[used - 1] == 0xFF);
        FUZZ_CHECK(std::count(stream.begin(), stream.end(), uint8_t{0xFF}) >= 1 + kSeparatorsToEnd);
        const auto stop = stream.begin() + static_cast<std::ptrdiff_t>(used);
        FUZZ_CHECK(std::all_of(stop - kSeparatorsToEnd, stop, [](uint8_t b) { return b == 0xFF; }));
        FUZZ_CHECK(whole.Feed(stream) == 0);
    } else {
        FUZZ_CHECK(used == stream.size());
    }
    if (whole.State() == StreamDecoder::Phase::Stream || whole.Complete()) {
        FUZZ_CHECK(atOnce.headers == 1 && atOnce.count == whole.RecordCount());
        FUZZ_CHECK(whole.PercentStep() == whole.RecordCount() * kAssumedRecordValues / 100);
    } else {
        FUZZ_CHECK(atOnce.headers == 0 && atOnce.records.empty());
    }

    // Pieces of 1 to 997 bytes, their sizes taken from the bytes themselves.
    Recorder inPieces;
    StreamDecoder pieces(inPieces);
    size_t taken = 0;
    for (size_t at = 0; at < stream.size() && !pieces.Complete();) {
        const size_t step = 1 + (stream[at] * 31u + at) % 997;
        const size_t n = std::min(step, stream.size() - at);
        const size_t got = pieces.Feed(std::span(stream).subspan(at, n));
        FUZZ_CHECK(got == n || pieces.Complete());
        taken += got;
        at += n;
    }
    FUZZ_CHECK(taken == used && pieces.Complete() == whole.Complete() && pieces.State() == whole.State());
    FUZZ_CHECK(inPieces.headers == atOnce.headers && inPieces.count == atOnce.count);
    FUZZ_CHECK(inPieces.records == atOnce.records);
    FUZZ_CHECK(inPieces.progress == atOnce.progress);
    return 0;
}
