// Reachability in the browser: the page cannot see network interfaces, so without a probe
// address the answer is the browser's own (navigator.onLine). With a probe address the last
// probe's result counts, as on the desktop.

#include "engine/net/SystemReachability.h"

#include <emscripten.h>

#include "engine/net/WebClient.h"

namespace engine::net {

// clang-format off
EM_JS(int, throng_navigator_online, (), {
    return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});
// clang-format on

SystemReachability::SystemReachability(WebClient& client, std::string probeUrl)
    : client_(&client), probeUrl_(std::move(probeUrl)) {}

SystemReachability::~SystemReachability() {
    if (probe_) probe_->cancel();
}

bool SystemReachability::hasRoutableInterface() { return throng_navigator_online() != 0; }

Reachability SystemReachability::status() const {
    if (client_ && !probeUrl_.empty()) {
        return probed_ && *lastProbeOk_ ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
    }
    return hasRoutableInterface() ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
}

bool SystemReachability::probing() const { return probe_ && !probe_->isDone(); }

void SystemReachability::refresh() {
    if (!client_ || probeUrl_.empty() || probing()) return;
    std::weak_ptr<bool> result = lastProbeOk_;
    probe_ = client_->probe(probeUrl_, [this, result](WebRequest& r) {
        if (auto ok = result.lock()) {
            *ok = r.succeeded();
            probed_ = true;
        }
    });
}

}  // namespace engine::net
