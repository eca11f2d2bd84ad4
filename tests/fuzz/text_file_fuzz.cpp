// TextFile reading: the mark, characters and lines in every encoding.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/text_file.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  // The remainder 0 to 4 becomes -1 to 3: a first byte of 0 gives -1, which detects, and 7 gives
  // 1, which forces.
  Int encoding = Int(data[0] % 5) - 1;  // detected from the mark, or one forced
  TextFile f;
  f.readMem(data + 1, Int(size - 1), encoding);
  Str line;
  Str8 line8;
  // The three readers take turns on one position, so a getLine can start in the middle of a line,
  // just after getChar.
  for (Int n = 0; !f.end(); n++) {
    if (n % 3 == 0) f.getLine(line);
    else if (n % 3 == 1) f.getLine(line8);
    else f.getChar();
  }
  File bytes(data + 1, Int(size - 1));
  ReadBOM(bytes);
}

ZR_FUZZ_SEEDS(seeds) {
  for (TextEncoding e : {TextEncoding::Ansi, TextEncoding::Utf16, TextEncoding::Utf8, TextEncoding::Utf8NoBom}) {
    TextFile f;
    f.f.writeMem();
    // This is the target's selector byte, not text: 0 % 5 - 1 is -1, so the mark put next is what
    // detection sees.
    f.f.putByte(0);
    f.encoding = e;
    if (e == TextEncoding::Utf16) f.f.put("\xFF\xFE", 2);
    if (e == TextEncoding::Utf8) f.f.put("\xEF\xBB\xBF", 3);
    f.putText(u"first line\n\t  indented \u0141\u00F3d\u017A\r\nlast");
    seeds.add(("encoding" + std::to_string(Int(e))).c_str(), f.f);
  }
}
