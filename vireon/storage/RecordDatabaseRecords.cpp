// CRecordDatabase: storing, listing, loading, updating and deleting records.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>

#include <sqlite3.h>

#include "vireon/common/LittleEndian.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/DatabaseTransaction.h"
#include "vireon/storage/RecordBatch.h"
#include "vireon/storage/RecordBlobs.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

namespace {

// Twenty placeholders, one for each column in RecordColumn order, so parameter n fills column n-1.
// Parameter 1 (serialno) is never bound, and SQLite binds an unbound parameter as NULL. NewSerial
// then reads back the number of the row the insert made.
constexpr const char* kInsertRecord =
    "insert into Records values(?,?,?,?,?,?,? ,?,?,?,?,? ,?,?,?,?,? ,?,?,?);";
// Read by column position through RecordColumn, so the table's column order must match that enum.
constexpr const char* kSelectRecord = "select * from Records where serialno=?";

// Columns of "select * from Records".
enum RecordColumn : int {
    // Zero-based positions of the columns in "select * from Records". The blob loops count from
    // ColConfig over RecordBlobSet::ColumnCount and bind at parameter 12 + i, so ColConfig..ColQrs
    // must stay contiguous and last.
    ColSerialno,
    ColPatientno,
    ColFilename,
    ColDate,
    ColTime,
    ColLength,
    ColHr,
    ColSt,
    ColSdnn,
    ColType,
    ColFinding,
    ColConfig,
    ColHrv,
    ColGraphic,
    ColTrend,
    ColSetting,
    ColFeature,
    ColEcg,
    ColBeat,
    ColQrs,
};

// Binds parameters 2..11 of the insert from the summary part of a record.
void BindSummary(sql::Statement& insert, const RecordSummary& s) {
    // Parameter n is column n-1: for example, 3 is ColFilename (2). Parameter 1, serialno, is left
    // unbound.
    insert.BindInt(2, s.patientno);
    insert.BindText(3, s.filename);
    insert.BindText(4, s.date);
    insert.BindText(5, s.time);
    insert.BindInt(6, s.length);
    insert.BindText(7, s.hr);
    insert.BindText(8, s.st);
    insert.BindText(9, s.sdnn);
    insert.BindText(10, s.type);
    insert.BindText(11, s.finding);
}

// Columns 0..10 of a Records row.
void ReadSummaryColumns(const sql::Statement& q, RecordSummary& s) {
    // Integer columns are read wide and narrowed to int32_t by the casts.
    s.serialno = static_cast<int32_t>(q.Int(ColSerialno));
    s.patientno = static_cast<int32_t>(q.Int(ColPatientno));
    s.filename = q.Text(ColFilename);
    s.date = q.Text(ColDate);
    s.time = q.Text(ColTime);
    s.length = static_cast<int32_t>(q.Int(ColLength));
    s.hr = q.Text(ColHr);
    s.st = q.Text(ColSt);
    s.sdnn = q.Text(ColSdnn);
    s.type = q.Text(ColType);
    s.finding = q.Text(ColFinding);
}

// Every stored field of a Records row, without the bulky columns.
void ReadEntryColumns(const sql::Statement& q, RecordEntry& e) {
    // Decodes the small blobs into the entry. ColGraphic, ColTrend, ColEcg and ColQrs are skipped
    // here; WriteWorkingFiles writes those to files instead.
    ReadSummaryColumns(q, e);
    blob::DecodeConfig(q.Blob(ColConfig), e.config);
    blob::DecodeHrv(q.Blob(ColHrv), e.hrv);
    blob::DecodeSetting(q.Blob(ColSetting), e);
    blob::DecodeFeature(q.Blob(ColFeature), e);
    blob::DecodeBeat(q.Blob(ColBeat), e);
}

// Reads a derived file whole; a file that cannot be read gives no bytes. A file
// read in full is listed for deletion once its row is committed.
blob::Bytes ReadDerivedFile(const std::string& path, std::vector<fs::path>& readFiles) {
    // An empty path yields no bytes and lists nothing, so the column gets an empty blob.
    blob::Bytes bytes;
    if (path.empty()) return bytes;
    // A failed read discards any partial bytes and keeps the file off readFiles, so that file is
    // never deleted.
    if (ReadWholeFile(path, bytes) == FileStatus::Ok)
        readFiles.emplace_back(path);
    else
        bytes.clear();
    return bytes;
}

// 32 bytes hold any int32 in decimal (at most 11 characters), the dot and a short extension. For
// example, serial 42 with "ecg" gives "42.ecg".
std::string WorkingFileName(int32_t serialno, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%d.%s", static_cast<int>(serialno), extension);
    return name;
}

}  // namespace

