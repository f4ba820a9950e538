#include "vireon/storage/UserDatabaseFile.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace fs = std::filesystem;

std::string SafeFileNamePart(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '@')
            out += '#';
        else if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            out += '_';
        else
            out += c;
    }
    if (!out.empty() && out.front() == '.') out.front() = '_';
    return out;
}

std::string UserDatabaseFileName(const UserRecord& user, const std::tm& day) {
    char date[32];
    std::snprintf(date, sizeof date, "%.4d%.2d%.2d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return SafeFileNamePart(user.name) + "-" + date + ".db";
}

bool CreateUserDatabaseFile(const UserRecord& user, const fs::path& database, const fs::path& directory,
                            Reporter& reporter, fs::path& madeFile) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const fs::path file = directory / UserDatabaseFileName(user, today);

    auto fail = [&]() {
        std::error_code ignored;
        fs::remove(file, ignored);
        reporter.Report("Error", "Could not create database file!", ReportIcon::Warning);
        return false;
    };

    std::error_code ec;
    if (!fs::is_regular_file(database, ec) || fs::equivalent(database, file, ec)) return fail();
    fs::copy_file(database, file, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail();

    CRecordDatabase copy(reporter);
    if (!copy.Open(file)) return fail();
    std::vector<UserRecord> users;
    if (!copy.LoadUsers(users)) return fail();
    // Every other user must be gone and the freed pages wiped before the file may
    // leave the machine.
    for (const UserRecord& other : users)
        if (other.serialno != user.serialno && !copy.DeleteUser(other)) return fail();
    if (!copy.Compact()) return fail();
    copy.Close();
    madeFile = file;
    return true;
}

}  // namespace vireon
