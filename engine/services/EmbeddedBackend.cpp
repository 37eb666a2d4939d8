/*
 * Answers record queries and updates from classes_, an in-memory JSON object that mirrors a store
 * file. The constructor fills it through load(), which parses the store, or the seed when there is
 * no store, and lets adoptStore() drop malformed entries. Reads copy records out of classes_; the
 * two write methods change it, call save() and put the old contents back when saving fails. The
 * callback methods hand defer() a finished result, so later writes do not alter it. writable_
 * turns false when load() has to leave an existing file in place, and save() then refuses.
 */
#include "engine/services/EmbeddedBackend.h"

#include "engine/core/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/services/JsonReader.h"

#include <algorithm>
#include <ctime>

namespace engine::services {
namespace {

// One such field makes updateUserRecord() refuse the whole update. rfind() from position 0 tests
// the prefix alone, so "__type" is refused and "a__b" is not.
bool reservedField(const std::string& key) {
    return key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "sessionToken" || key.empty() ||
           key.rfind("__", 0) == 0;
}

// Applies to reading and parsing, for store and seed alike; 16u << 20 is 16 * 1,048,576 =
// 16,777,216 bytes.
JsonLimits storeLimits() {
    JsonLimits l;
    l.maxBytes = 16u << 20;
    l.maxDepth = 64;
    return l;
}

}  // namespace

// UTC, with zero-padded parts from year down to second, so comparing two of these strings as text
// compares their times. findRecords() and takeNewerSeedRecords() rely on that order.
std::string EmbeddedBackend::now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

EmbeddedBackend::EmbeddedBackend(std::string storePath, std::string seedPath) : storePath_(std::move(storePath)) {
    load(seedPath);
}

// Builds a cleaned copy and assigns classes_ only on success, so a false return leaves the current
// tables as they were.
bool EmbeddedBackend::adoptStore(core::Json data, std::string& why) {
    if (!data.is_object()) {
        why = "it does not hold a JSON object";
        return false;
    }
    auto c = data.find("classes");
    if (c == data.end()) {
        classes_ = core::Json::object();
        return true;
    }
    if (!c->is_object()) {
        why = "its \"classes\" entry is not an object";
        return false;
    }
    core::Json clean = core::Json::object();
    size_t skipped = 0;
    // A bad entry does not cost its neighbours: a table that is not an object counts as one
    // skipped entry, and a record that is, say, the number 5 is dropped alone. save() writes only
    // what is kept here, so dropped entries are gone from the file after the next save.
    for (auto t = c->begin(); t != c->end(); ++t) {
        if (!validTableName(t.key()) || !t->is_object()) {
            ++skipped;
            continue;
        }
        core::Json table = core::Json::object();
        for (auto r = t->begin(); r != t->end(); ++r) {
            if (!validObjectId(r.key()) || !r->is_object()) {
                ++skipped;
                continue;
            }
            table[r.key()] = *r;
        }
        clean[t.key()] = std::move(table);
    }
    if (skipped > 0) {
        core::Debug::logWarning("Backend store " + storePath_ + ": " + std::to_string(skipped) +
                                " entries with invalid names or values were ignored.");
    }
    classes_ = std::move(clean);
    return true;
}

void EmbeddedBackend::load(const std::string& seedPath) {
    core::AtomicFile::removeStaleTemps(storePath_);  // left by games that were killed mid-write
    std::string error;
    // No text means there is no file; text together with an error means the file exists but could
    // not be read. Only the first case may lead to the seed, because seeding ends in save(), which
    // would write over the existing file.
    std::optional<std::string> text = core::AtomicFile::read(storePath_, &error, storeLimits().maxBytes);
    if (!text) {
        if (seedPath.empty()) return;
        std::string seedError;
        std::optional<std::string> seed = core::AtomicFile::read(seedPath, &seedError, storeLimits().maxBytes);
        if (!seed || !seedError.empty()) {
            core::Debug::logWarning("Backend seed " + seedPath + " cannot be read" +
                                    (seedError.empty() ? std::string(": it does not exist") : ": " + seedError) +
                                    "; the store starts empty.");
            return;
        }
        JsonParseResult p = JsonReader::parse(*seed, storeLimits());
        std::string why;
        if (!p.ok || !adoptStore(std::move(p.value), why)) {
            core::Debug::logWarning("Backend seed " + seedPath + " is malformed (" + (p.ok ? why : p.error) +
                                    "); the store starts empty.");
            classes_ = core::Json::object();
            return;
        }
        // Writes the store at once, so that the next start finds it. If this fails, the seed's
        // records still serve this session from memory.
        std::string saveError;
        if (!save(&saveError)) core::Debug::logWarning("Backend store cannot be created: " + saveError + ".");
        return;
    }
    if (!error.empty()) {
        // Blocks every later save(), so putRecord() and updateUserRecord() fail and undo their
        // change.
        writable_ = false;
        core::Debug::logWarning("Backend store " + storePath_ + " cannot be read (" + error +
                                "); it is left untouched and the store starts empty.");
        return;
    }
    JsonParseResult p = JsonReader::parse(*text, storeLimits());
    std::string why;
    if (p.ok && adoptStore(std::move(p.value), why)) {
        takeNewerSeedRecords(seedPath);
        return;
    }
    classes_ = core::Json::object();
    // After a successful backup writable_ stays true, so the next save() makes a fresh store under
    // the same path. The seed is not consulted here.
    std::string backup = core::AtomicFile::keepAsBackup(storePath_);
    std::string reason = p.ok ? why : p.error;
    if (backup.empty()) {
        writable_ = false;
        core::Debug::logWarning("Backend store " + storePath_ + " is corrupt (" + reason +
                                "); it could not be moved aside, so it is left untouched and the store starts empty.");
    } else {
        core::Debug::logWarning("Backend store " + storePath_ + " is corrupt (" + reason + "); it was kept as " +
                                backup + " and the store starts empty.");
    }
}

void EmbeddedBackend::takeNewerSeedRecords(const std::string& seedPath) {
    // The seed stands for the records the studio keeps on its backend: a seed record that was
    // updated after the stored copy replaces it, as a fetch from the real backend would; a
    // record written here later (say, a user's choice) stays.
    if (seedPath.empty()) return;
    std::optional<std::string> seed = core::AtomicFile::read(seedPath, nullptr, storeLimits().maxBytes);
    if (!seed) return;
    JsonParseResult p = JsonReader::parse(*seed, storeLimits());
    if (!p.ok || !p.value.is_object() || !p.value.contains("classes") || !p.value["classes"].is_object()) return;
    bool changed = false;
    for (const auto& [table, records] : p.value["classes"].items()) {
        if (!records.is_object()) continue;
        for (const auto& [id, record] : records.items()) {
            if (!record.is_object() || !record.contains("updatedAt") || !record["updatedAt"].is_string()) continue;
            const core::Json* have = nullptr;
            if (classes_.contains(table) && classes_[table].is_object() && classes_[table].contains(id)) {
                have = &classes_[table][id];
            }
            // A stored copy without a text "updatedAt" counts as "", which sorts before any other
            // text, so the seed's record replaces it. Equal times keep the stored copy.
            std::string stored = have && have->is_object() && have->contains("updatedAt") && (*have)["updatedAt"].is_string()
                                     ? (*have)["updatedAt"].get<std::string>()
                                     : std::string();
            if (have && stored >= record["updatedAt"].get<std::string>()) continue;
            classes_[table][id] = record;
            changed = true;
        }
    }
    std::string saveError;
    if (changed && !save(&saveError)) core::Debug::logWarning("Backend store cannot be updated: " + saveError + ".");
}

bool EmbeddedBackend::save(std::string* error) {
    if (!writable_) {
        if (error) *error = "the store file was not readable, so it is not written over";
        return false;
    }
    core::Json doc = {{"version", 1}, {"classes", classes_}};
    return core::AtomicFile::write(storePath_, JsonReader::dump(doc, 2) + "\n", error);
}

size_t EmbeddedBackend::recordCount(const std::string& table) const {
    auto t = classes_.find(table);
    return t == classes_.end() ? 0 : t->size();
}

// Replaces each named pointer field, in a copy, with the record it points to. Targets come from
// classes_ as stored, so pointers inside an included record stay pointers. A pointer whose table
// or record is missing is left as it is.
core::Json EmbeddedBackend::withIncludes(const core::Json& record, const std::vector<std::string>& includes) const {
    core::Json out = record;
    for (const std::string& field : includes) {
        RecordReader r(out);
        auto p = r.getPointer(field);
        if (!p) continue;
        auto t = classes_.find(p->className);
        if (t == classes_.end()) continue;
        auto target = t->find(p->objectId);
        if (target == t->end()) continue;
        core::Json inlined = *target;
        inlined["__type"] = "Object";
        inlined["className"] = p->className;
        inlined["objectId"] = p->objectId;
        out[field] = std::move(inlined);
    }
    return out;
}

void EmbeddedBackend::fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) {
    using Result = BackendResult<RecordReader>;
    std::optional<BackendError> bad = checkNames(table, objectId);
    // checkNames() lets an empty id through, which findRecords() depends on when it passes "", so
    // a fetch has to test for it separately.
    if (!bad && objectId.empty()) bad = BackendError{BackendError::kInvalidRequest, "The object id is empty."};
    Result result = Result::failure(bad.value_or(BackendError{}));
    if (!bad) {
        auto t = classes_.find(table);
        if (t == classes_.end() || !t->contains(objectId)) {
            result = Result::failure({BackendError::kNotFound, "object not found for " + objectId});
        } else {
            core::Json record = (*t)[objectId];
            record["objectId"] = objectId;
            result = Result::success(RecordReader(std::move(record)));
        }
    }
    debug("fetch " + table + "/" + objectId);
    defer([done, result = std::move(result)] {
        if (done) done(result);
    });
}