// Removal errors are swallowed through the error_code, so a file that is already gone is no
// failure. The list is cleared so no path is removed twice.
void CRecordDatabase::DeleteFiles(std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        std::error_code ec;
        fs::remove(file, ec);
    }
    files.clear();
}

// Shared by InsertRecord and RecordBatch. It appends to readFiles but never deletes; the caller
// decides when the files can go.
bool CRecordDatabase::InsertRecordRow(RecordEntry& entry, std::vector<fs::path>& readFiles) {
    if (!db_) return Fail(kCaptionInsert);
    sql::Statement insert(db_.get(), kInsertRecord);
    if (!insert.ok()) return Fail(kCaptionInsert);

    // The files are read before any binding, and a file that cannot be read is stored as an empty
    // blob. The .rri file is not stored raw: its ints go through RriPairsToSigned and are
    // re-encoded into the qrs column.
    const blob::Bytes graphic = ReadDerivedFile(entry.psdFile, readFiles);
    const blob::Bytes trend = ReadDerivedFile(entry.trdFile, readFiles);
    const blob::Bytes ecg = ReadDerivedFile(entry.ecgFile, readFiles);
    const blob::Bytes rriPairs = ReadDerivedFile(entry.rriFile, readFiles);
    const blob::Bytes qrs = le::EncodeInts(RriPairsToSigned(le::DecodeInts(rriPairs)));

    BindSummary(insert, entry);
    insert.BindBlob(12, blob::EncodeConfig(entry.config));
    insert.BindBlob(13, blob::EncodeHrv(entry.hrv));
    insert.BindBlob(14, graphic);
    insert.BindBlob(15, trend);
    insert.BindBlob(16, blob::EncodeSetting(entry));
    insert.BindBlob(17, blob::EncodeFeature(entry));
    insert.BindBlob(18, ecg);
    insert.BindBlob(19, blob::EncodeBeat(entry));
    insert.BindBlob(20, qrs);
    // Returning here, before NewSerial, leaves entry.serialno untouched.
    if (insert.Step() != SQLITE_DONE) return Fail(kCaptionInsert);
    int32_t serial = 0;
    if (!NewSerial(kCaptionInsert, serial)) return false;
    entry.serialno = serial;
    return true;
}

bool CRecordDatabase::InsertRecord(RecordEntry& entry) {
    if (!db_) return Fail(kCaptionInsert);
    std::vector<fs::path> readFiles;
    // sqlite3_get_autocommit returns zero while a transaction is open. The caller then owns the
    // commit, so the read files are queued in pendingDeletes_ rather than deleted.
    if (!sqlite3_get_autocommit(db_.get())) {
        // Inside the caller's transaction: the files go at its commit.
        if (!InsertRecordRow(entry, readFiles)) return false;
        // Files are queued only after a successful row; after a failure readFiles is dropped and
        // nothing is queued.
        pendingDeletes_.insert(pendingDeletes_.end(), readFiles.begin(), readFiles.end());
        return true;
    }
    // A row without a usable serial number must not stay behind.
    DatabaseTransaction transaction(*this, kCaptionInsert);
    // A failure to begin returns before anything is read or inserted.
    if (!transaction.Begun()) return false;
    // InsertRecordRow may set serialno before Commit fails. Restoring the old value keeps a number
    // whose row was never committed out of the entry.
    const int32_t before = entry.serialno;
    if (!InsertRecordRow(entry, readFiles) || !transaction.Commit()) {
        entry.serialno = before;
        return false;
    }
    // Deleted only after a successful commit, so every failure path leaves the derived files in
    // place.
    DeleteFiles(readFiles);
    return true;
}

