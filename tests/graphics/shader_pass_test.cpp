#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "build_paths.h"
#include "core/file.h"
#include "graphics/shader_pass.h"
#include "shader_fixture.h"

using namespace ZR;

namespace {

using Names = std::map<std::string, std::set<std::string>>;  // per pass file

Names Enumerated() {
  Names names;
  ShaderPassNames(
      [](CChar8* file, CChar8* name, const ShaderShading&, Ptr user) {
        Names& n = *static_cast<Names*>(user);
        EXPECT_TRUE(n[file].insert(name).second) << file << " " << name << " twice";
      },
      &names);
  return names;
}

// The enumeration reports each name of each file once, and only in the
// files of the passes.
TEST(ShaderPass, EnumerationNamesEachTechniqueOnce) {
  Names names = Enumerated();
  for (CChar8* file : ShaderPassFiles) EXPECT_FALSE(names[file].empty()) << file;
  EXPECT_EQ(names.size(), 12u);  // no other file
}

// What the selection can build for any features is in the enumeration: a
// walk over raw feature values (wider than the selection makes) may only
// name techniques the enumeration knows when the features are consistent.
TEST(ShaderPass, NamesOfConsistentFeaturesAreEnumerated) {
  Names names = Enumerated();
  ShaderFeatures f;
  Int checked = 0;
  for (Int t = 0; t <= 11; t++)
    for (Int bump : {0, 1, 2, 3, 5})
      for (Int skin = 0; skin <= 1; skin++)
        for (Int hq = 0; hq <= 1; hq++) {
          f = ShaderFeatures();
          f.technique = t, f.blend = TechniqueBlend(t), f.hq = hq, f.skin = skin;
          f.normal = bump > 0, f.bump = Byte(bump), f.textures = bump >= 2 ? 2 : 1;
          f.alpha_test = TechniqueAlphaTest(t);
          if (bump >= 3 && !hq) continue;
          f.tess = hq, f.detail = hq, f.macro = !hq, f.reflect = f.normal, f.ambient = true;
          for (Int pass = 0; pass < RenderPasses; pass++) {
            if (pass == 3 && hq) continue;
            ShaderTechName n;
            if (!DefaultShaderName(pass, f, 1, n)) continue;
            EXPECT_TRUE(names[n.file].count(n.name)) << n.file << " " << n.name;
            checked++;
          }
          ForwardShaderKey k;
          if (ForwardShaderKeyOf(f, k)) {
            ShaderTechName n;
            const Byte cone_shadow[9] = {0, 0, 0, 0, 0, 0, 0, 1, 1};
            ForwardTechName(k, cone_shadow, n);
            EXPECT_TRUE(!f.normal || names["Forward"].count(n.name)) << n.name;
          }
        }
  EXPECT_GT(checked, 500);
}

// The files the build wrote hold exactly the enumerated names, so no load
// of a mesh meets a missing technique.
class ShaderPassFiles_ : public ShaderTest::Fixture {};

TEST_F(ShaderPassFiles_, TheBuiltPassFilesHoldEveryEnumeratedName) {
  ASSERT_TRUE(start());
  Names names = Enumerated();
  for (CChar8* name : ShaderPassFiles) {
    SCOPED_TRACE(name);
    File f;
    ASSERT_TRUE(f.readStdTry((Str(BuildPath("/Shader/4/").c_str()) += name)()));
    ShaderFile file;
    ASSERT_TRUE(file.load(f, Str(name)));
    EXPECT_EQ(file.techs.elms(), Int(names[name].size()));
    Int missing = 0;
    for (const std::string& tech : names[name])
      if (!file.findTech(tech.c_str()) && ++missing <= 5) ADD_FAILURE() << tech << " missing";
    EXPECT_EQ(missing, 0);
  }
}

} // namespace
