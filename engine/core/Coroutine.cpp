/*
 * Records what a timed routine waits for at a co_await: each await_transform() sets the promise's
 * wait kind and any time, frame or predicate, then suspends, so whoever resumes the routine can
 * check those fields.
 */
#include "engine/core/Coroutine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::core {

void Coroutine::promise_type::unhandled_exception() {
    try {
        // Rethrown to reach its message; it stops here and does not reach the resumer.
        throw;
    } catch (const std::exception& e) {
        Debug::logError(std::string("A timed routine failed: ") + e.what());
    } catch (...) {
        Debug::logError("A timed routine failed with an unknown error.");
    }
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::Seconds;
    // In game time: a 0.7 s wait begun at 2.0 is due at 2.7.
    resumeAt = Time::time() + w.seconds;
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    predicate = std::move(w.predicate);
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForFixedUpdate) {
    wait = WaitKind::FixedStep;
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForNextFrame) {
    wait = WaitKind::NextFrame;
    resumeFrame = Time::frameCount() + 1;
    return {};
}

}  // namespace engine::core
