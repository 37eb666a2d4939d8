// A replay file: whatever the bytes, reading either refuses them with a reason or gives a
// replay that writes and reads back to the same thing.

#include "FuzzSupport.h"

#include <string>

#include "game/replay/ReplayFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::Replay replay;
    std::string error;
    if (!game::decodeReplay(asText(data, size), replay, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    // Numbers may have been spelt long and a usual-length frame given its length: the first
    // rewrite is canonical, and from there reading and writing change nothing.
    std::string once = game::encodeReplay(replay);
    game::Replay again;
    if (!game::decodeReplay(once, again, error)) __builtin_trap();
    if (game::encodeReplay(again) != once) __builtin_trap();
    return 0;
}
