#pragma once
// The publishers whose cross-promotion feeds the game can read; each selects one feed address.

#include <cstdint>

namespace game {

enum class ChannelName : int32_t { Brindlewick = 0, Harrowfen = 1, Pellucan = 2, Ostrivale = 3, Tamsk = 4 };

}  // namespace game
