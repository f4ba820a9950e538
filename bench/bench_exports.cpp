// Speed of the exports: the HRV spreadsheet of 1,000 records (10 users of 100) and
// the RR-interval files of 100 records, from a database built once in a temporary
// folder. The records carry results and 360 intervals each, no ECG: the exports
// never read the ECG column.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/common/Reporter.h"
#include "vireon/exports/HrvSpreadsheetExport.h"
#include "vireon/exports/IntervalExport.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordDatabase.h"

namespace {

namespace fs = std::filesystem;
using namespace vireon;

constexpr int kUsers = 10;
constexpr int kRecordsPerUser = 100;
constexpr int kIntervals = 360;

struct Archive {
    test::TempFolder folder{"vireon-bench-exports"};
    fs::path database = folder.Path() / "records.db";
    std::vector<UserRecord> users;
    std::vector<int32_t> serials;
    bool ok = false;

    Archive() {
        NullReporter reporter;
        CRecordDatabase db(reporter);
        if (!db.OpenOrCreate(database)) return;
        std::vector<int32_t> intervals, types;
        for (int i = 0; i < kIntervals; ++i) {
            intervals.push_back(200 + i % 17);
            types.push_back(i % 50 == 7 ? 0 : 1);
        }
        for (int u = 0; u < kUsers; ++u) {
            UserRecord user;
            user.id = "U" + std::to_string(100 + u);
            user.name = "user" + std::to_string(u) + "@example.org";
            user.sex = u % 2 ? "Female" : "Male";
            user.dob = "1970/01/02";
            if (!db.InsertUser(user)) return;
            users.push_back(user);
            DatabaseTransaction transaction(db, kCaptionInsert);
            for (int r = 0; r < kRecordsPerUser; ++r) {
                RecordEntry entry;
                entry.patientno = user.serialno;
                char name[32];
                std::snprintf(name, sizeof name, "20240305_%.4d_%.2d", r, u + 1);
                entry.filename = name;
                entry.date = "2024/03/05";
                entry.time = "09:12";
                entry.hr = "72";
                entry.st = "0.10";
                entry.sdnn = "45";
                entry.type = "No";
                for (int i = 0; i < 59; ++i) entry.hrv.value[i] = 12.345f * static_cast<float>(i + r);
                entry.hrv.N = 512;
                const fs::path rri = folder.Path() / "work.rri";
                if (WriteRriPairFile(rri, intervals, types) != FileStatus::Ok) return;
                entry.rriFile = rri.string();
                entry.intervalCount = kIntervals;
                if (!db.InsertRecord(entry)) return;
                serials.push_back(entry.serialno);
            }
            if (!transaction.Commit()) return;
        }
        ok = true;
    }
};

Archive& Shared() {
    static Archive archive;
    return archive;
}

void BM_SpreadsheetExport1000Records(benchmark::State& state) {
    Archive& archive = Shared();
    if (!archive.ok) {
        state.SkipWithError("the archive could not be built");
        return;
    }
    const fs::path target = archive.folder.Path() / "HRV Information.xlsx";
    for (auto _ : state) {
        NullReporter reporter;
        if (!ExportUsersToSpreadsheet(archive.database, archive.users, target, reporter)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.counters["records"] = kUsers * kRecordsPerUser;
    state.counters["bytes"] = static_cast<double>(fs::file_size(target));
}
BENCHMARK(BM_SpreadsheetExport1000Records)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_IntervalExport100Records(benchmark::State& state) {
    Archive& archive = Shared();
    if (!archive.ok) {
        state.SkipWithError("the archive could not be built");
        return;
    }
    const fs::path folder = archive.folder.Path() / "rri";
    fs::create_directories(folder);
    const std::vector<int32_t> serials(archive.serials.begin(), archive.serials.begin() + 100);
    for (auto _ : state) {
        NullReporter reporter;
        if (!ExportIntervals(archive.database, serials, folder, reporter)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
}
BENCHMARK(BM_IntervalExport100Records)->Unit(benchmark::kMillisecond);

}  // namespace
