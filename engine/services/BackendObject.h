#pragma once
// Base of every record class the game keeps in a backend table: the backend's standard
// fields, and the two virtual steps the backend calls to read and write a record's own keys.

#include "engine/services/RecordReader.h"
#include "engine/services/RecordWriter.h"

#include <map>
#include <string>

namespace engine::services {

struct AclRights {
    bool read = false;
    bool write = false;
    bool operator==(const AclRights&) const = default;
};

class BackendObject {
public:
    virtual ~BackendObject() = default;

    // Reads the standard fields; overrides call this first, then read their own keys.
    virtual void readFields(const RecordReader& input);
    // Writes what a save or update sends. `all` also sends the permission list.
    virtual void write(RecordWriter& output, bool all) const;

    std::string objectId;
    std::string createdAt;
    std::string updatedAt;
    std::map<std::string, AclRights> acl;  // "*" for everyone, else a user id or "role:name"
};

// The backend's user record: standard user fields on top of the record base.
class BackendUser : public BackendObject {
public:
    void readFields(const RecordReader& input) override;
    void write(RecordWriter& output, bool all) const override;

    std::string username;
    std::string email;
    std::optional<bool> emailVerified;
    std::string sessionToken;  // received on sign-in; sent as a header, never as a field
};

}  // namespace engine::services
