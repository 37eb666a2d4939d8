/*
 * Holds the one process-wide TimeState, built on first use.
 */
#include "engine/core/Time.h"

namespace engine::core {

TimeState& Time::state() {
    static TimeState s;
    return s;
}

}  // namespace engine::core