bool CRecordDatabase::InsertRecords(std::span<RecordEntry> entries) {
    if (!db_) return Fail(kCaptionInsert);
    RecordBatch batch(*this);
    if (!batch.Begun()) return false;
    // The first failing entry ends the loop without Commit, so no entry after it is attempted.
    for (RecordEntry& entry : entries)
        if (!batch.Add(entry)) return false;  // nothing of the batch is stored; its files stay
    return batch.Commit();
}

// Copies a row byte for byte, taking blobs from the caller rather than from files. No file is read
// or deleted, and the new serial number is not handed back.
bool CRecordDatabase::InsertRecordRaw(const RecordSummary& summary, const RecordBlobSet& blobs) {
    if (!db_) return Fail(kCaptionInsert);
    // On its own the insert is its own transaction, so a row without a usable
    // serial number does not stay behind.
    std::optional<DatabaseTransaction> transaction;
    // An open caller's transaction is joined; only in autocommit mode is one begun here, so the
    // optional stays empty otherwise.
    if (sqlite3_get_autocommit(db_.get())) {
        transaction.emplace(*this, kCaptionInsert);
        if (!transaction->Begun()) return false;
    }
    sql::Statement insert(db_.get(), kInsertRecord);
    if (!insert.ok()) return Fail(kCaptionInsert);
    BindSummary(insert, summary);
    // Keeps NULL and empty apart. A flagged column binds SQL NULL, and an empty one binds a
    // zero-length blob through sqlite3_bind_zeroblob, so LoadRecordRaw reads the same isNull flags
    // back.
    for (size_t i = 0; i < RecordBlobSet::ColumnCount; ++i) {
        const int index = 12 + static_cast<int>(i);
        if (blobs.isNull[i])
            insert.BindNull(index);
        else if (blobs.blobs[i].empty())
            sqlite3_bind_zeroblob(insert.get(), index, 0);
        else
            insert.BindBlob(index, blobs.blobs[i]);
    }
    if (insert.Step() != SQLITE_DONE) return Fail(kCaptionInsert);
    int32_t serial = 0;
    // The serial is checked only to prove a row was made. Commit runs only for a transaction begun
    // here; inside the caller's one, success is returned at once.
    if (!NewSerial(kCaptionInsert, serial)) return false;
    return !transaction || transaction->Commit();
}

// Fills a local entry and moves it into `entry` only on full success, so any failure leaves the
// optional as it was. A missing row resets it and still returns true.
bool CRecordDatabase::ReadRecordRow(int32_t serialno, bool writeFiles, std::optional<RecordEntry>& entry) {
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(), kSelectRecord);
    if (query.ok()) query.BindInt(1, serialno);
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    if (!row) {
        entry.reset();
        return true;
    }
    RecordEntry loaded;
    ReadEntryColumns(query, loaded);
    if (writeFiles && !WriteWorkingFiles(query, loaded)) return false;
    entry = std::move(loaded);
    return true;
}

bool CRecordDatabase::WriteWorkingFiles(const sql::Statement& row, RecordEntry& entry) {
    const fs::path dir = WorkDirectory();
    // Maps each bulky column to its file extension and to the entry field that receives the path.
    // The stored qrs column is the one written as the .rri file. For serial 7 the files are 7.psd,
    // 7.trd, 7.ecg and 7.rri in the work directory.
    const struct {
        int column;
        const char* extension;
        std::string* path;
    } files[] = {
        {ColGraphic, "psd", &entry.psdFile},
        {ColTrend, "trd", &entry.trdFile},
        {ColEcg, "ecg", &entry.ecgFile},
        {ColQrs, "rri", &entry.rriFile},
    };
    for (const auto& f : files) {
        const fs::path file = dir / WorkingFileName(entry.serialno, f.extension);
        // Stops at the first write failure. Files already written stay on disk; their paths were
        // set only on the local entry, which ReadRecordRow then discards.
        if (WriteWholeFile(file, row.Blob(f.column)) != FileStatus::Ok)
            return Fail(kCaptionError, "Could not write the working file " + file.string());
        *f.path = file.string();
    }
    return true;
}

