#include "core/exit.h"

#include <unistd.h>

#include <cstdio>

namespace ZR {

static void WriteUtf8(FILE* out, CChar* text) {
  for (; text && *text; ++text) {
    unsigned c = *text;
    if (c < 0x80) std::fputc(int(c), out);
    else if (c < 0x800) { std::fputc(int(0xC0 | (c >> 6)), out); std::fputc(int(0x80 | (c & 0x3F)), out); }
    else { std::fputc(int(0xE0 | (c >> 12)), out); std::fputc(int(0x80 | ((c >> 6) & 0x3F)), out); std::fputc(int(0x80 | (c & 0x3F)), out); }
  }
}

void ExitNow(CChar* text) {
  WriteUtf8(stderr, text);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  _exit(255);
}

void Exit(CChar* text) { ExitNow(text); }

void Exit(CChar8* text) {
  Char wide[1024];
  Int n = 0;
  for (; text && *text && n < Int(sizeof(wide) / sizeof(*wide)) - 1; ++text) wide[n++] = Char(Byte(*text));
  wide[n] = 0;
  ExitNow(wide);
}

} // namespace ZR
