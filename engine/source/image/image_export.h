#pragma once
// The image writers' shared steps (image_export*.cpp, and the GFX writer's
// name form); not part of the interface.

#include "core/file.h"
#include "core/fs.h"
#include "image/image.h"
#include "image/image_internal.h"

namespace ZR::ImageExport {

// The image a writer reads: level 0 of img itself, or of the soft one-level
// temporary temp when img is a cube (its strip, in cube_type) or its
// hardware type is not one the writer takes as it is (`direct`), converted
// to convert. Null when a conversion fails.
const Image* Source(const Image& img, Image& temp, ImageType cube_type, Bool (*direct)(ImageType hw_type),
                    ImageType convert);

inline Bool NotBlock(ImageType hw_type) { return !IsCompressed(hw_type); }

using ImagePrivate::LevelLock;

// A one-channel value as a byte: (Int)(v x 255 + 0.5), then 0..255.
inline Byte ScalarByte(Flt v) {
  Flt f = v * 255 + 0.5f;
  return Byte(f >= 255 ? 255 : f <= 0 ? 0 : Int(f));
}

// The name forms: the file made, written and flushed, or deleted.
template <typename WRITE>
Bool SaveNamed(const Str& name, WRITE write) {
  File f;
  if (!f.writeTry(name())) return false;
  if (write(f) && f.flush() && f.ok()) return true;
  f.del();
  DelFile(name);
  return false;
}

inline Bool PutBE32(File& f, UInt v) {
  Byte b[4] = {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)};
  return f.put(b, 4);
}

} // namespace ZR::ImageExport
