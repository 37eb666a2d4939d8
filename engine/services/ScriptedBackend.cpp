/*
 * Works out each answer at the moment of the request, from the scripted failures first and the
 * in-memory tables second, and queues it as a closure. Pumping moves the queued closures on to
 * defer() unless the test is holding them. Because the result is captured early, changing a record
 * later does not alter an answer already waiting.
 */
#include "engine/services/ScriptedBackend.h"

namespace engine::services {

void ScriptedBackend::setRecord(const std::string& table, const std::string& objectId, core::Json fields) {
    tables_[table][objectId] = std::move(fields);
}

void ScriptedBackend::removeRecord(const std::string& table, const std::string& objectId) {
    tables_[table].erase(objectId);
}

void ScriptedBackend::failNext(BackendError error, int count) {
    for (int i = 0; i < count; ++i) failures_.push_back(error);
}

std::optional<BackendError> ScriptedBackend::takeFailure() {
    // One queue serves all three request kinds in call order. After failNext(e, 2), a fetch and
    // then an update both fail, and the third request is answered from the tables.
    if (failures_.empty()) return std::nullopt;
    BackendError e = failures_.front();
    failures_.pop_front();
    return e;
}

void ScriptedBackend::answer(std::function<void()> work) { queued_.push_back(std::move(work)); }

void ScriptedBackend::onPump() {
    if (!holding_) release();
}

void ScriptedBackend::release() {
    std::deque<std::function<void()>> batch;
    // The swap empties the queue first, so waiting() is 0 from here on. The holding flag is not
    // consulted, which lets a test release one batch and go on holding later ones.
    batch.swap(queued_);
    for (auto& w : batch) defer(std::move(w));
}

void ScriptedBackend::fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) {
    calls_.push_back({"fetch", table, objectId, {}, {}, {}});
    using Result = BackendResult<RecordReader>;
    // Not found is the starting value, so an unknown table and an unknown record both end with it.
    // A scripted failure replaces it.
    Result r = Result::failure({BackendError::kNotFound, "object not found for " + objectId});
    if (auto e = takeFailure()) {
        r = Result::failure(*e);
    } else if (auto t = tables_.find(table); t != tables_.end()) {
        if (auto rec = t->second.find(objectId); rec != t->second.end()) {
            core::Json j = rec->second;
            // The id is written into the copy only; the stored record stays as the test set it.
            if (j.is_object()) j["objectId"] = objectId;
            r = Result::success(RecordReader(std::move(j)));
        }
    }
    answer([done, r = std::move(r)] {
        if (done) done(r);
    });
}

void ScriptedBackend::findRecords(const std::string& table, const BackendQuery& query, ListCallback done) {
    calls_.push_back({"find", table, "", query.includes(), {}, {}});
    using Result = BackendResult<std::vector<RecordReader>>;
    // An unknown table is a success with an empty list. Otherwise the whole table is returned in
    // id order, since the query is only recorded through its includes.
    Result r = Result::success({});
    if (auto e = takeFailure()) {
        r = Result::failure(*e);
    } else if (auto t = tables_.find(table); t != tables_.end()) {
        for (const auto& [id, fields] : t->second) {
            core::Json j = fields;
            if (j.is_object()) j["objectId"] = id;
            r.value->emplace_back(std::move(j));
        }
    }
    answer([done, r = std::move(r)] {
        if (done) done(r);
    });
}

void ScriptedBackend::updateUserRecord(const std::string& objectId, const RecordWriter& fields,
                                       const std::string& sessionToken, UpdateCallback done) {
    calls_.push_back({"updateUser", "_User", objectId, {}, fields.fields(), sessionToken});
    using Result = BackendResult<std::string>;
    Result r = Result::success(updatedAt);
    if (auto e = takeFailure()) {
        r = Result::failure(*e);
    } else {
        // Indexing creates the user when it is absent, so updating an unknown id succeeds. Only
        // the given keys are overwritten, and a scripted failure leaves the record untouched.
        core::Json& user = tables_["_User"][objectId];
        if (!user.is_object()) user = core::Json::object();
        for (auto f = fields.fields().begin(); f != fields.fields().end(); ++f) user[f.key()] = *f;
    }
    answer([done, r = std::move(r)] {
        if (done) done(r);
    });
}

}  // namespace engine::services
