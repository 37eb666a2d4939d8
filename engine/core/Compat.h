#pragma once
// Standard-library pieces that not every toolchain we build with ships yet: the browser
// build's Emscripten 3.1.6 has coroutines only as <experimental/coroutine> and no
// std::bit_cast. Code includes this header instead of <coroutine> and uses core::bitCast.

#include <cstring>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

namespace engine::core {

// std::bit_cast: the bytes of one trivially copyable value read as another of the same size.
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
To bitCast(const From& from) noexcept {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

}  // namespace engine::core
