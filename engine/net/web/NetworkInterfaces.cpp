#include "engine/net/NetworkInterfaces.h"

#include <emscripten.h>

namespace engine::net {
namespace {

// clang-format off
EM_JS(int, throng_navigator_online, (), {
    return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});
// clang-format on

}  // namespace

bool anyRoutableInterface() { return throng_navigator_online() != 0; }

}  // namespace engine::net
