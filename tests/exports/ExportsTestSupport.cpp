#include "tests/exports/ExportsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vireon/common/BeatTypes.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {

ExportDatabase::ExportDatabase() : database_(folder_.Path() / "records.db") {
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    EXPECT_TRUE(db.OpenOrCreate(database_)) << database_;
}

UserRecord ExportDatabase::AddUser(const std::string& id, const std::string& name, const std::string& sex,
                                   const std::string& dob) {
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    UserRecord user;
    user.id = id;
    user.name = name;
    user.sex = sex;
    user.dob = dob;
    user.createddate = "01/02/2024";
    user.createdtime = "10:11:12";
    EXPECT_TRUE(db.OpenOrCreate(database_) && db.InsertUser(user)) << "storing user " << id;
    EXPECT_TRUE(reporter.Empty());
    return user;
}

int32_t ExportDatabase::AddRecord(int32_t patientno, const std::string& filename, const HrvResult& hrv,
                                  const std::vector<int32_t>& intervals) {
    RecordEntry entry;
    entry.patientno = patientno;
    entry.filename = filename;
    entry.date = "2024/03/05";
    entry.time = "09:12";
    entry.hr = "72";
    entry.st = "0.10";
    entry.sdnn = "41";
    entry.type = "No";
    entry.hrv = hrv;
    if (!intervals.empty()) {
        std::vector<int32_t> lengths, types;
        for (const int32_t v : intervals) {
            lengths.push_back(std::abs(v));
            types.push_back(v < 0 ? kBeatNonNormal : kBeatNormal);
        }
        const std::filesystem::path rri = folder_.Path() / (filename + ".rri");
        EXPECT_EQ(WriteRriPairFile(rri, lengths, types), FileStatus::Ok);
        entry.rriFile = rri.string();
        entry.intervalCount = static_cast<int32_t>(intervals.size());
    }
    CollectingReporter reporter;
    CRecordDatabase db(reporter);
    EXPECT_TRUE(db.OpenOrCreate(database_) && db.InsertRecord(entry)) << filename;
    EXPECT_TRUE(reporter.Empty());
    return entry.serialno;
}

HrvResult CountingResult(float base) {
    HrvResult result;
    for (int i = 0; i < 59; ++i) result.value[i] = base + static_cast<float>(i);
    return result;
}

}  // namespace vireon::test
