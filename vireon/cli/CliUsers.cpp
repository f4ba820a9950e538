#include "CliUsers.h"

#include <optional>

#include "CliRegistry.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::cli {

int32_t FindOwner(const std::filesystem::path& database, const std::string& id, Reporter& reporter) {
    CRecordDatabase db(reporter);
    if (!db.OpenOrCreate(database)) FailWith("cannot open the database " + database.string());
    std::optional<UserRecord> user;
    if (!db.FindUserById(id, user)) FailWith("cannot read the users of " + database.string());
    if (!user) FailWith("no user with the ID \"" + id + "\"");
    return user->serialno;
}

}  // namespace vireon::cli
