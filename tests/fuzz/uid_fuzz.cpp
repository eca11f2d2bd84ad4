// UID texts: hex, tuple and file-name forms, and raw bytes packed in text.
#include "fuzz/fuzz.h"

#include "core/uid.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  Str text = Fuzz::Text(data, size);
  UID id;
  id.fromHex(text);
  id.fromTuple(text);
  if (id.fromText(text)) id.asText();
  // The call passes a bare pointer without a length, so the 24 characters of a file name are
  // checked for first.
  if (text.length() >= 24) DecodeFileName(text(), id);
  FileNameToID(text);
  Byte bytes[40];
  // The count follows the raw input size, capped by the buffer: 10 input bytes ask for 10, 100 ask
  // for 40.
  StrToBytes(text, bytes, Int(Min<size_t>(size, sizeof(bytes))));
}

ZR_FUZZ_SEEDS(seeds) {
  UID id(0x01020304, 0xA0B0C0D0, 7, 0xFFFFFFFF);
  seeds.add("hex", Fuzz::TextSeed(Str8(id.asHex())()));
  seeds.add("tuple", Fuzz::TextSeed(Str8(id.asText())()));
  seeds.add("quoted", Fuzz::TextSeed("\"" + std::string(Str8(id.asHex())()) + "\" and more"));
  seeds.add("file_name", Fuzz::TextSeed("Textures\\" + std::string(Str8(id.asFileName())()) + ".img"));
  // Sixteen numbers, where the tuple of a UID has four.
  seeds.add("tuple_bytes", Fuzz::TextSeed("UID(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)"));
}
