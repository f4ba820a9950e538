/*
 * Once per test program, a database is built in a temporary folder with one user, and the sample
 * recordings are run through FileProcess for that user. The archive lives in a function-local
 * static pointer and is published only after every step has succeeded. A failed step therefore
 * leaves it null, and SetUp then fails each test with a message. Each test copies the archived
 * database over its own default database, so changes never reach other tests.
 */
#include "tests/views/StoredRecordsTest.h"

#include "tests/support/SampleRecordings.h"
#include "vireon/common/Reporter.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::test {
namespace fs = std::filesystem;

namespace {

struct Archive {
    TempFolder folder{"vireon-views-archive"};
    std::vector<int32_t> serials;
    UserRecord owner;
    fs::path Database() const { return folder.Path() / "database.db"; }
};

// A function-local static, so every fixture that derives from this one shares the same archive for
// the whole program.
std::unique_ptr<Archive>& TheArchive() {
    static std::unique_ptr<Archive> archive;
    return archive;
}

}  // namespace

void StoredRecordsTest::SetUpTestSuite() {
    // SetUpTestSuite runs once per derived suite, so later suites reuse the archive already built.
    if (TheArchive()) return;
    auto archive = std::make_unique<Archive>();
    CollectingReporter reporter;
    {
        CRecordDatabase db(reporter);
        ASSERT_TRUE(db.OpenOrCreate(archive->Database()));
        archive->owner.id = "V-17";
        archive->owner.name = "anna.berg@example.org";
        archive->owner.dob = "1961/04/23";
        archive->owner.sex = "Female";
        archive->owner.weight = "64";
        archive->owner.height = "171";
        archive->owner.note = "Seen after exercise";
        ASSERT_TRUE(db.InsertUser(archive->owner));
    }
    FileProcessOptions options;
    options.deleteRawFiles = false;
    options.workDirectory = archive->folder.Path() / "work";
    options.rejectedDirectory = archive->folder.Path() / "rejected";
    fs::create_directories(options.workDirectory);
    const FileProcessResult result = FileProcess(SampleRecordings(VIREON_SAMPLES), archive->owner.serialno,
                                                 archive->Database(), reporter, options);
    ASSERT_TRUE(result.stored);
    ASSERT_FALSE(result.records.empty());
    for (const RecordSummary& s : result.records) archive->serials.push_back(s.serialno);
    // Reaching this point means every ASSERT above passed. An early return destroys the partial
    // archive and leaves the pointer null.
    TheArchive() = std::move(archive);
}

void StoredRecordsTest::SetUp() {
    ASSERT_TRUE(TheArchive()) << "the sample recordings could not be stored";
    // Overwriting gives each test a fresh copy of the archived database.
    fs::copy_file(TheArchive()->Database(), Database(), fs::copy_options::overwrite_existing);
}

// These two accessors dereference the archive without a check, so they are valid only once SetUp
// has asserted that it exists.
const std::vector<int32_t>& StoredRecordsTest::Serials() { return TheArchive()->serials; }
const UserRecord& StoredRecordsTest::Owner() { return TheArchive()->owner; }

}  // namespace vireon::test
