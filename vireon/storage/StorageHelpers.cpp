#include "vireon/storage/StorageHelpers.h"

#include <cstdio>

#include "vireon/storage/RecordDatabase.h"

namespace vireon {

std::optional<int32_t> FindUserSerial(const std::filesystem::path& database, const std::string& id,
                                      Reporter& reporter) {
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreate(database)) return std::nullopt;
    std::optional<UserRecord> user;
    if (!db.FindUserById(id, user) || !user) return std::nullopt;
    return user->serialno;
}

void StampUserCreation(UserRecord& user, const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2d/%.2d/%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    user.createddate = text;
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.tm_hour, t.tm_min, t.tm_sec);
    user.createdtime = text;
}

void StampUserCreation(UserRecord& user) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    StampUserCreation(user, local);
}

}  // namespace vireon
