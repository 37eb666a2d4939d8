/*
 * Answers either from the interface list or, given a client and a probe address, from the stored
 * outcome of the last probe, so status() never waits.
 */
#include "engine/net/SystemReachability.h"

#include "engine/net/NetworkInterfaces.h"
#include "engine/net/WebClient.h"

namespace engine::net {

SystemReachability::SystemReachability(WebClient& client, std::string probeUrl)
    : client_(&client), probeUrl_(std::move(probeUrl)) {}

SystemReachability::~SystemReachability() {
    if (probe_) probe_->cancel();
}

bool SystemReachability::hasRoutableInterface() { return anyRoutableInterface(); }

Reachability SystemReachability::status() const {
    if (client_ && !probeUrl_.empty()) {
        // Until a first probe has completed, the answer is NotReachable.
        return probed_ && *lastProbeOk_ ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
    }
    return hasRoutableInterface() ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
}

bool SystemReachability::probing() const { return probe_ && !probe_->isDone(); }

void SystemReachability::refresh() {
    if (!client_ || probeUrl_.empty() || probing()) return;
    // The callback holds the flag weakly: once this object is destroyed, lock() fails and neither
    // the flag nor this is touched.
    std::weak_ptr<bool> result = lastProbeOk_;
    probe_ = client_->probe(probeUrl_, [this, result](WebRequest& r) {
        if (auto ok = result.lock()) {
            *ok = r.succeeded();
            probed_ = true;
        }
    });
}

}  // namespace engine::net
