// The settings reader on any text: damaged lines and values are left out,
// never a crash; what it read is written out again and read back.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/text_file.h"
#include "game/client/config.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  TextFile in;
  in.readMem(data, Int(size));
  configRecord read;
  read.read(in, u"fuzz");

  TextFile out;
  out.writeMem(TextEncoding::Utf8);
  read.write(out);
  out.f.pos(0);
  configRecord back;
  back.read(out, u"fuzz");
}

ZR_FUZZ_SEEDS(seeds) {
  configRecord defaults;
  configRecord changed;
  changed.AccountName = u"walker `quoted` ~ \u00E9";
  changed.Driver = u"default";
  changed.Volume = 0.25f;
  changed.ResolutionX = 1280;
  changed.FullScreen = false;
  changed.customServer = u"example.org:9872";
  struct Seed { const char* name; configRecord* settings; } list[] = {{"defaults", &defaults}, {"changed", &changed}};
  for (const Seed& s : list) {
    TextFile f;
    f.writeMem(TextEncoding::Utf8);
    s.settings->write(f);
    seeds.add(s.name, f.f);
  }
}
