// Object template bodies of every version (after the file's magic) with
// their parameter records, every name they hold resolving to a sample: any
// bytes load or fail; what loads answers lookups and conversions, saves,
// and loads again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/world_fuzz.h"
#include "tools/world/world_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::WorldAssetsFromSamples();
  {
    File f(data, Int(size));
    Object o;
    if (o.load(f, u"folder")) {
      o.matrixFinal();
      o.meshVariationIndex();
      o.firstStored();
      for (const Param& p : o.params) {
        o.findParam(p.name);
        p.asBool(), p.asInt(), p.asFlt(), p.asVec(), p.asColor(), p.asEnum(), p.asID(), p.asID(1), p.asText(3);
      }
      File out;
      out.writeMem();
      if (o.save(out, nullptr)) {
        out.pos(0);
        Object back;
        if (!back.load(out, nullptr)) __builtin_trap();  // what was saved must load
      }
    }
  }
  Fuzz::WorldAssetsDrop();
}

ZR_FUZZ_SEEDS(seeds) {
  auto param = [](ParamType type, CChar* name) {
    Param p;
    p.type = type;
    p.name = name;
    p.value.v4 = Vec4(1, 2, 3, 4);
    if (type == ParamType::Text || type == ParamType::Enum) p.text = "Two";
    return p;
  };
  std::vector<Param> all;
  for (Int t = 0; t <= 10; t++) all.push_back(param(ParamType(t), u"p"));
  UID ids[2] = {UID(1, 0, 0, 0), UID(0, 0, 2, 0)};
  all.back().setIds(ids, 2);

  for (UInt v = 0; v <= 6; v++) {
    OldTemplate t;
    t.version = v;
    t.flags = 0xFF;
    t.base = u"base";
    t.mesh = u"mesh";
    t.phys = u"body";
    t.type_name = u"OBJ_ITEM";
    t.skeleton = u"skeleton";
    t.placement = 1;
    t.param_version = (v == 1) ? 1 : 3;
    for (const Param& p : all)
      if (Int(p.type) <= ((v <= 1) ? 4 : 9)) t.params.push_back(p);
    t.param_enums.assign(t.params.size(), u"enum");
    OldTemplate sub;
    sub.version = v;
    t.subs.push_back(sub);
    File f;
    f.writeMem();
    SaveOldTemplate(f, t);
    std::string name = "version " + std::to_string(v);
    seeds.add(name.c_str(), f);
  }
  Object o;
  o.flags = 0x3FF;
  for (const Param& p : all) o.params.New() = p;
  o.subObjects.New().subObjects.New();
  File f;
  f.writeMem();
  o.save(f, nullptr);
  seeds.add("version 7", f);
}
