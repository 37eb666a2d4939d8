#pragma once
// Standard-library pieces that not every toolchain we build with ships yet. The browser
// build's Emscripten 3.1.6 has coroutines only as <experimental/coroutine>, and neither
// std::bit_cast nor std::endian; the browser build includes this header in every source
// (cmake/Web.cmake), and code that uses coroutines includes it instead of <coroutine>.
// Elsewhere it adds nothing.

#include <version>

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

#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(__cplusplus) && !defined(__cpp_lib_endian)
namespace std {
enum class endian { little = __ORDER_LITTLE_ENDIAN__, big = __ORDER_BIG_ENDIAN__, native = __BYTE_ORDER__ };
}  // namespace std
#endif
