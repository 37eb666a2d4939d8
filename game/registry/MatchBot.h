#pragma once
// The autoplay bot: presses the start key one second into the run, then steers the player's
// leader the way a player would, by drags on the drag pad: toward the nearest pedestrian it
// can take, away from bigger groups close by.

#include "engine/core/Math.h"
#include "game/registry/GameRegistry.h"

namespace game {

class MatchBot final : public AutoplayBot {
public:
    void beforeFrame(double simulatedSeconds) override;
    bool finished() const override;

private:
    void steer();
    bool pressed_ = false;
    bool released_ = false;
    bool sawStart_ = false;
    double nextSteer_ = 0;
    engine::core::Vec2 dragOrigin_{640, 200};
    engine::core::Vec3 lastPosition_{0, 0, 0};
    int stuckSteps_ = 0;
    unsigned rng_ = 0;
};

}  // namespace game
