#pragma once
// Test-only writers of standard ECG files made from the raw MIT-BIH segments: EDF+
// through EDFlib's writer and WFDB records (format 212 or 16) written directly.
// Raw counts c become millivolts (c - 1838) / 943.
#include <filesystem>
#include <string>
#include <vector>

namespace vireon::test {

struct TestLead {
    std::string label;
    std::string unit = "mV";
    int rate = 125;
    std::vector<double> values;  // in `unit`
};

struct TestStart {
    int year = 2021, month = 3, day = 15, hour = 10, minute = 20, second = 30;
};

// An EDF+ file of one-second data records; each lead's values are written whole
// seconds long (a last partial second is padded with its last value).
bool WriteTestEdf(const std::filesystem::path& file, const std::vector<TestLead>& leads,
                  const TestStart& start = {});

// A WFDB record NAME.hea + NAME.dat in `folder`, all leads in millivolts at one
// rate, 943 steps per millivolt. Format 212 (two leads) or 16.
bool WriteTestWfdb(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<TestLead>& leads, int format, bool withDate = true,
                   const TestStart& start = {});

// The raw segment's samples as millivolts.
std::vector<double> CountsToMillivolts(const std::vector<float>& counts);
// The sample recordings of `folder`, one after the other, in millivolts; empty when
// one of them cannot be read.
std::vector<double> SamplesInMillivolts(const std::filesystem::path& folder);

// Band-limited resampling for the fixtures (the best sinc converter).
std::vector<double> ResampleForTest(const std::vector<double>& values, double ratio);

}  // namespace vireon::test
