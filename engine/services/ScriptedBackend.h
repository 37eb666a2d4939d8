#pragma once
// A backend for tests: records are set by the test, every request is recorded, answers wait
// in a queue until pump() (or until the test releases them when holding), and the test can
// make the next requests fail with a chosen error.

#include "engine/services/CloudBackend.h"

#include "engine/core/Json.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace engine::services {

class ScriptedBackend : public CloudBackend {
public:
    struct Call {
        std::string kind;  // "fetch", "find", "updateUser"
        std::string table;
        std::string objectId;
        std::vector<std::string> includes;
        core::Json fields;          // for updateUser
        std::string sessionToken;   // for updateUser
    };

    void fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) override;
    void findRecords(const std::string& table, const BackendQuery& query, ListCallback done) override;
    void updateUserRecord(const std::string& objectId, const RecordWriter& fields, const std::string& sessionToken,
                          UpdateCallback done) override;

    void setRecord(const std::string& table, const std::string& objectId, core::Json fields);
    void removeRecord(const std::string& table, const std::string& objectId);
    // The next `count` requests fail with this error.
    void failNext(BackendError error, int count = 1);
    // While holding, answers stay queued through pump() until release() (or forever: "never answered").
    void hold(bool on) { holding_ = on; }
    void release();
    size_t waiting() const { return queued_.size(); }
    const std::vector<Call>& calls() const { return calls_; }
    std::string updatedAt = "2024-01-01 00:00:00";

private:
    void answer(std::function<void()> work);
    std::optional<BackendError> takeFailure();
    void onPump() override;

    std::map<std::string, std::map<std::string, core::Json>> tables_;
    std::vector<Call> calls_;
    std::deque<BackendError> failures_;
    std::deque<std::function<void()>> queued_;
    bool holding_ = false;
};

}  // namespace engine::services