bool CRecordDatabase::LoadRecord(int32_t serialno, std::optional<RecordEntry>& entry) {
    return ReadRecordRow(serialno, true, entry);
}

bool CRecordDatabase::LoadRecordFields(int32_t serialno, std::optional<RecordEntry>& entry) {
    return ReadRecordRow(serialno, false, entry);
}

bool CRecordDatabase::LoadRecordSummaries(int32_t patientno, std::vector<RecordSummary>& list) {
    // Cleared before anything else, so on a failure the list is empty rather than unchanged.
    list.clear();
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(
        db_.get(),
        "select serialno,filename,date,time,hr,st,sdnn,type,finding from Records where patientno=?");
    if (query.ok()) query.BindInt(1, patientno);
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    // patientno comes from the argument, since the query does not select it. length is not read
    // and keeps RecordSummary's default.
    while (row) {
        RecordSummary s;
        s.patientno = patientno;
        s.serialno = static_cast<int32_t>(query.Int(0));
        s.filename = query.Text(1);
        s.date = query.Text(2);
        s.time = query.Text(3);
        s.hr = query.Text(4);
        s.st = query.Text(5);
        s.sdnn = query.Text(6);
        s.type = query.Text(7);
        s.finding = query.Text(8);
        list.push_back(std::move(s));
        if (!StepNext(query, kCaptionGetSerial, row)) return false;
    }
    std::reverse(list.begin(), list.end());  // each row went to the front: newest first
    return true;
}

bool CRecordDatabase::LoadRecordEntries(int32_t patientno, std::vector<RecordEntry>& list) {
    list.clear();
    if (!db_) return Fail(kCaptionGetSerial);
    // select * is used so ReadEntryColumns can index by RecordColumn. The rows are neither
    // reversed nor written to files.
    sql::Statement query(db_.get(), "select * from Records where patientno=?");
    if (query.ok()) query.BindInt(1, patientno);
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    while (row) {
        RecordEntry entry;
        ReadEntryColumns(query, entry);
        list.push_back(std::move(entry));
        if (!StepNext(query, kCaptionGetSerial, row)) return false;
    }
    return true;
}

bool CRecordDatabase::LoadRecordRaw(int32_t serialno, std::optional<StoredRecordRow>& row) {
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(), kSelectRecord);
    if (query.ok()) query.BindInt(1, serialno);
    bool hasRow = false;
    if (!StepFirst(query, kCaptionGetSerial, hasRow)) return false;
    if (!hasRow) {
        row.reset();
        return true;
    }
    // emplace replaces any earlier value only once a row exists. Failures before this point leave
    // `row` as it was.
    StoredRecordRow& stored = row.emplace();
    ReadSummaryColumns(query, stored.summary);
    for (size_t i = 0; i < RecordBlobSet::ColumnCount; ++i) {
        const int column = ColConfig + static_cast<int>(i);
        // The isNull flag is kept next to the bytes so InsertRecordRaw can rebind NULL and empty
        // columns as they were.
        stored.blobs.isNull[i] = query.IsNull(column);
        stored.blobs.blobs[i] = query.BlobCopy(column);
    }
    return true;
}

// Only the hrv blob and the summary's text fields are filled; serialno, patientno and length keep
// their defaults. The rows are reversed like LoadRecordSummaries.
bool CRecordDatabase::LoadHrvList(int32_t patientno, std::vector<HrvListRow>& list) {
    list.clear();
    if (!db_) return Fail(kCaptionGetSerial);
    sql::Statement query(db_.get(),
                         "select hrv,filename,date,time,hr,st,sdnn,type  from Records where patientno=?");
    if (query.ok()) query.BindInt(1, patientno);
    bool row = false;
    if (!StepFirst(query, kCaptionGetSerial, row)) return false;
    while (row) {
        HrvListRow item;
        blob::DecodeHrv(query.Blob(0), item.hrv);
        // The list carries values 0..53 only.
        item.hrv.value[hrv_index::SpectrumMaximum] = 0.0f;
        item.hrv.N = 0;
        item.summary.filename = query.Text(1);
        item.summary.date = query.Text(2);
        item.summary.time = query.Text(3);
        item.summary.hr = query.Text(4);
        item.summary.st = query.Text(5);
        item.summary.sdnn = query.Text(6);
        item.summary.type = query.Text(7);
        list.push_back(std::move(item));
        if (!StepNext(query, kCaptionGetSerial, row)) return false;
    }
    std::reverse(list.begin(), list.end());
    return true;
}

