// The File's typed reads and the containers' raw element loads, in whatever
// order the input asks for them.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/mem_l.h"
#include "core/mem_x.h"
#include "core/uid.h"

using namespace ZR;

namespace {

// The input works as a small program: a byte picks one of these reads, which then takes its data
// from the same stream, so how much one read consumes decides where the next begins. The variables
// read into live through the whole input, so a container may be loaded again while it still holds
// elements. The seeds pair each operation byte with data from the matching writer. Reads must stay
// last, as it is the count, and moving an entry changes what existing inputs mean.
enum Read : Byte {
  VarUInt, VarInt, Fixed24, Angle8, Sat8, Sat16, GetUID, StrW, Str8W, Char8Cut, CharCut, SkipStr,
  Str32, Str8_32, Char32Cut, StrZ16, StrZ8, Asset, AssetID, MemcRaw, MemcRaw32, MembRaw, MemxRaw, MemlRaw,
  Reads,
};

} // namespace

ZR_FUZZ_TARGET(data, size) {
  // Each step reads its operation from the stream, then its data.
  File f(data, Int(size));
  Str s;
  Str8 s8;
  Char8 cut8[8];
  Char cut[8];
  UInt u;
  Int i;
  Flt x;
  UID id;
  Memc<UInt> c;
  Memb<UShort> b(4);
  Memx<Int> m(4);
  Meml<Byte> l;
  // Each pass takes at least the operation byte, so the loop ends even when a read fails.
  while (!f.end()) {
    // The remainder maps every byte to an operation: with 24 of them, 31 gives 7, which is StrW.
    switch (f.getByte() % Reads) {
      case VarUInt: f.getVarUInt(u); break;
      case VarInt: f.getVarInt(i); break;
      case Fixed24: f.getFixed24(x); break;
      case Angle8: f.getAngle8(x); break;
      case Sat8: f.getSat8(x); break;
      case Sat16: f.getSat16(x); break;
      case GetUID: f.getUID(id); break;
      case StrW: f.getStr(s); break;
      case Str8W: f.getStr(s8); break;
      case Char8Cut: f.getStr(cut8, Elms(cut8)); break;
      case CharCut: f.getStr(cut, Elms(cut)); break;
      case SkipStr: f.skipStr(); break;
      case Str32: f.getStr32(s); break;
      case Str8_32: f.getStr32(s8); break;
      case Char32Cut: f.getStr32(cut, Elms(cut)); break;
      case StrZ16: f.getStrZ16(s); break;
      case StrZ8: f.getStrZ8(s8); break;
      case Asset: f.getAsset(s); break;
      case AssetID: f.getAssetID(s); break;
      case MemcRaw: c.loadRaw(f); break;
      case MemcRaw32: c.loadRaw32(f); break;
      case MembRaw: b.loadRaw(f); break;
      case MemxRaw: m.loadRaw(f); break;
      case MemlRaw: l.loadRaw(f); break;
    }
  }
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  auto op = [&](Read r) { f.putByte(r); };
  op(VarUInt), f.putVarUInt(300000);
  op(VarInt), f.putVarInt(-70000);
  op(Fixed24), f.putFixed24(-1.5f);
  op(Angle8), f.putAngle8(1.0f);
  op(Sat8), f.putSat8(0.5f);
  op(Sat16), f.putSat16(0.25f);
  op(GetUID), f.putUID(UID(1, 2, 0, 0));
  op(StrW), f.putStr(u"wide \u0141");
  op(Str8W), f.putStr(u"narrow");
  // These 17 characters don't fit the target's buffer of 8, so this seed takes the cutting path.
  op(Char8Cut), f.putStr(u"longer than eight");
  op(CharCut), f.putStr(u"\u00E9t\u00E9 x");
  op(SkipStr), f.putStr(u"skipped");
  op(Str32), f.putStr32(u"thirty-two");
  op(Str8_32), f.putStr32(u"\u0141\u00F3d\u017A");
  op(Char32Cut), f.putStr32(u"cut in a buffer");
  op(Asset), f.putAsset(u"Textures/stone.img");
  Memc<UInt> c;
  c.New() = 7;
  c.New() = 0xFFFFFFFF;
  op(MemcRaw), c.saveRaw(f);
  op(MemcRaw32), c.saveRaw32(f);
  Memb<UShort> b(4);
  // Six elements exceed the 4 given to the constructor.
  for (UShort v = 0; v < 6; v++) b.New() = v;
  op(MembRaw), b.saveRaw(f);
  Memx<Int> m(4);
  m.New() = -1;
  op(MemxRaw), m.saveRaw(f);
  Meml<Byte> l;
  l.New() = 9;
  op(MemlRaw), l.saveRaw(f);
  seeds.add("every_read", f);

  // The older zero-terminated forms and the compact id form have no writer.
  File z;
  z.writeMem();
  // The count leaves out the terminator but the data includes it: 2 characters, then 3 units of
  // two bytes, so 6 bytes.
  z.putByte(StrZ16), z.put(Int(2)), z.put(u"ab", 6);
  z.putByte(StrZ8), z.put(Int(3)), z.put("xyz", 4);
  z.putByte(AssetID), z.putByte(4), z.put(UInt(77));
  seeds.add("older_forms", z);
}
