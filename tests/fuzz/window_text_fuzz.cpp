// Text the window system hands over in UTF-8: typed text, input-method
// compositions, dropped file names and the clipboard of other programs.
#include "fuzz/fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/os_sdl.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  std::vector<Char8> text(size + 1, 0);
  std::memcpy(text.data(), data, size);
  Str decoded = OsFromUtf8(text.data());
  // What came out is well-formed: it survives the way back unchanged.
  Str again = OsFromUtf8(ToUtf8(decoded)());
  if (again.length() != decoded.length()) std::abort();
  for (Int i = 0; i < decoded.length(); i++)
    if (again[i] != decoded[i]) std::abort();
}

ZR_FUZZ_SEEDS(seeds) {
  seeds.add("ascii", std::string_view("/tmp/a file.png"));
  seeds.add("two_byte", std::string_view("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"));
  seeds.add("four_byte", std::string_view("\xF0\x9F\x98\x80 ok"));
  // Damaged: a lone continuation byte, an overlong form, an encoded
  // surrogate, a sequence cut short, a byte that never starts one.
  seeds.add("damaged", std::string_view("\x80 \xC0\xAF \xED\xA0\x80 \xE2\x82 \xFF"));
}
