#pragma once
// The end screens' restart: reload the running scene by its name, so every object is rebuilt
// from the scene's content and the match manager resets the match state.

#include <string>

namespace game {

namespace screens {

// Asks for the reload at the end of the frame; false (and one log line) when the running
// scene has no name to reload it by.
bool reloadActiveScene();

}  // namespace screens

}  // namespace game
