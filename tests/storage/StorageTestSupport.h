#pragma once
// Shared pieces of the storage tests: records with real derived files, their bytes,
// and the captions a reporter kept. Temporary folders and direct work on database
// files come from the test support library.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SqlFile.h"
#include "tests/support/TempFolder.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon::test {

// Arrays behind one record, as the pipeline would produce them.
struct RecordArrays {
    std::vector<float> ecg;
    std::vector<int32_t> intervals;
    std::vector<int32_t> types;
    std::vector<int32_t> trend;
    std::array<std::vector<float>, 4> spectra;  // N/2 values each
};

// Arrays with distinct values derived from `seed`: `intervalCount` intervals
// (every 7th of type 0), `samples` ECG samples and N = `n` (0: no trend, no spectra).
RecordArrays MakeArrays(int seed, int intervalCount, int samples, int n);

// An entry with every stored field set to a distinct value and its four derived
// files written (pair-form .rri) as "<dir>/<base>.ecg" etc.
RecordEntry MakeEntry(const std::filesystem::path& dir, const std::string& base, int32_t patientno,
                      const RecordArrays& arrays, int seed);

UserRecord MakeUser(const std::string& id, const std::string& name);

std::vector<unsigned char> FileBytes(const std::filesystem::path& file);
std::vector<unsigned char> FloatBytes(const std::vector<float>& values);
std::vector<unsigned char> IntBytes(const std::vector<int32_t>& values);

// The 4-byte slot k of a blob.
uint32_t Slot(const std::vector<unsigned char>& bytes, size_t k);
float FloatSlot(const std::vector<unsigned char>& bytes, size_t k);
int32_t IntSlot(const std::vector<unsigned char>& bytes, size_t k);

// Captions of the reports a reporter collected.
std::vector<std::string> Captions(const CollectingReporter& reporter);

}  // namespace vireon::test
