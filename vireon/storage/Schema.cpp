#include "vireon/storage/Schema.h"

#include <string>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/storage/SqliteHandles.h"

namespace vireon {

namespace {

constexpr const char* kCreatePatients =
    "CREATE TABLE Patients(serialno integer primary key autoincrement, name char, id char, dob char, "
    "sex char, height char, weight char, note char, createddate char, createdtime char)";
constexpr const char* kCreatePatientsIndex = "CREATE unique index idx_Patients_serialno ON Patients(serialno)";
constexpr const char* kCreateRecords =
    "CREATE TABLE Records(serialno integer primary key autoincrement, patientno integer, filename char, "
    "date char, time char, length integer, hr char, st char, sdnn char, type char, finding char, "
    "config blob, hrv blob, graphic blob, trend blob, setting blob, feature blob, ecg blob, beat blob, "
    "qrs blob)";
constexpr const char* kCreateRecordsIndex = "CREATE unique index idx_Records_serialno ON Records(serialno)";
constexpr const char* kCreateRecordsPatientIndex = "CREATE index idx_Records_patientno ON Records(patientno)";
constexpr const char* kCreateConfigs =
    "CREATE TABLE Configs(VLF1 numeric, VLF2 numeric, LF1 numeric, LF2 numeric, HF1 numeric, HF2 numeric, "
    "Method numeric, Lamda numeric, AROrder numeric, RS numeric)";

void InsertDefaultConfig(sqlite3* db) {
    const AnalysisConfig c = DefaultAnalysisConfig();
    sql::Statement insert(db, "insert into Configs values(?,?,?,?,?,?,?,?,?,?);");
    if (!insert.ok()) return;
    insert.BindDouble(1, c.VLF1);
    insert.BindDouble(2, c.VLF2);
    insert.BindDouble(3, c.LF1);
    insert.BindDouble(4, c.LF2);
    insert.BindDouble(5, c.HF1);
    insert.BindDouble(6, c.HF2);
    insert.BindDouble(7, c.Method);
    insert.BindDouble(8, c.Lamda);
    insert.BindDouble(9, c.AROrder);
    insert.BindDouble(10, c.RS);
    insert.Step();
}

}  // namespace

void CreateSchema(sqlite3* db) {
    std::string ignored;
    // One transaction, so a new file never keeps a Configs table without its row.
    const bool inTransaction = sql::Execute(db, "begin transaction", ignored) == SQLITE_OK;
    for (const char* text : {kCreatePatients, kCreatePatientsIndex, kCreateRecords, kCreateRecordsIndex,
                             kCreateRecordsPatientIndex})
        sql::Execute(db, text, ignored);
    if (sql::Execute(db, kCreateConfigs, ignored) == SQLITE_OK) InsertDefaultConfig(db);
    if (inTransaction && sql::Execute(db, "commit transaction", ignored) != SQLITE_OK)
        sql::Execute(db, "rollback transaction", ignored);
}

}  // namespace vireon
