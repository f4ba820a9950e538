// vireon-cli export-xlsx, export-rri: the HRV spreadsheet of users or recordings,
// and the RR-interval text files of recordings.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOutput.h"
#include "CliRegistry.h"
#include "vireon/exports/HrvSpreadsheetExport.h"
#include "vireon/exports/IntervalExport.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

struct SpreadsheetOptions {
    std::vector<std::string> userIds;
    std::vector<int> serials;
    std::string out;
};

struct IntervalOptions {
    std::vector<int> serials;
    std::string dir;
};

void OpenOrFail(CRecordDatabase& db, const fs::path& file) {
    if (!db.OpenExisting(file)) FailWith("cannot open the database " + file.string());
}

RecordEntry RecordOrFail(CRecordDatabase& db, int serial) {
    std::optional<RecordEntry> loaded;
    if (!db.LoadRecordFields(serial, loaded)) FailWith("cannot read recording " + std::to_string(serial));
    if (!loaded) FailWith("no recording with the serial number " + std::to_string(serial));
    return *loaded;
}

void RunSpreadsheet(const SpreadsheetOptions& options) {
    if (options.userIds.empty() == options.serials.empty())
        FailWith("export-xlsx takes either --user ID ... or SERIAL ..., and not both");
    StderrReporter reporter;
    const fs::path database = ExistingDatabasePath();
    bool exported = false;
    if (!options.userIds.empty()) {
        std::vector<UserRecord> users;
        {
            CRecordDatabase db(reporter);
            OpenOrFail(db, database);
            for (const std::string& id : options.userIds) {
                std::optional<UserRecord> user;
                if (!db.FindUserById(id, user)) FailWith("cannot read the users of " + database.string());
                if (!user) FailWith("no user with the ID \"" + id + "\"");
                users.push_back(*user);
            }
        }
        exported = ExportUsersToSpreadsheet(database, users, options.out, reporter);
    } else {
        std::optional<UserRecord> user;
        {
            CRecordDatabase db(reporter);
            OpenOrFail(db, database);
            const RecordEntry first = RecordOrFail(db, options.serials.front());
            for (const int serial : options.serials) {
                const RecordEntry record = RecordOrFail(db, serial);
                if (record.patientno != first.patientno)
                    FailWith("the recordings " + std::to_string(options.serials.front()) + " and " +
                             std::to_string(serial) + " belong to different users");
            }
            if (!db.LoadUser(first.patientno, user))
                FailWith("cannot read the users of " + database.string());
            if (!user)
                FailWith("recording " + std::to_string(options.serials.front()) +
                         " belongs to no stored user");
        }
        exported = ExportRecordsToSpreadsheet(database, *user, options.serials, options.out, reporter);
    }
    if (!exported) Fail(1);
    std::printf("%s\n", Printable(options.out).c_str());
    std::fflush(stdout);
}

void RunIntervals(const IntervalOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(options.dir, ec)) FailWith("the folder " + options.dir + " does not exist");
    StderrReporter reporter;
    const fs::path database = ExistingDatabasePath();
    {
        // Every recording must exist before any file is written.
        CRecordDatabase db(reporter);
        OpenOrFail(db, database);
        for (const int serial : options.serials) RecordOrFail(db, serial);
    }
    const std::vector<int32_t> serials(options.serials.begin(), options.serials.end());
    std::vector<fs::path> written;
    if (!ExportIntervals(database, serials, options.dir, reporter, {}, &written)) Fail(1);
    for (const fs::path& file : written) std::printf("%s\n", Printable(file.string()).c_str());
    std::fflush(stdout);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto sheet = std::make_shared<SpreadsheetOptions>();
    CLI::App* sheetCmd = app.add_subcommand(
        "export-xlsx",
        "Write the HRV spreadsheet (.xlsx) of every recording of the users given by --user, or of the "
        "recordings SERIAL... of one user; prints the file");
    sheetCmd->add_option("--user", sheet->userIds, "User ID (repeat for more users, exported in this order)")
        ->allow_extra_args(false);
    sheetCmd->add_option("SERIAL", sheet->serials, "Serial numbers of recordings of one user");
    sheetCmd->add_option("--out", sheet->out, "The .xlsx file to write (replaced)")->required();
    sheetCmd->callback([sheet] { RunSpreadsheet(*sheet); });

    auto rri = std::make_shared<IntervalOptions>();
    CLI::App* rriCmd = app.add_subcommand(
        "export-rri",
        "Write the RR intervals (ms, one per line) of the recordings SERIAL... as <k>-RRI-<filename>.txt "
        "into DIR; prints the files");
    rriCmd->add_option("SERIAL", rri->serials, "Serial numbers of recordings")->required();
    rriCmd->add_option("--dir", rri->dir, "Existing folder for the files")->required();
    rriCmd->callback([rri] { RunIntervals(*rri); });
});

}  // namespace
}  // namespace vireon::cli
