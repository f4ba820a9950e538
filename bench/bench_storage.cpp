// Speed of the record database on a realistic archive: 2,000 five-minute
// recordings over 20 users, built once in a temporary folder.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/TempFolder.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordBlobs.h"
#include "vireon/storage/RecordDatabase.h"

namespace {

namespace fs = std::filesystem;
using namespace vireon;

constexpr int kUsers = 20;
constexpr int kRecordsPerUser = 100;
constexpr int kSamples = 75000;  // five minutes at 250 samples per second
constexpr int kIntervals = 360;  // about 72 beats per minute
constexpr int kSpectrumN = 512;

struct Arrays {
    std::vector<float> ecg = std::vector<float>(kSamples);
    std::vector<int32_t> intervals, types, trend;
    std::array<std::vector<float>, 4> spectra;
    Arrays() {
        for (int i = 0; i < kSamples; ++i) ecg[i] = static_cast<float>((i * 37) % 997) * 0.01f;
        for (int i = 0; i < kIntervals; ++i) {
            intervals.push_back(200 + i % 17);
            types.push_back(i % 50 == 7 ? 0 : 1);
            trend.push_back(i % 23 - 11);
        }
        for (auto& s : spectra)
            for (int i = 0; i < kSpectrumN / 2; ++i) s.push_back(static_cast<float>(i) * 0.5f);
    }
};

RecordEntry MakeEntry(int32_t patientno, int index) {
    RecordEntry e;
    e.patientno = patientno;
    char name[32];
    std::snprintf(name, sizeof name, "20240305_%.4d_%.2d", index / 100, index % 100 + 1);
    e.filename = name;
    e.date = "2024/03/05";
    e.time = "09:12";
    e.hr = "72";
    e.st = "0.10";
    e.sdnn = "45";
    e.type = "No";
    e.length = kSamples;
    e.config = DefaultAnalysisConfig();
    e.hrv = HrvResult::Empty();
    e.hrv.N = kSpectrumN;
    e.gain = 1.0f;
    e.intervalCount = kIntervals;
    return e;
}

// The archive: built on first use, removed at exit.
class Archive {
public:
    static Archive& Get() {
        static Archive archive;
        return archive;
    }
    const fs::path& dir() const { return dir_; }
    const fs::path& file() const { return file_; }
    const std::vector<int32_t>& users() const { return users_; }
    const Arrays& arrays() const { return arrays_; }
    int32_t firstRecord() const { return 1; }
    int32_t recordCount() const { return kUsers * kRecordsPerUser; }

private:
    Archive() {
        CRecordDatabase db(reporter_);
        if (!db.OpenOrCreate(file_)) std::abort();
        // One record's blobs, copied raw for every row.
        RecordEntry model = MakeEntry(0, 0);
        RecordBlobSet blobs;
        blobs.blobs[RecordBlobSet::Config] = blob::EncodeConfig(model.config);
        blobs.blobs[RecordBlobSet::Hrv] = blob::EncodeHrv(model.hrv);
        std::vector<float> graphic;
        for (const auto& s : arrays_.spectra) graphic.insert(graphic.end(), s.begin(), s.end());
        blobs.blobs[RecordBlobSet::Graphic] = le::EncodeFloats(graphic);
        blobs.blobs[RecordBlobSet::Trend] = le::EncodeInts(arrays_.trend);
        blobs.blobs[RecordBlobSet::Setting] = blob::EncodeSetting(model);
        blobs.blobs[RecordBlobSet::Feature] = blob::EncodeFeature(model);
        blobs.blobs[RecordBlobSet::Ecg] = le::EncodeFloats(arrays_.ecg);
        blobs.blobs[RecordBlobSet::Beat] = blob::EncodeBeat(model);
        blobs.blobs[RecordBlobSet::Qrs] = blob::EncodeQrs(arrays_.intervals, arrays_.types);

        for (int u = 0; u < kUsers; ++u) {
            UserRecord user;
            user.name = "user" + std::to_string(u) + "@example.org";
            user.id = "ID" + std::to_string(1000 + u);
            user.sex = "Male";
            if (!db.InsertUser(user)) std::abort();
            users_.push_back(user.serialno);
        }
        // Recordings arrive over time, so the users' rows interleave in the file.
        DatabaseTransaction transaction(db, kCaptionInsert);
        for (int r = 0; r < kRecordsPerUser; ++r)
            for (int u = 0; u < kUsers; ++u)
                if (!db.InsertRecordRaw(MakeEntry(users_[u], r), blobs)) std::abort();
        if (!transaction.Commit()) std::abort();
    }

