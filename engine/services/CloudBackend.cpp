/*
 * Runs the queued answers, turns a user record into the fields of an update, and checks table
 * names and object ids. Work enters through defer() and leaves in pump() in the order it was
 * queued.
 */
#include "engine/services/CloudBackend.h"

#include <cctype>

namespace engine::services {

void CloudBackend::pump() {
    onPump();
    // Only what was queued before this call runs now; answers queued by callbacks wait a frame.
    size_t n = deferred_.size();
    // Emptiness is tested on each turn because a callback may itself call pump() and drain the
    // queue.
    for (size_t i = 0; i < n && !deferred_.empty(); ++i) {
        // Moved out and popped before it runs, since the work may push onto this same deque.
        auto work = std::move(deferred_.front());
        deferred_.pop_front();
        if (work) work();
    }
}

void CloudBackend::updateUser(const std::string& objectId, const BackendUser& user, const std::string& sessionToken,
                              UpdateCallback done) {
    RecordWriter out;
    user.write(out, false);
    updateUserRecord(objectId, out, sessionToken, std::move(done));
}

bool CloudBackend::validTableName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    // Unsigned because isalnum is undefined for negative char values.
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '_')) return false;
    }
    return true;
}

bool CloudBackend::validObjectId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id) {
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    }
    return true;
}

std::optional<BackendError> CloudBackend::checkNames(const std::string& table, const std::string& objectId) {
    if (!validTableName(table))
        return BackendError{BackendError::kInvalidRequest, "The table name is not valid."};
    // An empty id passes here although validObjectId refuses it, so a caller that needs an id must
    // test for that itself.
    if (!objectId.empty() && !validObjectId(objectId))
        return BackendError{BackendError::kInvalidRequest, "The object id is not valid."};
    return std::nullopt;
}

}  // namespace engine::services
