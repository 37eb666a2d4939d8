#include "engine/net/SystemReachability.h"

#include "engine/net/WebClient.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace engine::net {

SystemReachability::SystemReachability(WebClient& client, std::string probeUrl)
    : client_(&client), probeUrl_(std::move(probeUrl)) {}

SystemReachability::~SystemReachability() {
    if (probe_) probe_->cancel();
}

bool SystemReachability::hasRoutableInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        if (i->ifa_addr->sa_family == AF_INET) {
            found = true;
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
            found = !IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&a->sin6_addr);
        }
    }
    freeifaddrs(list);
    return found;
}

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
