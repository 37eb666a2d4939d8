/*
 * Exercises a record store kept in one JSON file. The first start copies a seed file into place,
 * and later starts merge in seed records that are newer than the stored ones. Requests are
 * answered through callbacks that run on pump, so a test makes a request, pumps, and then looks at
 * what the callback left in an optional. Refused requests come back as a result with an error
 * code, while a damaged file is reported in the Debug log. Each test gets its own folder holding
 * only the seed.
 */
#include "TestFolder.h"

#include "engine/core/Log.h"
#include "engine/services/EmbeddedBackend.h"

#include <gtest/gtest.h>

using namespace engine::services;
using engine::core::Debug;
using engine::core::Json;

namespace {

// PromoDlg stands before Older but was created a day later, so sorting by creation can be told
// from file order. Of the two users only Locked has a session token, which lets the tests update
// ThrongSw with an empty one.
const char* kSeed = R"({"version": 1, "classes": {
  "GameBackground": {"ThrongSw": {"showAD": true}},
  "DialogInfo": {
    "PromoDlg": {"infoTitle": "More games", "isShow": true, "createdAt": "2024-01-02 00:00:00",
                 "DialogInfoID": {"__type": "Pointer", "className": "Detail", "objectId": "D1"}},
    "Older": {"infoTitle": "Older", "isShow": false, "createdAt": "2024-01-01 00:00:00"}
  },
  "Detail": {"D1": {"text": "inline me"}},
  "_User": {"ThrongSw": {"showPromotion": true},
            "Locked": {"showPromotion": true, "sessionToken": "right-token"}}
}})";

class Switch : public BackendObject {
public:
    bool isShowAd = false;
    void readFields(const RecordReader& in) override {
        // The base class reads the common fields such as objectId, so leaving out this call would
        // lose them.
        BackendObject::readFields(in);
        // A record without the field reads as false.
        isShowAd = in.getBool("showAD").value_or(false);
    }
};

class EmbeddedBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log memory is shared by all tests in the process, so lines from an earlier one must
        // go first.
        Debug::clearMemory();
        dir.write("seed.json", kSeed);
    }
    std::string store() const { return dir.file("data/backend.json"); }
    throng_test::TestFolder dir;
};

TEST_F(EmbeddedBackendTest, FirstRunCopiesTheSeedAndAnswersOnlyOnPump) {
    EmbeddedBackend backend(store(), dir.file("seed.json"));
    ASSERT_TRUE(dir.exists("data/backend.json"));
    // The optional tells "not answered yet" from "answered with a failure", which a bare result
    // could not.
    std::optional<BackendResult<Switch>> got;
    backend.fetch<Switch>("GameBackground", "ThrongSw", [&](BackendResult<Switch> r) { got = std::move(r); });
    // The callback must not run inside fetch. It writes to a local by reference, so pump has to
    // come before that local goes out of scope.
    EXPECT_FALSE(got.has_value());
    backend.pump();
    ASSERT_TRUE(got && got->ok());
    EXPECT_TRUE(got->value->isShowAd);
    EXPECT_EQ(got->value->objectId, "ThrongSw");

    std::optional<BackendResult<RecordReader>> missing;
    backend.fetchRecord("GameBackground", "Nope", [&](BackendResult<RecordReader> r) { missing = std::move(r); });
    backend.pump();
    ASSERT_TRUE(missing && missing->failed());
    EXPECT_EQ(missing->error.code, BackendError::kNotFound);
    EXPECT_EQ(missing->error.message, "object not found for Nope");
}

