/*
 * Hands out the THRONG_REPLAY_BUILD_ID string as a C string.
 */
#include "game/replay/BuildId.h"

#include "ReplayBuildId.h"

namespace game {

const char* replayBuildId() { return THRONG_REPLAY_BUILD_ID; }

}  // namespace game
