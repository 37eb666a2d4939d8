#pragma once
// Process-wide state (a module's statics, which outlive scene loads) registers here how it
// starts fresh; Engine::reset(), the one reset of process-wide state, runs every registered
// reset in registration order. Register next to the state, so the reset is linked in wherever
// the state is:
//   static inline int count = 0;
//   static inline const bool countReset_ = engine::core::registerReset([] { count = 0; });
// or, for state inside a source file, at namespace scope in that file.

namespace engine::core {

// Returns true, to initialise such a registration constant.
bool registerReset(void (*reset)());

}  // namespace engine::core
