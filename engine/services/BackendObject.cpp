/*
 * Converts backend objects and users between records and fields. Each user method runs the base
 * one first, so the shared fields and the ACL are handled in one place.
 */
#include "engine/services/BackendObject.h"

namespace engine::services {

void BackendObject::readFields(const RecordReader& input) {
    objectId = input.getString("objectId").value_or("");
    createdAt = input.getString("createdAt").value_or("");
    updatedAt = input.getString("updatedAt").value_or("");
    // Cleared first so that entries from an earlier read do not survive.
    acl.clear();
    if (auto a = input.getObject("ACL")) {
        for (const std::string& who : a->keys()) {
            if (auto rights = a->getObject(who)) {
                acl[who] = AclRights{rights->getBool("read").value_or(false), rights->getBool("write").value_or(false)};
            }
        }
    }
}

void BackendObject::write(RecordWriter& output, bool all) const {
    // The ACL goes out only in a full write, and an empty one is left out.
    if (!all || acl.empty()) return;
    core::Json a = core::Json::object();
    for (const auto& [who, rights] : acl) {
        core::Json r = core::Json::object();
        // Only granted rights are written: read without write becomes {"read": true}, and
        // readFields() takes the absent one as false.
        if (rights.read) r["read"] = true;
        if (rights.write) r["write"] = true;
        a[who] = r;
    }
    output.putObject("ACL", std::move(a));
}

void BackendUser::readFields(const RecordReader& input) {
    BackendObject::readFields(input);
    username = input.getString("username").value_or("");
    email = input.getString("email").value_or("");
    emailVerified = input.getBool("emailVerified");
    // Unlike the fields above, a record without a token keeps the current one.
    if (auto token = input.getString("sessionToken")) sessionToken = *token;
}

void BackendUser::write(RecordWriter& output, bool all) const {
    BackendObject::write(output, all);
    if (!username.empty()) output.put("username", username);
    if (!email.empty()) output.put("email", email);
}

}  // namespace engine::services
