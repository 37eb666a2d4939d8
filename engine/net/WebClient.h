#pragma once
// Web downloads on one worker thread (libcurl multi). Requests are started from the main
// thread; their results are handed back by pump(), which the frame calls once per frame and
// which runs the waiting callbacks there. The frame never waits on the network, and
// destroying the client stops every transfer within two seconds without running a callback.

#include "engine/net/NetSettings.h"
#include "engine/net/RequestOptions.h"
#include "engine/net/WebRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine::net {

class WebClient {
public:
    using Callback = std::function<void(WebRequest&)>;

    explicit WebClient(NetSettings settings = {});
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    std::shared_ptr<WebRequest> get(std::string url, Callback done = {});
    std::shared_ptr<WebRequest> getImage(std::string url, Callback done = {}, ImageLimits limits = {});
    std::shared_ptr<WebRequest> send(std::string url, RequestOptions options, Callback done = {});
    // Succeeds when a connection (with TLS for https) to the address's host can be made.
    std::shared_ptr<WebRequest> probe(std::string url, Callback done = {});

    // Delivers finished transfers: fills their requests, runs callbacks and continuations.
    // Returns how many were delivered. A callback may start or cancel requests, but must not
    // destroy the client it is called from.
    int pump();
    size_t pendingCount() const { return pending_.size(); }
    const NetSettings& settings() const { return settings_; }

    // Stops the worker now; later requests fail at once. Also done by the destructor.
    void shutdown();

private:
    struct Worker;
    struct Pending {
        std::shared_ptr<WebRequest> request;
        Callback callback;
    };

    NetSettings settings_;
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
    std::unordered_map<uint64_t, Pending> pending_;
    uint64_t nextId_ = 1;
};

}  // namespace engine::net
