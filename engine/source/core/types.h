#pragma once
// The engine's short names for the built-in types, and the few helpers that
// every folder needs before the math library exists.
//
// The engine grew up on 32-bit Windows; here it is 64-bit Linux. Widths are
// pinned explicitly, `Char` is a UTF-16 code unit (never `wchar_t`, which is
// 32 bits here), and nothing pointer-sized may go into a file or a message.

#include <cstddef>
#include <cstdint>

namespace ZR {

using Bool   = bool;      // one byte
using Byte   = uint8_t;
using SByte  = int8_t;
using Short  = int16_t;
using UShort = uint16_t;
using Int    = int32_t;
using UInt   = uint32_t;
using Long   = int64_t;
using ULong  = uint64_t;
using Flt    = float;
using Dbl    = double;
using Char   = char16_t;  // UTF-16 code unit of engine text
using Char8  = char;      // 8-bit character
using CChar  = const Char;
using CChar8 = const Char8;
using Ptr    = void*;
using CPtr   = const void*;
using IntPtr = intptr_t;
using UIntPtr = uintptr_t;

static_assert(sizeof(Bool) == 1 && sizeof(Char) == 2 && sizeof(Int) == 4 && sizeof(Long) == 8,
              "engine types must keep their widths");

// Number of elements of a fixed array.
template <typename T, size_t N>
constexpr Int Elms(const T (&)[N]) { return Int(N); }

template <typename T> constexpr T Min(T a, T b) { return (a < b) ? a : b; }
template <typename T> constexpr T Max(T a, T b) { return (a > b) ? a : b; }
template <typename T> constexpr T Min(T a, T b, T c) { return Min(Min(a, b), c); }
template <typename T> constexpr T Max(T a, T b, T c) { return Max(Max(a, b), c); }
// Clamp x into [min, max].
template <typename T> constexpr T Mid(T x, T min, T max) { return (x >= max) ? max : (x <= min) ? min : x; }

template <typename T> constexpr void Swap(T& a, T& b) { T t = a; a = b; b = t; }

// True when x lies in 0..count-1; one unsigned test, so negative indexes fail.
constexpr Bool InRange(Int x, Int count) { return UInt(x) < UInt(count); }

} // namespace ZR