bool CRecordDatabase::UpdateRecordAnalysis(const RecordEntry& entry) {
    if (!db_) return Fail(kCaptionUpdate);
    // Every early return after this point skips Commit.
    DatabaseTransaction transaction(*this, kCaptionUpdate);
    if (!transaction.Begun()) return false;
    sql::Statement update(
        db_.get(),
        "UPDATE Records set finding=?, config=?, hrv=?, graphic=?, trend=?, qrs=? where serialno=?");
    if (!update.ok()) return Fail(kCaptionUpdate);

    blob::Bytes graphic;
    // Each spectrum contributes N/2 floats, with integer division, so N = 7 gives 3. A
    // non-positive N yields 0 and an empty graphic.
    const size_t half = entry.hrv.N > 0 ? static_cast<size_t>(entry.hrv.N / 2) : 0;
    const bool haveSpectra =
        std::all_of(entry.pSpectra.begin(), entry.pSpectra.end(), [](float* p) { return p; });
    // The spectra are laid end to end: with N = 512 and k spectra, half is 256, spectrum s starts
    // at byte s*256*kWordBytes, and the blob holds 256*k*kWordBytes bytes. A null spectrum pointer
    // leaves the graphic empty.
    if (half > 0 && haveSpectra) {
        graphic.resize(half * entry.pSpectra.size() * le::kWordBytes);
        for (size_t s = 0; s < entry.pSpectra.size(); ++s)
            le::EncodeFloatsInto({entry.pSpectra[s], half}, graphic.data() + s * half * le::kWordBytes);
    }
    // A negative intervalCount counts as zero, which leaves both trend and qrs empty.
    const size_t count = entry.intervalCount > 0 ? static_cast<size_t>(entry.intervalCount) : 0;
    blob::Bytes trend;
    // A trend that does not cover every interval (a record stored without results)
    // is not written; reading intervalCount values from it would run past its end.
    if (count > 0 && entry.pTrend && entry.trendCount >= entry.intervalCount)
        trend = le::EncodeInts({entry.pTrend, count});
    blob::Bytes qrs;
    // Both arrays are needed, each read for count items; if either pointer is null, qrs is left
    // empty.
    if (count > 0 && entry.pIntervals && entry.pIntervalTypes)
        qrs = blob::EncodeQrs({entry.pIntervals, count}, {entry.pIntervalTypes, count});

    update.BindText(1, entry.finding);
    update.BindBlob(2, blob::EncodeConfig(entry.config));
    update.BindBlob(3, blob::EncodeHrv(entry.hrv));
    update.BindBlob(4, graphic);
    update.BindBlob(5, trend);
    update.BindBlob(6, qrs);
    // A serial number with no row updates nothing, yet the step still returns SQLITE_DONE, so the
    // call succeeds.
    update.BindInt(7, entry.serialno);
    if (update.Step() != SQLITE_DONE) return Fail(kCaptionUpdate);
    return transaction.Commit();
}

// All deletions share one transaction: any failure returns before Commit. Unknown serial numbers
// delete nothing and are no failure. An empty span begins and commits an empty transaction.
bool CRecordDatabase::DeleteRecords(std::span<const RecordSummary> records) {
    if (!db_) return Fail(kCaptionDelete);
    DatabaseTransaction transaction(*this, kCaptionDelete);
    if (!transaction.Begun()) return false;
    for (const RecordSummary& record : records) {
        sql::Statement remove(db_.get(), "DELETE from Records where serialno=?");
        if (!remove.ok()) return Fail(kCaptionDelete);
        remove.BindInt(1, record.serialno);
        if (remove.Step() != SQLITE_DONE) return Fail(kCaptionDelete);
    }
    return transaction.Commit();
}

}  // namespace vireon
