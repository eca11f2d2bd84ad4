/*
 * Checks how a list of materials, the vertex component flags, the level of detail, the render pass
 * and the display and renderer settings together decide which shader technique a mesh part gets.
 * The Selection tests compare the chosen file and technique names and the forward and blend light
 * keys directly. SelectionOnDevice starts a device, repeats the choice over many combinations and
 * expects each chosen name to load. The choice reads the globals Display and RendererSeam, so a
 * test must set them before it asks for a name, key or set.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "build_paths.h"
#include "graphics/display.h"
#include "graphics/display_fixture.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/mesh_component.h"
#include "graphics/renderer_hook.h"
#include "material_fixtures.h"
#include "mesh/mesh_shader.h"

using namespace ZR;

namespace {

constexpr UInt Plain = COMP_POSITION | COMP_TEXCOORD0;  // no normals
constexpr UInt Lit = COMP_POSITION | COMP_NORMAL | COMP_TANGENT | COMP_TEXCOORD0;
// Only with material weights does a second material count: without them a part with two materials
// is named as if it had just the first.
constexpr UInt Blended = Lit | COMP_MATERIAL_WEIGHTS;

// Materials over the image folder, and the display and renderer settings
// the choice reads, restored afterwards.
struct Selection : test::ImageFolder {
  // The materials differ in the features the choice looks at. For example, detailed has a normal
  // map but no bump value set here, so at bump mode 2 it reaches bump level 3 in pass 2, where
  // bumpy reaches 4.
  Material plain, bumpy, second, detailed, blend5;
  Int bump_mode, detail_mode, reflection_mode, shader_model;
  Bool group_b, macro;
  RendererHook renderer;

  void SetUp() override {
    test::ImageFolder::SetUp();
    // Saved before anything is changed, so TearDown can put back the values found here even when a
    // test fails halfway.
    bump_mode = Display.bumpMode, detail_mode = Display.detailMode, reflection_mode = Display.reflectionMode;
    shader_model = Display.shaderModel, group_b = Display.groupB, macro = Display.macro;
    renderer = RendererSeam;
    set(plain.col_map, "c.gfx");
    set(bumpy.col_map, "c.gfx"), set(bumpy.nrm_map, "n.gfx"), set(bumpy.rfl_map, "r.gfx");
    bumpy.bump = 0.05f;
    set(second.col_map, "c.gfx");
    set(detailed.col_map, "c.gfx"), set(detailed.nrm_map, "n.gfx"), set(detailed.det_map, "d.gfx");
    set(detailed.mac_map, "m.gfx");
    set(blend5.col_map, "c.gfx");
    blend5.technique = 5;
    // Runs last, once the maps, bump and technique above have their final values.
    for (Material* m : {&plain, &bumpy, &second, &detailed, &blend5}) m->validate();
  }
  void TearDown() override {
    Display.bumpMode = bump_mode, Display.detailMode = detail_mode, Display.reflectionMode = reflection_mode;
    Display.shaderModel = shader_model, Display.groupB = group_b, Display.macro = macro;
    // Clears the hook a test may have installed; otherwise NullHook would go on answering for the
    // tests that follow.
    Display.shaderCallbacks(nullptr, nullptr, nullptr);
    RendererSeam = renderer;
    for (Material* m : {&plain, &bumpy, &second, &detailed, &blend5}) *m = Material();  // before the images go
    test::ImageFolder::TearDown();
  }
  // A null entry means no material in that slot, and a null first entry selects the default
  // material's technique.
  static ShaderMaterials Set(const Material* a, const Material* b = nullptr) {
    ShaderMaterials s;
    s.material[0] = a, s.material[1] = b;
    return s;
  }
};

// Whole names are compared, so a change in any digit fails its row. In the Simple and Deferred
// rows the second digit is the number of materials blended and the fourth is the bump level. In
// pass 2, bumpy alone gives T0124..., while bumpy with second under Blended gives T0223..., two
// materials at bump 3. At bump mode 3 bumpy gets level 5 with shader model 8 but 4 with shader
// model 4, and at bump mode 0 it drops to 1.
TEST_F(Selection, NamesPerPass) {
  struct Case {
    CChar8* what;
    Int pass;
    const Material *m0, *m1;
    UInt flags;
    Int lod, shader_model, bump_mode;
    Byte render_type;
    CChar8 *file, *name;  // null: no technique
  } cases[] = {
      {"no normals", 0, &plain, nullptr, Plain, 0, 0, 2, 0, "Simple", "T01000000000"},
      {"single, reflected", 0, &bumpy, nullptr, Lit, 0, 0, 2, 0, "Simple", "T01210010000"},
      {"two materials: bump 4 to 3, no reflection", 2, &bumpy, &second, Blended, 0, 0, 2, 0, "Deferred", "T022300000000"},
      {"two materials in Simple", 0, &bumpy, &second, Blended, 0, 0, 2, 0, "Simple", "T02110000000"},
      {"second material without weights", 2, &bumpy, &second, Lit, 0, 0, 2, 0, "Deferred", "T012400001000"},
      {"lod 0: detail, no macro", 2, &detailed, nullptr, Lit, 0, 0, 2, 0, "Deferred", "T012300100000"},
      {"lod 1: macro, no detail or parallax", 2, &detailed, nullptr, Lit, 1, 0, 2, 0, "Deferred", "T012200010000"},
      {"pass 3: never high quality", 3, &detailed, nullptr, Lit, 0, 0, 2, 0, "Deferred", "T012200000000"},
      {"finest bump and tessellation", 2, &bumpy, nullptr, Lit, 0, 8, 3, 0, "Deferred", "T012500001001"},
      {"shader model 4", 2, &bumpy, nullptr, Lit, 0, 4, 3, 0, "Deferred", "T012400001000"},
      {"bump mode 0", 2, &bumpy, nullptr, Lit, 0, 0, 0, 0, "Deferred", "T012100001000"},
      {"technique 5 in Blend", 9, &blend5, nullptr, Plain, 0, 0, 2, 0, "Blend", "T00010"},
      {"technique 0 not in Blend", 9, &plain, nullptr, Plain, 0, 0, 2, 0, nullptr, nullptr},
      {"blended not in Simple", 0, &blend5, nullptr, Plain, 0, 0, 2, 0, nullptr, nullptr},
      {"no deferred passes in forward rendering", 2, &plain, nullptr, Lit, 0, 0, 2, 1, nullptr, nullptr},
      {"no ambient light", 4, &plain, nullptr, Lit, 0, 0, 2, 0, nullptr, nullptr},
      {"no material: the default", 0, nullptr, nullptr, Lit, 0, 0, 2, 0, "Simple", "T01010000000"},
      {"flags 0", 0, &plain, nullptr, 0, 0, 0, 2, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Set anew for every row, so that no row depends on the settings of the one before it.
    Display.shaderModel = c.shader_model, Display.bumpMode = c.bump_mode;
    RendererSeam.type = c.render_type;
    ShaderMaterials s = Set(c.m0, c.m1);
    ShaderTechName n;
    Bool found = DefaultShaderName(c.pass, &s, c.flags, c.lod, true, n);
    EXPECT_EQ(found, c.name != nullptr) << c.what;
    // A mismatch in found is already reported above; this guard keeps null names out of the string
    // comparisons and lets the remaining rows run.
    if (found && c.name) {
      EXPECT_STREQ(n.file, c.file) << c.what;
      EXPECT_STREQ(n.name, c.name) << c.what;
    }
  }
}

// At namespace scope because the hook is a plain function whose arguments carry no test state.
Int HookCalls = 0;
ShaderTech* NullHook(Int, const ShaderMaterials*, UInt, Int, Bool) {
  HookCalls++;
  return nullptr;
}

// The application's hook decides even when it finds nothing; flags 0 never
// reach it.
TEST_F(Selection, HookResultIsUsedEvenWhenNull) {
  // Reset here so the counts also hold when the test is repeated in one process.
  HookCalls = 0;
  Display.shaderCallbacks(NullHook, nullptr, nullptr);
  EXPECT_EQ(GetDefaultShader(0, &plain, Lit, 0, false), nullptr);
  EXPECT_EQ(HookCalls, 1);
  EXPECT_EQ(GetDefaultShader(0, &plain, 0, 0, false), nullptr);
  EXPECT_EQ(HookCalls, 1);
}

// Parts of equal features share a forward set whatever their materials;
// parts without normals get the unlit key (bump 0), blended ones none.
TEST_F(Selection, ForwardKeysFollowFeaturesOnly) {
  // Type 1 is forward rendering, the mode in which forward keys are given out; the same query is
  // refused under type 0 further down.
  RendererSeam.type = 1;
  Material other;
  set(other.col_map, "c.gfx");
  // The specular value differs from that of plain but adds no feature, so both materials must end
  // up with equal keys.
  other.specular = 0.5f;
  other.validate();
  ShaderMaterials a = Set(&plain), b = Set(&other), c = Set(&blend5), d = Set(&bumpy);
  ForwardShaderKey ka, kb, kd, kn;
  ASSERT_TRUE(ForwardShaderKeyOf(&a, Lit, 0, false, ka));
  ASSERT_TRUE(ForwardShaderKeyOf(&b, Lit, 0, false, kb));
  // Compares the whole array, so entries that do not apply to a part must still be filled in the
  // same way for equal parts.
  EXPECT_EQ(std::memcmp(ka.k, kb.k, sizeof(ka.k)), 0);
  ASSERT_TRUE(ForwardShaderKeyOf(&d, Lit, 0, false, kd));
  EXPECT_NE(std::memcmp(ka.k, kd.k, sizeof(ka.k)), 0);
  EXPECT_EQ(kd.k[3], 2);  // forward bump stops at 2
  EXPECT_FALSE(ForwardShaderKeyOf(&c, Lit, 0, false, kn));
  ASSERT_TRUE(ForwardShaderKeyOf(&a, Plain, 0, false, kn));
  EXPECT_EQ(kn.k[3], 0);
  RendererSeam.type = 0;
  EXPECT_FALSE(ForwardShaderKeyOf(&a, Lit, 0, false, kn));  // deferred rendering has no forward sets

  BlendLightShaderKey bl;
  // The renderer type is still 0 here: unlike forward keys, blend light keys are also given out in
  // deferred rendering.
  EXPECT_FALSE(BlendLightShaderKeyOf(&c, Plain, bl));  // no normals, no lit blending
  ASSERT_TRUE(BlendLightShaderKeyOf(&c, Lit, bl));
  EXPECT_EQ(bl.k[5], 1);  // alpha
}

// On the headless device with the pass files the build wrote: every name
// the choice makes is found, and the sets are whole.
class SelectionOnDevice : public DisplayTest::Fixture {
 protected:
  test::ImageFiles images;
  Str path;
  void SetUp() override {
    DisplayTest::Fixture::SetUp();
    images.make();
    path = MainShader.path;
    MainShader.path = BuildPath("/Shader/4/").c_str();
  }
  // Undoes SetUp in reverse order. The shader sets go first because they point to techniques of
  // the shaders deleted next, and the images go only after both.
  void TearDown() override {
    ShaderSetsDel();
    Shaders.del();
    MainShader.path = path;
    images.remove();
    DisplayTest::Fixture::TearDown();
  }
};

TEST_F(SelectionOnDevice, EveryChoiceIsInThePassFiles) {
  // Checked before any display setting is changed, since a failed assertion leaves the test at
  // once and would skip the restore at the end.
  ASSERT_TRUE(start());
  Int model = Display.shaderModel, bump_mode = Display.bumpMode;
  Display.bumpMode = 3;
  {
    Material plain, bumpy, glowing, fur, grouped, blended;
    images.set(plain.col_map, "c.gfx");
    // These five share the same maps, so they differ only in bump, ambient and technique.
    for (Material* m : {&bumpy, &glowing, &fur, &grouped, &blended}) {
      images.set(m->col_map, "c.gfx"), images.set(m->nrm_map, "n.gfx"), images.set(m->rfl_map, "r.gfx");
      images.set(m->det_map, "d.gfx"), images.set(m->mac_map, "m.gfx"), images.set(m->lum_map, "l.gfx");
    }
    bumpy.bump = 0.05f;
    glowing.ambient = Vec(0.5f, 0, 0), glowing.technique = 1;
    fur.technique = 2;
    grouped.technique = 4;
    blended.technique = 11;
    // One set without normals, one lit, one with material weights, and two that add further vertex
    // components to the lit set.
    const UInt flag_sets[] = {Plain, Lit, Blended, Lit | COMP_TEXCOORD1 | COMP_BONE_INDICES | COMP_BONE_WEIGHTS | COMP_COLOR,
                              Lit | COMP_HELPER_POSITION | COMP_SIZE};
    Int found = 0, forward_sets = 0;
    for (Int render_type = 0; render_type <= 2; render_type++)
      for (Int shader_model : {4, 8}) {
        RendererSeam.type = Byte(render_type);
        Display.shaderModel = shader_model;
        ShaderSetsDel();  // sets are kept as first built: a device has one shader model
        for (const Material* m0 : {&plain, &bumpy, &glowing, &fur, &grouped, &blended})
          for (UInt flags : flag_sets)
            for (Int lod = 0; lod <= 1; lod++) {
              ShaderMaterials s;
              // Three materials are always passed; the flags decide whether the ones after the
              // first matter.
              s.material[0] = m0, s.material[1] = &bumpy, s.material[2] = &plain;
              for (Int pass = 0; pass < RenderPasses; pass++) {
                ShaderTechName n;
                // No name means the pass does not draw such a part, which is a valid answer. Once
                // a name is given, the same arguments must lead to a loaded technique.
                if (!DefaultShaderName(pass, &s, flags, lod, true, n)) continue;
                EXPECT_NE(GetDefaultShader(pass, &s, flags, lod, true), nullptr) << n.file << " " << n.name;
                found++;
              }
              if (ForwardShaderSet* f = GetForwardShaders(&s, flags, lod, true)) {
                EXPECT_EQ(render_type, 1);
                forward_sets++;
                EXPECT_TRUE(f->none && f->dir && f->point && f->sqr && f->cone);
                // A lit set lacks the shadowed cone technique exactly under shader model 4; unlit
                // sets have it under both models.
                EXPECT_EQ(f->cone_shadow != nullptr, f->unlit || shader_model != 4);
              }
              BlendLightShaderSet* b = GetBlendLightShaders(&s, flags, lod, true);
              // Normals alone decide this, whatever the material or renderer type, so Plain is the
              // one flag set here that gets no blend light set.
              EXPECT_EQ(b != nullptr, (flags & COMP_NORMAL) != 0);
              if (b) {
                EXPECT_TRUE(b->tech[0] && b->tech[6]);
              }
            }
      }
    // Keeps the test from passing because nearly everything was skipped. The loops make 3 * 2 * 6
    // * 5 * 2 = 360 combinations, each tried in every pass, and 120 of them use renderer type 1,
    // the only one that yields forward sets.
    EXPECT_GT(found, 1000);
    EXPECT_GT(forward_sets, 50);
    // Lets go of the images before TearDown removes them.
    for (Material* m : {&plain, &bumpy, &glowing, &fur, &grouped, &blended}) *m = Material();
  }
  Display.shaderModel = model, Display.bumpMode = bump_mode;
}

} // namespace
