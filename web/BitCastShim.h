// BitCastShim: std::bit_cast for the libc++ that Debian's emscripten ships, which lacks it.
// The player's build force-includes this header; with a library that has bit_cast it is empty.
#pragma once

#include <bit>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
