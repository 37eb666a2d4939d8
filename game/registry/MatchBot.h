#pragma once
// The autoplay bot plays as a person would, through the screen: it taps the menu's play
// button, steers the player's leader with a finger held on the drag pad toward the heading its
// BotBrain wants (a decent or a casual player), and after the end
// screen taps restart until the wanted number of matches has ended (two by default, so a run
// shows a reload and a second match).

#include "engine/core/Math.h"
#include "game/registry/BotBrain.h"
#include "game/registry/GameRegistry.h"

namespace engine::ui {
class Button;
}

namespace game {

class MatchBot final : public AutoplayBot {
public:
    explicit MatchBot(int matches = 2, BotProfile profile = BotProfile::Decent)
        : brain_(profile), matchesWanted_(matches < 1 ? 1 : matches) {}
    void beforeFrame(double simulatedSeconds) override;
    bool finished() const override { return finished_; }

private:
    enum class Phase { Menu, Playing, EndScreen, Done };
    void steer(double t);
    bool tap(engine::ui::Button* button);
    void liftFinger();
    bool findPadPoint();

    BotBrain brain_;
    Phase phase_ = Phase::Menu;
    bool finished_ = false;
    int matchesWanted_ = 2;
    int matchesPlayed_ = 0;
    int dialogsClosed_ = 0;
    int advertsClosed_ = 0;
    double nextAdCheck_ = 0;
    double phaseStart_ = 0;
    double nextSteer_ = 0;
    bool tapDown_ = false;
    engine::core::Vec2 tapPoint_{0, 0};
    bool fingerDown_ = false;
    bool dragStarted_ = false;
    engine::core::Vec2 padPoint_{0, 0};
    engine::core::Vec2 dragOrigin_{0, 0};
};

}  // namespace game
