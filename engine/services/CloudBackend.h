#pragma once
// The cloud backend the game reads its switches and promotion record from: fetch a record
// by table and object id, find records with a query, update a user. Every answer arrives
// later, on the main thread, inside pump(), as a result or an error with a message.

#include "engine/services/BackendObject.h"
#include "engine/services/BackendQuery.h"
#include "engine/services/BackendTypes.h"
#include "engine/services/RecordReader.h"
#include "engine/services/RecordWriter.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine::services {

class CloudBackend {
public:
    using RecordCallback = std::function<void(BackendResult<RecordReader>)>;
    using ListCallback = std::function<void(BackendResult<std::vector<RecordReader>>)>;
    using UpdateCallback = std::function<void(BackendResult<std::string>)>;  // the new update time

    virtual ~CloudBackend() = default;

    virtual void fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) = 0;
    virtual void findRecords(const std::string& table, const BackendQuery& query, ListCallback done) = 0;
    virtual void updateUserRecord(const std::string& objectId, const RecordWriter& fields,
                                  const std::string& sessionToken, UpdateCallback done) = 0;

    // Runs the answers that are in. The frame calls it once per frame.
    void pump();

    // Receiver of the backend's own debug lines (never with keys or tokens).
    void setDebugReceiver(std::function<void(std::string_view)> receiver) { debug_ = std::move(receiver); }

    template <class T>
    void fetch(const std::string& table, const std::string& objectId, std::function<void(BackendResult<T>)> done) {
        static_assert(std::is_base_of_v<BackendObject, T>);
        fetchRecord(table, objectId, [done = std::move(done)](BackendResult<RecordReader> r) {
            if (!done) return;
            if (!r.ok()) return done(BackendResult<T>::failure(r.error));
            T record;
            record.readFields(*r.value);
            done(BackendResult<T>::success(std::move(record)));
        });
    }

    template <class T>
    void find(const std::string& table, const BackendQuery& query,
              std::function<void(BackendResult<std::vector<T>>)> done) {
        static_assert(std::is_base_of_v<BackendObject, T>);
        findRecords(table, query, [done = std::move(done)](BackendResult<std::vector<RecordReader>> r) {
            if (!done) return;
            if (!r.ok()) return done(BackendResult<std::vector<T>>::failure(r.error));
            std::vector<T> records(r.value->size());
            for (size_t i = 0; i < records.size(); ++i) records[i].readFields((*r.value)[i]);
            done(BackendResult<std::vector<T>>::success(std::move(records)));
        });
    }

    // Sends what the user record writes (write(output, false)) under the session token.
    void updateUser(const std::string& objectId, const BackendUser& user, const std::string& sessionToken,
                    UpdateCallback done);

    // Table names: a letter or '_' then letters, digits, '_' (at most 64). Object ids:
    // letters, digits, '_' and '-' (1 to 64). Anything else is refused before it reaches a path.
    static bool validTableName(std::string_view name);
    static bool validObjectId(std::string_view id);

protected:
    // Queues work for the next pump(), so even instant answers arrive later like network ones.
    void defer(std::function<void()> work) { deferred_.push_back(std::move(work)); }
    void debug(std::string_view line) const {
        if (debug_) debug_(line);
    }
    virtual void onPump() {}
    static std::optional<BackendError> checkNames(const std::string& table, const std::string& objectId);

private:
    std::deque<std::function<void()>> deferred_;
    std::function<void(std::string_view)> debug_;
};

}  // namespace engine::services