TEST_F(EmbeddedBackendTest, FindIncludesPointerTargetsInOrderOfCreation) {
    EmbeddedBackend backend(store(), dir.file("seed.json"));
    std::optional<BackendResult<std::vector<RecordReader>>> got;
    backend.findRecords("DialogInfo", BackendQuery().include("DialogInfoID"), [&](auto r) { got = std::move(r); });
    backend.pump();
    ASSERT_TRUE(got && got->ok());
    ASSERT_EQ(got->value->size(), 2u);
    // Older was created on 2024-01-01 and PromoDlg on 2024-01-02, so Older comes first.
    EXPECT_EQ((*got->value)[0].getString("objectId"), "Older");
    const RecordReader& promo = (*got->value)[1];
    // Including the target does not replace the pointer; both can be read from the same record.
    EXPECT_EQ(promo.getPointer("DialogInfoID"), (BackendPointer{"Detail", "D1"}));
    ASSERT_TRUE(promo.getIncluded("DialogInfoID"));
    EXPECT_EQ(promo.getIncluded("DialogInfoID")->getString("text"), "inline me");

    std::optional<BackendResult<std::vector<RecordReader>>> filtered;
    backend.findRecords("DialogInfo", BackendQuery().equalTo("isShow", true), [&](auto r) { filtered = std::move(r); });
    backend.pump();
    ASSERT_TRUE(filtered && filtered->ok());
    ASSERT_EQ(filtered->value->size(), 1u);
    // The one record left is PromoDlg, which does have a pointer, so the target is absent because
    // of the query and not the data.
    EXPECT_FALSE((*filtered->value)[0].getIncluded("DialogInfoID"));  // not asked to include
}

TEST_F(EmbeddedBackendTest, UserUpdateIsStoredAtomicallyAndSurvivesARestart) {
    std::string when;
    {
        // The inner scope ends this backend before the file is read and a second one opens it.
        EmbeddedBackend backend(store(), dir.file("seed.json"));
        RecordWriter w;
        w.put("showPromotion", false);
        backend.updateUserRecord("ThrongSw", w, "", [&](BackendResult<std::string> r) {
            ASSERT_TRUE(r.ok()) << r.error.message;
            when = *r.value;
        });
        backend.pump();
        // A failed ASSERT in the callback only leaves the callback, so this check stops the test
        // if the update was refused or never answered.
        ASSERT_FALSE(when.empty());
    }
    Json stored = Json::parse(dir.read("data/backend.json"));
    EXPECT_EQ(stored["classes"]["_User"]["ThrongSw"]["showPromotion"], false);
    // The value handed to the callback is the very time stored in the record.
    EXPECT_EQ(stored["classes"]["_User"]["ThrongSw"]["updatedAt"], when);
    throng_test::TestFolder none;
    EmbeddedBackend again(store(), none.file("no-seed.json"));  // the store wins over the seed
    std::optional<BackendResult<RecordReader>> user;
    again.fetchRecord(EmbeddedBackend::kUserTable, "ThrongSw", [&](auto r) { user = std::move(r); });
    again.pump();
    ASSERT_TRUE(user && user->ok());
    EXPECT_EQ(user->value->getBool("showPromotion"), false);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.file("data"))) {
        ++files;
        EXPECT_EQ(e.path().filename(), "backend.json");  // no temp files left behind
    }
    // Without the count, an empty folder would pass the loop above unnoticed.
    EXPECT_EQ(files, 1);
}

// A store made from an older seed takes the seed records updated since; records written in the
// store after the seed's (a user's choice) stay.
TEST_F(EmbeddedBackendTest, SeedRecordsUpdatedSinceTheStoreWasMadeReplaceTheStoredCopies) {
    // Three cases in one merge: PromoDlg is newer in the seed (2025 against 2024) and is replaced,
    // Added is missing from the store and is copied in, and ThrongSw is newer in the store (June
    // 2025 against 2024) and stays.
    dir.write("data/backend.json", R"({"version": 1, "classes": {
      "DialogInfo": {"PromoDlg": {"infoTitle": "Old title", "updatedAt": "2024-01-01 00:00:00"}},
      "_User": {"ThrongSw": {"showPromotion": false, "updatedAt": "2025-06-01 10:00:00"}}}})");
    dir.write("new-seed.json", R"({"version": 1, "classes": {
      "DialogInfo": {"PromoDlg": {"infoTitle": "New title", "updatedAt": "2025-01-01 00:00:00"},
                     "Added": {"infoTitle": "Added", "updatedAt": "2025-01-01 00:00:00"}},
      "_User": {"ThrongSw": {"showPromotion": true, "updatedAt": "2024-01-01 00:00:00"}}}})");
    {
        // Constructing the backend is enough to merge and write the file; no pump is needed.
        EmbeddedBackend backend(store(), dir.file("new-seed.json"));
    }
    Json stored = Json::parse(dir.read("data/backend.json"));
    EXPECT_EQ(stored["classes"]["DialogInfo"]["PromoDlg"]["infoTitle"], "New title");
    EXPECT_EQ(stored["classes"]["DialogInfo"]["Added"]["infoTitle"], "Added");
    EXPECT_EQ(stored["classes"]["_User"]["ThrongSw"]["showPromotion"], false);
}

