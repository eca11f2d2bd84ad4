// "MTRL" material files after the magic: the version and body, with the
// image names read but not required (missing images are fatal by design).
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/mem_c.h"
#include "mesh/material.h"
#include "tools/material/material_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  Material m;
  MaterialNames names;
  if (ReadMaterialBody(f, m, names)) m.validate();
}

ZR_FUZZ_SEEDS(seeds) {
  MaterialSource s;
  s.technique = 2;
  s.col = "Image/stone.gfx", s.nrm = "Image/stone_n.gfx", s.mac = "m.gfx", s.lum = "l.gfx";
  s.user_shader = "Water", s.user_type = "Stone";
  for (Int v = 0; v <= MaterialVersionLast; v++) {
    Memc<Byte> file = MaterialFile(s, v);
    std::string name = "v" + std::to_string(v);
    seeds.add(name.c_str(), file.data() + 4, size_t(file.elms() - 4));  // after the magic
  }
}
