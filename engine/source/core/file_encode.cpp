// Typed encodings of File: variable-length integers, fixed-point and packed
// fractions, compact ids. Every reader tolerates a short stream: missing
// bytes count as zero and the ok flag is cleared.

#include <cmath>
#include <cstring>

#include "core/file.h"
#include "core/uid.h"

namespace ZR {

// Stores seven bits per byte, lowest first, with 0x80 set while more follow: 300 becomes AC 02.
// Stopping the loop at n = 4 leaves the top four bits for a fifth byte.
File& File::putVarUInt(UInt v) {
  Byte b[5];
  Int n = 0;
  while (v >= 0x80 && n < 4) {
    b[n++] = Byte(v | 0x80);
    v >>= 7;
  }
  b[n++] = Byte(v);
  put(b, n);
  return *this;
}

// Undoes putVarUInt: AC 02 gives 0x2C + (2 << 7) = 300. A missing byte reads as zero, so it has no
// continuation bit and ends the number.
File& File::getVarUIntSlow(UInt& v) {
  Byte b;
  getByte(b);
  v = b & 0x7F;
  if (!(b & 0x80)) return *this;
  getByte(b);
  v |= UInt(b & 0x7F) << 7;
  if (!(b & 0x80)) return *this;
  getByte(b);
  v |= UInt(b & 0x7F) << 14;
  if (!(b & 0x80)) return *this;
  getByte(b);
  v |= UInt(b & 0x7F) << 21;
  if (!(b & 0x80)) return *this;
  getByte(b);
  v |= UInt(b) << 28;  // the fifth byte is always the last; its bits above 3 fall off
  return *this;
}

// The first byte holds six magnitude bits, the sign in 0x40 and the continuation in 0x80; later
// bytes hold seven bits. Positive values are stored less one, so zero has a single form: 100 gives
// m = 99 and the bytes E3 01.
File& File::putVarInt(Int v) {
  Bool positive = v > 0;
  // Negating as unsigned keeps the smallest Int from overflowing; its magnitude is 2^31.
  UInt m = positive ? UInt(v) - 1 : UInt(0) - UInt(v);
  Byte b[5];
  Int n = 0;
  b[n] = Byte((m & 0x3F) | (positive ? 0x40 : 0));
  if (m >= 64) {
    b[n++] |= 0x80;
    b[n] = Byte((m >> 6) & 0x7F);
    if (m >= 8192) {
      b[n++] |= 0x80;
      b[n] = Byte((m >> 13) & 0x7F);
      if (m >= 1048576) {
        b[n++] |= 0x80;
        b[n] = Byte((m >> 20) & 0x7F);
        if (m >= 134217728) {
          b[n++] |= 0x80;
          b[n] = Byte(m >> 27);
        }
      }
    }
  }
  put(b, n + 1);
  return *this;
}

File& File::getVarInt(Int& v) {
  Byte b;
  getByte(b);
  Bool positive = (b & 0x40) != 0;
  UInt m = b & 0x3F;
  if (b & 0x80) {
    getByte(b);
    m |= UInt(b & 0x7F) << 6;
    if (b & 0x80) {
      getByte(b);
      m |= UInt(b & 0x7F) << 13;
      if (b & 0x80) {
        getByte(b);
        m |= UInt(b & 0x7F) << 20;
        if (b & 0x80) {
          getByte(b);
          m |= UInt(b) << 27;
        }
      }
    }
  }
  v = positive ? Int(m + 1) : Int(UInt(0) - m);
  return *this;
}

// Stores hundredths offset by 8388608 in three bytes, low byte first: 1.5 becomes 150, then
// 0x800096. Values outside -83886.08 to 83886.07 saturate.
File& File::putFixed24(Flt v) {
  Flt x = v * 100.0f;
  // Round half away from zero; clamp in double so huge values cannot overflow the integer.
  Dbl r = (x >= 0) ? std::trunc(Dbl(x + 0.5f)) : std::trunc(Dbl(x - 0.5f));
  Long s;
  if (!(r == r)) s = 8388608;  // NaN: the middle
  else s = Long(Mid<Dbl>(r, -16777216.0, 16777216.0)) + 8388608;
  s = Mid<Long>(s, 0, 16777215);
  Byte b[3] = {Byte(s), Byte(s >> 8), Byte(s >> 16)};
  put(b, 3);
  return *this;
}

File& File::getFixed24(Flt& v) {
  Byte b[3];
  get(b, 3);
  Int s = Int(b[0]) | (Int(b[1]) << 8) | (Int(b[2]) << 16);
  v = Flt(s - 8388608) * 0.01f;
  return *this;
}

// Reduces radians to a fraction of a turn, then to 256 steps. For -pi/2, t is -0.25, floor makes f
// 0.75 and the byte is 192, which getAngle8 returns as about 4.712.
File& File::putAngle8(Flt angle) {
  Flt t = angle * 0.15915494f;
  Flt f = (t >= 0) ? t - std::trunc(t) : t - std::floor(t);
  if (!(f == f)) f = 0;
  Flt x = (f * 6.2831855f) * 40.743664f + 0.5f;
  // A fraction just under a full turn rounds to 256, and the mask wraps it to 0.
  Byte b = Byte(UInt(Int(x)) & 0xFF);
  put(&b, 1);
  return *this;
}

File& File::getAngle8(Flt& angle) {
  Byte b;
  getByte(b);
  angle = Flt(b) * 0.024543693f;
  return *this;
}

File& File::putSat8(Flt v) {
  Flt x = v * 255.0f + 0.5f;
  // The range is tested before the cast, because converting an out-of-range float to Int is
  // undefined.
  Int i = (x >= 255.0f) ? 255 : (x > 0.0f) ? Int(x) : 0;  // NaN lands on 0
  Byte b = Byte(i);
  put(&b, 1);
  return *this;
}

File& File::getSat8(Flt& v) {
  Byte b;
  getByte(b);
  v = Flt(b) * 0.003921569f;
  return *this;
}

File& File::putSat16(Flt v) {
  if (v >= 1.0f) v = 1.0f;
  else if (!(v > 0.0f)) v = 0.0f;
  UShort s = UShort(v * 65535.0f + 0.5f);
  put(&s, 2);
  return *this;
}

File& File::getSat16(Flt& v) {
  UShort s;
  get(&s, 2);
  v = Flt(s) * 0.000015259022f;
  return *this;
}

// Moves past a string without decoding it. A negative count means two-byte characters, so -5 skips
// ten bytes; the count is widened before it is negated.
File& File::skipStr() {
  Int n;
  getVarInt(n);
  Long bytes = (n >= 0) ? Long(n) : -Long(n) * 2;
  if (bytes > left()) {
    _ok = false;
    pos(Max(_pos, _size));
  } else if (bytes) {
    pos(_pos + bytes);
  }
  return *this;
}

// Trailing zero bytes are dropped and the count goes first, so an all-zero id takes one byte.
File& File::putUID(const UID& id) {
  Int n = 16;
  while (n > 0 && !id.b[n - 1]) n--;
  Byte b = Byte(n);
  put(&b, 1);
  put(id.b, n);
  return *this;
}

// The id is zeroed first because only n bytes are stored, and again after a short read so no
// partial id remains. Marker 255 precedes a string, which is skipped and leaves the id zero.
File& File::getUID(UID& id) {
  Byte n;
  getByte(n);
  id.zero();
  if (n <= 16) {
    if (!get(id.b, n)) id.zero();
  } else if (n == 255) {
    skipStr();
  }
  return *this;
}

UID File::getUID() {
  UID id;
  getUID(id);
  return id;
}

} // namespace ZR
