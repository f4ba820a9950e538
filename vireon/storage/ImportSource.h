#pragma once
// A database file to import comes from outside and is not trusted. It is opened
// read only, so SQLite never writes it nor rolls back a journal lying beside it,
// with SQLite's defensive mode on, no trust in functions its schema names, and
// triggers and views switched off. Before any row is read, Patients and Records
// must be plain tables with exactly their columns and the file must pass SQLite's
// quick check. Serial numbers are read as stored, 64-bit.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vireon/common/MessageCaptions.h"
#include "vireon/storage/SqliteHandles.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

class ImportSource {
public:
    // Opens and checks the file; false with a one-line reason naming the file.
    bool Open(const std::filesystem::path& file);
    const std::string& Error() const { return error_; }
    // "SQLite Error" when the file cannot be opened or read, "Error" when it was
    // read and refused.
    const char* ErrorCaption() const { return errorCaption_; }

    // The users in list order (descending ID) with their serial numbers as stored;
    // users[i].serialno is not used.
    bool LoadUsers(std::vector<UserRecord>& users, std::vector<int64_t>& keys);
    // Every recording, and those whose owner is no user of the file.
    bool CountRecords(int64_t& all, int64_t& withoutUser);
    // Serial numbers of one user's recordings, oldest first.
    bool RecordKeys(int64_t user, std::vector<int64_t>& keys);
    // One recording: its summary and its nine blobs byte for byte.
    bool LoadRecord(int64_t key, RecordSummary& summary, RecordBlobSet& blobs);

private:
    bool Refuse(const char* caption, const std::string& text);
    bool ReadFailed();

    sql::Connection db_;
    std::filesystem::path file_;
    std::string error_;
    const char* errorCaption_ = kCaptionError;
};

}  // namespace vireon
