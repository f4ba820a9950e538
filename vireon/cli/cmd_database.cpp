// vireon-cli users, add-user, records, show: the users and recordings of the
// record database.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliOutput.h"
#include "CliRegistry.h"
#include "vireon/common/TextHelpers.h"
#include "vireon/storage/RecordDatabase.h"
#include "vireon/storage/StorageHelpers.h"

namespace vireon::cli {
namespace {

using nlohmann::json;

// A float as the shortest decimal that reads back as the same float.
double JsonFloat(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

// Listings only read: they open an existing database and never create one.
std::filesystem::path OpenExistingOrFail(CRecordDatabase& db) {
    const std::filesystem::path file = ExistingDatabasePath();
    if (!db.OpenExisting(file)) FailWith("cannot open the database " + file.string());
    return file;
}

UserRecord UserOrFail(CRecordDatabase& db, const std::filesystem::path& file, const std::string& id) {
    std::optional<UserRecord> user;
    if (!db.FindUserById(id, user)) FailWith("cannot read the users of " + file.string());
    if (!user) FailWith("no user with the ID \"" + id + "\"");
    return *user;
}

json UserJson(const UserRecord& u) {
    return {{"serialno", u.serialno},
            {"name", u.name},
            {"id", u.id},
            {"dob", u.dob},
            {"sex", u.sex},
            {"height", u.height},
            {"weight", u.weight},
            {"note", u.note},
            {"createddate", u.createddate},
            {"createdtime", u.createdtime}};
}

json SummaryJson(const RecordSummary& r) {
    return {{"serialno", r.serialno},
            {"patientno", r.patientno},
            {"filename", r.filename},
            {"date", r.date},
            {"time", r.time},
            {"hr", r.hr},
            {"st", r.st},
            {"sdnn", r.sdnn},
            {"type", r.type},
            {"finding", r.finding}};
}

// ---- users ----

void RunUsers(bool asJson) {
    StderrReporter reporter;
    CRecordDatabase db(reporter);
    const std::filesystem::path file = OpenExistingOrFail(db);
    std::vector<UserRecord> users;
    if (!db.LoadUsers(users)) FailWith("cannot read the users of " + file.string());
    if (asJson) {
        json list = json::array();
        for (const UserRecord& u : users) list.push_back(UserJson(u));
        PrintJson({{"users", list}});
        return;
    }
    std::printf("%-7s %-16s %-28s %-12s %-7s %-7s %-7s %s\n", "SERIAL", "ID", "EMAIL", "DOB", "SEX", "HEIGHT",
                "WEIGHT", "CREATED");
    for (const UserRecord& u : users)
        std::printf("%-7d %-16s %-28s %-12s %-7s %-7s %-7s %s %s\n", u.serialno, Printable(u.id).c_str(),
                    Printable(u.name).c_str(), Printable(u.dob).c_str(), Printable(u.sex).c_str(),
                    Printable(u.height).c_str(), Printable(u.weight).c_str(),
                    Printable(u.createddate).c_str(), Printable(u.createdtime).c_str());
}

// ---- add-user ----

struct AddUserOptions {
    std::string email, id, dob, sex = "Male", height, weight, note;
};

void RunAddUser(const AddUserOptions& o) {
    UserRecord user;
    // The user dialog's checks: both required, leading blanks removed, ID unused.
    user.name = TrimLeft(o.email);
    user.id = TrimLeft(o.id);
    if (user.name.empty()) FailWith("the e-mail address (--email) must not be empty");
    if (user.id.empty()) FailWith("the user ID (--id) must not be empty");
    user.dob = o.dob;
    user.sex = o.sex;
    user.height = o.height;
    user.weight = o.weight;
    user.note = o.note;
    StampUserCreation(user);

    StderrReporter reporter;
    CRecordDatabase db(reporter);
    // Adding the first user creates the database.
    const std::filesystem::path file = DatabasePath();
    if (!db.OpenOrCreate(file)) FailWith("cannot open the database " + file.string());
    bool taken = false;
    if (!db.UserIdExists(user.id, taken)) FailWith("cannot read the users of " + file.string());
    if (taken) FailWith("The ID:" + user.id + " has been registered, please enter another ID.");
    if (!db.InsertUser(user)) FailWith("the user was not stored");
    std::printf("%d\n", user.serialno);
    std::fflush(stdout);
}

// ---- records ----

void RunRecords(const std::string& id, bool asJson) {
    StderrReporter reporter;
    CRecordDatabase db(reporter);
    const std::filesystem::path file = OpenExistingOrFail(db);
    const UserRecord user = UserOrFail(db, file, id);
    std::vector<RecordSummary> list;
    if (!db.LoadRecordSummaries(user.serialno, list)) FailWith("cannot read the recordings of user " + id);
    if (asJson) {
        json records = json::array();
        for (const RecordSummary& r : list) records.push_back(SummaryJson(r));
        PrintJson({{"user", UserJson(user)}, {"records", records}});
        return;
    }
    std::printf("%-7s %-20s %-10s %-5s %-4s %-6s %-5s %-4s %s\n", "SERIAL", "FILENAME", "DATE", "TIME", "HR",
                "ST", "SDNN", "IHB", "FINDING");
    for (const RecordSummary& r : list)
        std::printf("%-7d %-20s %-10s %-5s %-4s %-6s %-5s %-4s %s\n", r.serialno,
                    Printable(r.filename).c_str(), Printable(r.date).c_str(), Printable(r.time).c_str(),
                    Printable(r.hr).c_str(), Printable(r.st).c_str(), Printable(r.sdnn).c_str(),
                    Printable(r.type).c_str(), Printable(r.finding).c_str());
}

// ---- show ----

json ConfigJson(const AnalysisConfig& c) {
    return {{"VLF1", JsonFloat(c.VLF1)}, {"VLF2", JsonFloat(c.VLF2)}, {"LF1", JsonFloat(c.LF1)},
            {"LF2", JsonFloat(c.LF2)},   {"HF1", JsonFloat(c.HF1)},   {"HF2", JsonFloat(c.HF2)},
            {"Method", c.Method},        {"Lamda", c.Lamda},          {"AROrder", c.AROrder},
            {"RS", JsonFloat(c.RS)}};
}

void RunShow(int serial, bool asJson) {
    StderrReporter reporter;
    CRecordDatabase db(reporter);
    OpenExistingOrFail(db);
    std::optional<RecordEntry> loaded;
    if (!db.LoadRecordFields(serial, loaded)) FailWith("cannot read recording " + std::to_string(serial));
    if (!loaded) FailWith("no recording with the serial number " + std::to_string(serial));
    const RecordEntry& entry = *loaded;

    if (asJson) {
        json summary = SummaryJson(entry);
        summary["length"] = entry.length;
        summary["intervalCount"] = entry.intervalCount;
        summary["firstBeat"] = entry.firstBeat;
        summary["gain"] = JsonFloat(entry.gain);
        json hrv = json::array();
        for (float v : entry.hrv.value) hrv.push_back(JsonFloat(v));
        hrv.push_back(entry.hrv.N);
        PrintJson({{"record", summary}, {"settings", ConfigJson(entry.config)}, {"hrv", hrv}});
        return;
    }
    const AnalysisConfig& c = entry.config;
    std::printf(
        "serial      %d\nuser        %d\nfilename    %s\ndate        %s\ntime        %s\nhr          %s\n"
        "st          %s\nsdnn        %s\nIHB         %s\nfinding     %s\nlength      %d\nintervals   %d\n"
        "first beat  %d\ngain        %g\n",
        entry.serialno, entry.patientno, Printable(entry.filename).c_str(), Printable(entry.date).c_str(),
        Printable(entry.time).c_str(), Printable(entry.hr).c_str(), Printable(entry.st).c_str(),
        Printable(entry.sdnn).c_str(), Printable(entry.type).c_str(), Printable(entry.finding).c_str(),
        entry.length, entry.intervalCount, entry.firstBeat, static_cast<double>(entry.gain));
    std::printf("settings    VLF %g~%g  LF %g~%g  HF %g~%g  Method %d  Lamda %d  AROrder %d  RS %g\n",
                JsonFloat(c.VLF1), JsonFloat(c.VLF2), JsonFloat(c.LF1), JsonFloat(c.LF2), JsonFloat(c.HF1),
                JsonFloat(c.HF2), c.Method, c.Lamda, c.AROrder, JsonFloat(c.RS));
    for (int j = 0; j < 59; ++j)
        std::printf("hrv[%d]%s %.9g\n", j, j < 10 ? " " : "", JsonFloat(entry.hrv.value[j]));
    std::printf("hrv[59] %d\n", entry.hrv.N);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto usersJson = std::make_shared<bool>(false);
    CLI::App* users = app.add_subcommand("users", "List the users (descending ID order)");
    users->add_flag("--json", *usersJson, "Print one JSON object");
    users->callback([usersJson] { RunUsers(*usersJson); });

    auto add = std::make_shared<AddUserOptions>();
    CLI::App* addUser = app.add_subcommand("add-user", "Add a user; prints the new serial number");
    addUser->add_option("--email", add->email, "E-mail address")->required();
    addUser->add_option("--id", add->id, "User ID (must not be in use)")->required();
    addUser->add_option("--dob", add->dob, "Date of birth (free text)");
    addUser->add_option("--sex", add->sex, "Male or Female (default Male)")
        ->check(CLI::IsMember({"Male", "Female"}));
    addUser->add_option("--height", add->height, "Height (free text)");
    addUser->add_option("--weight", add->weight, "Weight (free text)");
    addUser->add_option("--note", add->note, "Note (free text)");
    addUser->callback([add] { RunAddUser(*add); });

    struct RecordsOptions {
        std::string id;
        bool json = false;
    };
    auto rec = std::make_shared<RecordsOptions>();
    CLI::App* records = app.add_subcommand("records", "List a user's recordings, newest first");
    records->add_option("--user", rec->id, "User ID")->required();
    records->add_flag("--json", rec->json, "Print one JSON object");
    records->callback([rec] { RunRecords(rec->id, rec->json); });

    struct ShowOptions {
        int serial = 0;
        bool json = false;
    };
    auto show = std::make_shared<ShowOptions>();
    CLI::App* showCmd =
        app.add_subcommand("show", "Show one recording: summary, settings and the 60 HRV values");
    showCmd->add_option("SERIAL", show->serial, "Serial number of the recording")->required();
    showCmd->add_flag("--json", show->json, "Print one JSON object");
    showCmd->callback([show] { RunShow(show->serial, show->json); });
});

}  // namespace
}  // namespace vireon::cli