void EmbeddedBackend::findRecords(const std::string& table, const BackendQuery& query, ListCallback done) {
    using Result = BackendResult<std::vector<RecordReader>>;
    std::optional<BackendError> bad = checkNames(table, "");
    Result result = Result::failure(bad.value_or(BackendError{}));
    if (!bad) {
        std::vector<std::pair<std::string, core::Json>> rows;
        // An unknown table gives a successful, empty list, whereas fetchRecord() answers that the
        // object is not found.
        if (auto t = classes_.find(table); t != classes_.end()) {
            for (auto r = t->begin(); r != t->end(); ++r) {
                bool match = true;
                // Every condition must equal the stored value; a record that lacks the field does
                // not match, and a query without conditions matches all.
                for (auto c = query.conditions().begin(); c != query.conditions().end() && match; ++c) {
                    auto v = r->find(c.key());
                    match = v != r->end() && *v == *c;
                }
                if (match) rows.emplace_back(r.key(), *r);
            }
        }
        auto created = [](const core::Json& j) {
            auto c = j.find("createdAt");
            return c != j.end() && c->is_string() ? c->get<std::string>() : std::string();
        };
        // Oldest first, with the id deciding between equal times, so that paging by skip and limit
        // meets the same order on each call. Records without a text "createdAt" come first.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            return std::make_pair(created(a.second), a.first) < std::make_pair(created(b.second), b.first);
        });
        // A negative skip counts as 0 and a negative limit as 100, while limit 0 returns nothing.
        // With 5 matches, skip 3 and limit 100 the loop takes i = 3 and 4; skip 7 gives an empty
        // list.
        size_t skip = static_cast<size_t>(std::max(0, query.skipCount()));
        size_t limit = query.limitCount() < 0 ? 100 : static_cast<size_t>(query.limitCount());
        std::vector<RecordReader> records;
        for (size_t i = skip; i < rows.size() && records.size() < limit; ++i) {
            core::Json rec = withIncludes(rows[i].second, query.includes());
            rec["objectId"] = rows[i].first;
            records.emplace_back(std::move(rec));
        }
        result = Result::success(std::move(records));
    }
    debug("find " + table);
    defer([done, result = std::move(result)] {
        if (done) done(result);
    });
}