    NullReporter reporter_;
    test::TempFolder folder_{"vireon-bench"};
    const fs::path dir_ = folder_.Path();
    const fs::path file_ = dir_ / "database.db";
    std::vector<int32_t> users_;
    Arrays arrays_;
};

void BM_LoadRecordSummaries(benchmark::State& state) {
    Archive& archive = Archive::Get();
    NullReporter reporter;
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreate(archive.file())) state.SkipWithError("open failed");
    std::vector<RecordSummary> list;
    size_t u = 0;
    for (auto _ : state) {
        if (!db.LoadRecordSummaries(archive.users()[u++ % kUsers], list)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["records"] = static_cast<double>(list.size());
}
BENCHMARK(BM_LoadRecordSummaries)->Unit(benchmark::kMillisecond);

// What one user action costs: its own connection, opened, used and closed.
void BM_LoadRecordSummariesWithOpen(benchmark::State& state) {
    Archive& archive = Archive::Get();
    NullReporter reporter;
    std::vector<RecordSummary> list;
    size_t u = 0;
    for (auto _ : state) {
        CRecordDatabase db(reporter);
        if (!db.OpenOrCreate(archive.file()) || !db.LoadRecordSummaries(archive.users()[u++ % kUsers], list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_LoadRecordSummariesWithOpen)->Unit(benchmark::kMillisecond);

void BM_LoadRecord(benchmark::State& state) {
    Archive& archive = Archive::Get();
    NullReporter reporter;
    CRecordDatabase db(reporter);
    db.SetWorkDirectory(archive.dir());
    if (!db.OpenOrCreate(archive.file())) state.SkipWithError("open failed");
    int32_t serial = 0;
    for (auto _ : state) {
        std::optional<RecordEntry> entry;
        const int32_t serialno = archive.firstRecord() + (serial++ * 97) % archive.recordCount();
        if (!db.LoadRecord(serialno, entry) || !entry || entry->length != kSamples) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        // The reader deletes the working files after reading them.
        for (const std::string& f : {entry->ecgFile, entry->rriFile, entry->trdFile, entry->psdFile})
            fs::remove(f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadRecord)->Unit(benchmark::kMillisecond);

void BM_InsertRecordsBatchOf10(benchmark::State& state) {
    Archive& archive = Archive::Get();
    NullReporter reporter;
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreate(archive.file())) state.SkipWithError("open failed");
    const Arrays& a = archive.arrays();
    const fs::path work = archive.dir() / "batch";
    fs::create_directories(work);
    int batchNo = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The pipeline's derived files for ten recordings.
        std::vector<RecordEntry> batch;
        for (int i = 0; i < 10; ++i) {
            RecordEntry e = MakeEntry(archive.users()[batchNo % kUsers], i);
            const std::string base = (work / (std::to_string(batchNo) + "_" + std::to_string(i))).string();
            e.ecgFile = base + ".ecg";
            e.rriFile = base + ".rri";
            e.trdFile = base + ".trd";
            e.psdFile = base + ".psd";
            WriteEcgFile(e.ecgFile, a.ecg);
            WriteRriPairFile(e.rriFile, a.intervals, a.types);
            WriteTrendFile(e.trdFile, a.trend);
            WritePsdFile(e.psdFile, {a.spectra[0], a.spectra[1], a.spectra[2], a.spectra[3]});
            batch.push_back(std::move(e));
        }
        ++batchNo;
        state.ResumeTiming();
        if (!db.InsertRecords(batch)) state.SkipWithError("insert failed");
    }
}
BENCHMARK(BM_InsertRecordsBatchOf10)->Unit(benchmark::kMillisecond);

}  // namespace
