#pragma once
// The cloud backend over its REST/JSON interface, through the web client:
//   GET  {base}/classes/{table}/{id}
//   GET  {base}/classes/{table}?where=...&include=a,b&limit=n&skip=n   -> {"results":[...]}
//   PUT  {base}/users/{id}  (session token header)                    -> {"updatedAt":"..."}
// Errors come back as {"code":n,"error":"..."}. The application id and client key travel
// only as request headers and are never logged.

#include "engine/services/CloudBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::net {
class WebClient;
class WebRequest;
}  // namespace engine::net

namespace engine::services {

class ServiceConfig;

struct RestBackendConfig {
    std::string baseUrl;  // https://host/version, no trailing slash needed
    std::string applicationId;
    std::string clientKey;
    std::string applicationIdHeader = "X-Application-Id";
    std::string clientKeyHeader = "X-Client-Key";
    std::string sessionTokenHeader = "X-Session-Token";

    // Reads "baseUrl", "applicationId", "clientKey" (or "clientKeyEnv") and the header names.
    static RestBackendConfig fromConfig(const ServiceConfig& section);
};

class RestBackend : public CloudBackend {
public:
    RestBackend(net::WebClient& client, RestBackendConfig config);
    ~RestBackend() override;

    void fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) override;
    void findRecords(const std::string& table, const BackendQuery& query, ListCallback done) override;
    void updateUserRecord(const std::string& objectId, const RecordWriter& fields, const std::string& sessionToken,
                          UpdateCallback done) override;

    size_t inFlight() const;

private:
    using Handler = std::function<void(net::WebRequest&)>;
    void request(const std::string& method, const std::string& url, const std::string& body,
                 const std::string& sessionToken, Handler handler);
    std::string base() const;
    static BackendError errorOf(net::WebRequest& r);
    void onPump() override;

    net::WebClient& client_;
    RestBackendConfig config_;
    std::vector<std::shared_ptr<net::WebRequest>> requests_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine::services
