#pragma once
// Shared pieces of the storage tests: a temporary folder, a reporter that keeps
// what it is told, records with real derived files, and direct reads of a
// database file that do not go through CRecordDatabase.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon::test {

// A fresh folder, removed with its contents at the end. Also makes it the data
// directory (VIREON_HOME) for as long as it lives.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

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

// Direct reads through SQLite.
struct RawColumn {
    bool isNull = true;
    std::vector<unsigned char> bytes;
};
RawColumn ReadColumn(const std::filesystem::path& db, const std::string& column, int32_t serialno);
int64_t CountRows(const std::filesystem::path& db, const std::string& table);
// Runs statement text on the file (test set-up such as triggers).
void ExecOn(const std::filesystem::path& db, const std::string& text);

// The 4-byte slot k of a blob.
uint32_t Slot(const std::vector<unsigned char>& bytes, size_t k);
float FloatSlot(const std::vector<unsigned char>& bytes, size_t k);
int32_t IntSlot(const std::vector<unsigned char>& bytes, size_t k);

// Captions of the reports a reporter collected.
std::vector<std::string> Captions(const CollectingReporter& reporter);

}  // namespace vireon::test
