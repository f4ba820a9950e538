#pragma once
// Fixtures of the batch tests: a database with one user, raw files made by the
// synthetic generator or copied from the real recordings, and a reference run of
// the library and the engine done by hand.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/ecg-synth/EcgSynth.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/HrvResult.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {

namespace fs = std::filesystem;

// A real recording of the test data folder, or empty when it is not there.
fs::path RealRecording(const std::string& name);

// The synthetic recording of the given seed, recorded on 17 May 2024 at 07:30.
synth::SynthOptions Recording(uint64_t seed);

// The library and the engine run by hand on one raw file, the way the pipeline
// is meant to use them.
struct Reference {
    int64_t offset = 0;
    int64_t length = 0;
    std::vector<float> ecg;  // kept output times 0.02
    std::vector<int32_t> intervals;
    std::vector<int32_t> types;
    int32_t firstBeat = 0;
    HrvResult hrv;
    std::vector<int32_t> trend;
    std::vector<float> psd;  // first N/2 of each spectrum, back to back
};
Reference ComputeReference(const fs::path& raw, const AnalysisConfig& config);

// What the database holds for one record.
struct StoredRecord {
    RecordSummary summary;
    RecordEntry fields;  // hrv, config, gain, intervalCount, firstBeat
    RecordBlobSet blobs;
};

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override;

    fs::path Raw(const std::string& name) const { return dir_.Path() / "download" / name; }
    // A synthetic recording written to the download folder; returns its path.
    fs::path Synth(const std::string& name, synth::SynthOptions options);
    // A copy of a file in the download folder.
    fs::path CopyIn(const fs::path& from, const std::string& name);

    FileProcessOptions Options(int jobs = 1, bool deleteRawFiles = true) const;
    FileProcessResult Process(const std::vector<fs::path>& list, const FileProcessOptions& options);
    FileProcessResult Process(const std::vector<fs::path>& list) { return Process(list, Options()); }

    std::vector<StoredRecord> Stored() const;  // in serial order
    std::vector<std::string> ReportTexts() const;
    size_t FilesIn(const fs::path& folder) const;

    TempFolder dir_{"vireon-pipe"};
    fs::path database_;
    fs::path work_;
    fs::path rejected_;
    int32_t owner_ = 0;
    CollectingReporter reporter_;
};

// The stored record equals what the library and the engine give when run by hand.
void ExpectStoredEqualsReference(const StoredRecord& r, const Reference& ref, const AnalysisConfig& config);

// Blob bytes as floats or as 32-bit words.
std::vector<float> Floats(const std::vector<unsigned char>& bytes);
std::vector<int32_t> Words(const std::vector<unsigned char>& bytes);

// Raw bytes of a file.
std::vector<unsigned char> FileBytes(const fs::path& file);

}  // namespace vireon::test
