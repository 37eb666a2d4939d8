#pragma once
// The default backend: the same tables and answers as the cloud one, kept in a local JSON
// store file, so the game runs offline out of the box. The store is created from a seed
// file on first run and written atomically on every change. A corrupt store is reported
// once, kept beside as "<store>.corrupt" and read as empty.
//
// Store layout: {"version":1,"classes":{"<table>":{"<objectId>":{...fields}}}}; users live
// in the table "_User".

#include "engine/services/CloudBackend.h"

#include "engine/core/Json.h"

#include <string>

namespace engine::services {

class EmbeddedBackend : public CloudBackend {
public:
    static constexpr const char* kUserTable = "_User";

    explicit EmbeddedBackend(std::string storePath, std::string seedPath = "");

    void fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) override;
    void findRecords(const std::string& table, const BackendQuery& query, ListCallback done) override;
    void updateUserRecord(const std::string& objectId, const RecordWriter& fields, const std::string& sessionToken,
                          UpdateCallback done) override;

    // Adds or replaces a record at once (tools and set-up); false when it cannot be stored.
    bool putRecord(const std::string& table, const std::string& objectId, const RecordWriter& fields);

    const std::string& storePath() const { return storePath_; }
    size_t recordCount(const std::string& table) const;

    static std::string now();

private:
    void load(const std::string& seedPath);
    bool adoptStore(core::Json data, std::string& why);
    bool save(std::string* error);
    void takeNewerSeedRecords(const std::string& seedPath);
    core::Json withIncludes(const core::Json& record, const std::vector<std::string>& includes) const;

    std::string storePath_;
    core::Json classes_ = core::Json::object();
    bool writable_ = true;
};

}  // namespace engine::services