TEST_F(EmbeddedBackendTest, UserUpdatesAreRefusedWithReasons) {
    EmbeddedBackend backend(store(), dir.file("seed.json"));
    struct Case {
        std::string objectId;
        std::string token;
        std::string field;
        int code;
        std::string message;
    };
    // Each case breaks a single rule, so the code and message show which check refused it: a wrong
    // token, an unknown user, a field that cannot be written, and an id that is not a valid name.
    const Case cases[] = {
        {"Locked", "wrong", "showPromotion", 206, "The session token does not belong to this user."},
        {"Ghost", "", "showPromotion", 101, "object not found for Ghost"},
        {"ThrongSw", "", "objectId", 105, "The field \"objectId\" cannot be written."},
        {"../etc", "", "showPromotion", BackendError::kInvalidRequest, "The user's object id is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectId);
        RecordWriter w;
        w.put(c.field, false);
        std::optional<BackendResult<std::string>> got;
        backend.updateUserRecord(c.objectId, w, c.token, [&](auto r) { got = std::move(r); });
        backend.pump();
        ASSERT_TRUE(got && got->failed());
        EXPECT_EQ(got->error.code, c.code);
        EXPECT_EQ(got->error.message, c.message);
    }
    Json stored = Json::parse(dir.read("data/backend.json"));
    // The refused update tried to write false, so true shows that nothing reached the file.
    EXPECT_EQ(stored["classes"]["_User"]["Locked"]["showPromotion"], true);
}

TEST_F(EmbeddedBackendTest, CorruptStoreIsReportedKeptAsBackupAndReadAsEmpty) {
    // Three kinds of damage: JSON that is cut off, valid JSON that is not an object, and an object
    // whose classes entry is not one.
    const std::string cases[] = {"{\"classes\": {\"GameBackground\": ", "[1, 2]", "{\"classes\": 7}"};
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        throng_test::TestFolder d;
        d.write("backend.json", content);
        Debug::clearMemory();
        EmbeddedBackend backend(d.file("backend.json"), dir.file("seed.json"));
        ASSERT_EQ(Debug::texts().size(), 1u);
        const std::string line = Debug::texts()[0];
        EXPECT_EQ(line.rfind("Backend store " + d.file("backend.json") + " is corrupt (", 0), 0u) << line;
        EXPECT_NE(line.find("); it was kept as " + d.file("backend.json.corrupt") + " and the store starts empty."),
                  std::string::npos)
            << line;
        EXPECT_EQ(d.read("backend.json.corrupt"), content);
        // The seed does hold a GameBackground record, so zero shows that a corrupt store is not
        // filled from the seed again.
        EXPECT_EQ(backend.recordCount("GameBackground"), 0u);
        std::optional<BackendResult<RecordReader>> got;
        backend.fetchRecord("GameBackground", "ThrongSw", [&](auto r) { got = std::move(r); });
        backend.pump();
        ASSERT_TRUE(got && got->failed());
        EXPECT_EQ(got->error.code, BackendError::kNotFound);
        RecordWriter w;
        w.put("showAD", true);
        EXPECT_TRUE(backend.putRecord("GameBackground", "ThrongSw", w));  // a fresh store is written beside the backup
        EXPECT_EQ(d.read("backend.json.corrupt"), content);
    }
}

TEST_F(EmbeddedBackendTest, InvalidNamesNeverReachTheStore) {
    EmbeddedBackend backend(store(), dir.file("seed.json"));
    std::vector<BackendError> errors;
    auto keep = [&](BackendResult<RecordReader> r) { errors.push_back(r.error); };
    backend.fetchRecord("../GameBackground", "ThrongSw", keep);
    backend.fetchRecord("GameBackground", "a/b", keep);
    backend.fetchRecord("GameBackground", "", keep);
    backend.pump();
    // Refused requests are still answered through their callbacks, so a caller has one path for
    // errors.
    ASSERT_EQ(errors.size(), 3u);
    // The code differs from kNotFound: a bad name is turned down as a request, not reported as a
    // missing record.
    for (const auto& e : errors) EXPECT_EQ(e.code, BackendError::kInvalidRequest);
}

}  // namespace
