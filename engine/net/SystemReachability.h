#pragma once
// The system's reachability. Without a probe address: reachable when the machine looks
// connected (anyRoutableInterface: a routable interface on the desktop, navigator.onLine in
// the browser; no traffic). With a probe address: reachable when the last connect to it
// succeeded; refresh() starts the next probe on the web client.

#include "engine/net/NetworkReachability.h"

#include <memory>
#include <string>

namespace engine::net {

class WebClient;
class WebRequest;

class SystemReachability : public NetworkReachability {
public:
    SystemReachability() = default;
    // The client must outlive this object.
    SystemReachability(WebClient& client, std::string probeUrl);
    ~SystemReachability() override;

    Reachability status() const override;
    void refresh() override;
    bool probing() const;

    static bool hasRoutableInterface();

private:
    WebClient* client_ = nullptr;
    std::string probeUrl_;
    std::shared_ptr<WebRequest> probe_;
    std::shared_ptr<bool> lastProbeOk_ = std::make_shared<bool>(false);
    bool probed_ = false;
};

}  // namespace engine::net
