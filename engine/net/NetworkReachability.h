#pragma once
// Whether the internet can be reached, and how, as cheap as a per-scene check can be.
// Answers from the last completed check; refresh() starts a new one without waiting.

namespace engine::net {

enum class Reachability { NotReachable, ViaCarrierData, ViaLocalNetwork };

class NetworkReachability {
public:
    virtual ~NetworkReachability() = default;
    virtual Reachability status() const = 0;
    virtual void refresh() {}
    bool isReachable() const { return status() != Reachability::NotReachable; }
};

}  // namespace engine::net
