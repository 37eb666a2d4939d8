/*
 * Answers status() with the value last stored by the constructor or set(); refresh() only counts
 * its calls, so a test can verify one without the answer changing.
 */
#pragma once
// Reachability that a test sets by hand.

#include "engine/net/NetworkReachability.h"

namespace engine::net {

class ScriptedReachability : public NetworkReachability {
public:
    explicit ScriptedReachability(Reachability initial = Reachability::ViaLocalNetwork) : status_(initial) {}
    Reachability status() const override { return status_; }
    void refresh() override { ++refreshes_; }
    void set(Reachability r) { status_ = r; }
    int refreshCount() const { return refreshes_; }

private:
    Reachability status_;
    int refreshes_ = 0;
};

}  // namespace engine::net
