#pragma once
// The game's entry points for the executable: component types, engine systems, the autoplay
// bot and the game's part of the run summary.

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/JsonFwd.h"

namespace game {

void registerComponents();
void installEngineSystems(engine::core::Engine& engine, int screenWidth, int screenHeight);

class AutoplayBot {
public:
    virtual ~AutoplayBot() = default;
    virtual void beforeFrame(double simulatedSeconds) = 0;
    virtual bool finished() const = 0;  // the match is over
};
// The bot restarts from the end screen until `matches` matches have ended (at least 1).
// `profile` is "decent" (the default) or "casual"; see BotBrain.h. Anything else is decent.
std::unique_ptr<AutoplayBot> makeAutoplayBot(int matches = 2, const std::string& profile = "decent");

void fillSummary(engine::core::Json& summary);

}  // namespace game