void EmbeddedBackend::updateUserRecord(const std::string& objectId, const RecordWriter& fields,
                                       const std::string& sessionToken, UpdateCallback done) {
    using Result = BackendResult<std::string>;
    auto reply = [this, done](Result r) {
        defer([done, r = std::move(r)] {
            if (done) done(r);
        });
    };
    if (!validObjectId(objectId)) return reply(Result::failure({BackendError::kInvalidRequest, "The user's object id is not valid."}));
    debug("update user " + objectId);
    auto& users = classes_[kUserTable];
    auto u = users.find(objectId);
    if (u == users.end()) return reply(Result::failure({BackendError::kNotFound, "object not found for " + objectId}));
    auto stored = u->find("sessionToken");
    if (stored != u->end() && stored->is_string() && !stored->get<std::string>().empty() && *stored != sessionToken) {
        return reply(Result::failure({206, "The session token does not belong to this user."}));
    }
    // All names are checked before the first value is written, so a refused update changes
    // nothing.
    for (auto f = fields.fields().begin(); f != fields.fields().end(); ++f) {
        if (reservedField(f.key()))
            return reply(Result::failure({105, "The field \"" + f.key() + "\" cannot be written."}));
    }
    // Undoes the new fields and "updatedAt" together if saving fails. Fields the update does not
    // name keep their values.
    core::Json before = *u;
    for (auto f = fields.fields().begin(); f != fields.fields().end(); ++f) (*u)[f.key()] = *f;
    std::string when = now();
    (*u)["updatedAt"] = when;
    std::string error;
    if (!save(&error)) {
        *u = std::move(before);
        return reply(Result::failure({BackendError::kNetwork, "The change could not be stored: " + error + "."}));
    }
    reply(Result::success(when));
}

// Replaces the record whole: old fields missing from `fields` are lost, and only "createdAt" is
// carried over. Reserved names are not refused here, but both time fields are overwritten.
bool EmbeddedBackend::putRecord(const std::string& table, const std::string& objectId, const RecordWriter& fields) {
    if (checkNames(table, objectId) || objectId.empty()) return false;
    // All tables are copied, not just the record, because the write below may also create the
    // table, and restoring must remove it again.
    core::Json before = classes_;
    core::Json record = fields.fields();
    std::string when = now();
    auto t = classes_.find(table);
    bool exists = t != classes_.end() && t->contains(objectId);
    record["createdAt"] = exists ? RecordReader((*t)[objectId]).getString("createdAt").value_or(when) : when;
    record["updatedAt"] = when;
    classes_[table][objectId] = std::move(record);
    std::string error;
    if (!save(&error)) {
        classes_ = std::move(before);
        core::Debug::logWarning("Backend store: the record could not be stored: " + error + ".");
        return false;
    }
    return true;
}

}  // namespace engine::services
