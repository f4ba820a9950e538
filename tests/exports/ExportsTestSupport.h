#pragma once
// A record database of the export tests: users and records stored through the
// storage API, each record with chosen results and RR intervals.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/hrv/HrvResult.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon::test {

class ExportDatabase {
public:
    ExportDatabase();

    const std::filesystem::path& Path() const { return database_; }
    const std::filesystem::path& Folder() const { return folder_.Path(); }

    UserRecord AddUser(const std::string& id, const std::string& name, const std::string& sex = "Male",
                       const std::string& dob = "1970/01/02");
    // Stores a record of the user; `intervals` in samples, negative for a
    // non-normal interval. Returns its serial number.
    int32_t AddRecord(int32_t patientno, const std::string& filename, const HrvResult& hrv = {},
                      const std::vector<int32_t>& intervals = {});

private:
    TempFolder folder_{"vireon-exports"};
    std::filesystem::path database_;
};

// Results whose value i is `base` + i (so every column shows its own value).
HrvResult CountingResult(float base);

}  // namespace vireon::test
