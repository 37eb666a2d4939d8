#pragma once
// Timed routines as C++20 coroutines. A routine is started on a behaviour that owns it
// (Behaviour::startCoroutine) and runs at once up to its first wait; the scene resumes it
// when the wait is over and destroys it when its owner is destroyed or deactivated.
//
//   Coroutine blink() { co_await WaitForSeconds{0.7f}; apply(); }

#include "engine/core/Compat.h"
#include <functional>
#include <utility>

namespace engine::core {

struct WaitForSeconds {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitForFixedUpdate {};
struct WaitForNextFrame {};

enum class WaitKind { None, Seconds, Until, FixedStep, NextFrame };

class Coroutine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;              // game time, for Seconds
        long long resumeFrame = 0;        // for NextFrame
        std::function<bool()> predicate;  // for Until

        Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitForFixedUpdate);
        std::suspend_always await_transform(WaitForNextFrame);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : handle_(h) {}
    Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { destroy(); }

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

}  // namespace engine::core
