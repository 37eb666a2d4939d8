#pragma once
// This build's id as a replay records it: commit, compiler and build type.

namespace game {

const char* replayBuildId();

}  // namespace game
