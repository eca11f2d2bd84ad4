/*
 * Checks materials on their way from file to shader: the values validate derives, loading of old,
 * current and broken files, sharing through the cache, and what the binding methods upload. The
 * disk tests write bytes from MaterialFile, load them and compare the fields with the
 * MaterialSource they came from. The binding tests point the main shader's parameters at plain
 * byte arrays, whose changed flags tell whether a call uploaded. Much of the state is global
 * (MainShader, MaterialLast, the caches, the application flags), so tests restore or clear it
 * around their work.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/application.h"
#include "core/enum.h"
#include "core/file.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "image/image.h"
#include "mesh/material.h"
#include "material_fixtures.h"
#include "tools/enum/enum_writer.h"
#include "tools/material/material_writer.h"

using namespace ZR;

namespace {

/******************************************************************************/
// Derived values

TEST(Material, GlowByteRoundsAndClamps) {
  // Glow is scaled by 255 and rounded: 0.5 gives 127.5, stored as 128. Values outside 0 to 1
  // clamp, so -0.3 gives 0 and 7 gives 255.
  struct Case {
    Flt glow;
    Byte byte;
  } cases[] = {{1, 255}, {0.5f, 128}, {-0.3f, 0}, {7, 255}, {0, 0}};
  for (const Case& c : cases) {
    Material m;
    m.glow = c.glow;
    m.validate();
    EXPECT_EQ(m.alpha_factor.a, c.byte) << c.glow;
    // ORing the three channels checks in one go that the glow touches no byte but the alpha.
    EXPECT_EQ(m.alpha_factor.r | m.alpha_factor.g | m.alpha_factor.b, 0);
  }
}

// Techniques 1, 3 and 4 test alpha and 5 to 8 leave depth unwritten. The range runs through 12 so
// that 9 to 11, the blended forms of 1, 3 and 4, are seen to write depth without an alpha test.
TEST(Material, TechniqueDecidesAlphaTestAndDepthWrite) {
  for (Int t = 0; t <= 12; t++) {
    Material m;
    m.technique = t;
    m.validate();
    EXPECT_EQ(m.alpha_test, t == 1 || t == 3 || t == 4) << t;
    EXPECT_EQ(m.depth_write, !(t >= 5 && t <= 8)) << t;
  }
}

TEST(Material, BlendAlphaTestSwapsOnlyTheTestedTechniques) {
  // The pairs are 1 and 9, 3 and 10, 4 and 11. The colour's alpha is replaced, not scaled: from
  // 0.25 it becomes 1 when blending goes on and 0.5 when it goes off.
  struct Case {
    Int from;
    Bool on;
    Int to;
    Flt alpha;
  } cases[] = {{1, true, 9, 1}, {3, true, 10, 1}, {4, true, 11, 1}, {9, false, 1, 0.5f}, {10, false, 3, 0.5f}, {11, false, 4, 0.5f}};
  for (const Case& c : cases) {
    Material m;
    m.technique = c.from;
    m.color.w = 0.25f;
    EXPECT_TRUE(m.blendAlphaTest(c.on));
    EXPECT_EQ(m.technique, c.to);
    EXPECT_EQ(m.color.w, c.alpha);
    EXPECT_EQ(m.depth_write, true);
  }
  // Techniques outside the pairs are refused in both directions: the call returns false and must
  // leave the technique and the 0.25 alpha alone.
  for (Int t : {0, 2, 5, 6, 12}) {
    Material m;
    m.technique = t;
    m.color.w = 0.25f;
    EXPECT_FALSE(m.blendAlphaTest(true));
    EXPECT_FALSE(m.blendAlphaTest(false));
    EXPECT_EQ(m.technique, t);
    EXPECT_EQ(m.color.w, 0.25f);
  }
}

// Copies src without its last drop bytes, which is how a truncated file is made. A drop as large
// as src or larger gives an empty result, since the loop then never runs.
Memc<Byte> Copy(const Memc<Byte>& src, Int drop = 0) {
  Memc<Byte> out;
  for (Int i = 0; i < src.elms() - drop; i++) out.New() = src[i];
  return out;
}

/******************************************************************************/
// Files and images: a folder of soft images and material files

struct MaterialDisk : test::ImageFolder {
  // Returns the full path, so a call can be handed straight to load. A leaf may be written again:
  // the version loops reuse "a.mtrl" for file after file. The flush is checked before the path is
  // given out, so that a failed write shows up here and not as a puzzling load error.
  Str write(CChar8* leaf, const Memc<Byte>& bytes) const {
    File f;
    EXPECT_TRUE(f.writeTry(name(leaf)()));
    f.put(bytes.data(), bytes.elms());
    EXPECT_TRUE(f.flush());
    return name(leaf);
  }
  // Looks the image up by its full path, while materials reach it by leaf and folder; the pointers
  // compare equal because both ways end at one cache entry. Call it only while a material holds
  // the image, as the reference taken by get is handed back at once.
  Image* image(CChar8* leaf) const {
    Image* i = Images.get(name(leaf)());
    Images.decRef(i);  // the material's reference keeps it
    return i;
  }
};

// Without images the block passes plain values: specular 0.6 and glow 0.7 sit in add, and mul is
// zero. With a normal image, strength 0.8 becomes mul 1.6 and add -0.8, which takes 0..1 to
// -0.8..0.8. Detail power 0.4 likewise becomes mul 0.4 and add -0.2, centred on zero.
TEST_F(MaterialDisk, MultiBlockFollowsThePresentImages) {
  Material m;
  m.specular = 0.6f, m.glow = 0.7f, m.normal = 0.8f, m.bump = 0.05f, m.tex_scale = 2, m.det_scale = 3, m.det_power = 0.4f;
  m.validate();
  EXPECT_EQ(m.multi.mul, Vec4(0, 0, 0, 0));
  EXPECT_EQ(m.multi.add, Vec4(0.6f, 0, 0.7f, 0));
  EXPECT_EQ(m.multi.det_mul, 0);
  EXPECT_EQ(m.multi.det_add, 0);
  EXPECT_EQ(m.multi.bump, 0);
  EXPECT_EQ(m.multi.macro, 0);
  EXPECT_EQ(m.multi.tex_scale, 2);
  EXPECT_EQ(m.multi.det_scale, 3);

  // The block is derived by validate, so it is called again after the images change and before the
  // block is read.
  m.nrm_map.require(u"n.gfx", path()());
  m.det_map.require(u"d.gfx", path()());
  m.mac_map.require(u"m.gfx", path()());
  m.validate();
  EXPECT_EQ(m.multi.mul, Vec4(0.6f, 1.6f, 0.7f, 1.6f));
  EXPECT_EQ(m.multi.add, Vec4(0, -0.8f, 0, -0.8f));
  EXPECT_EQ(m.multi.det_mul, 0.4f);
  EXPECT_EQ(m.multi.det_add, -0.2f);
  EXPECT_EQ(m.multi.bump, 0);  // the bump needs the colour image too
  EXPECT_EQ(m.multi.macro, 1);
  m.col_map.require(u"c.gfx", path()());
  m.validate();
  EXPECT_EQ(m.multi.bump, 0.05f);
}

// One source is stored in all versions and read back. Fields arrive over time: extra at version 2,
// ambient and the lum image at 3, tex_scale at 4, the shader name at 5, the mac image at 6, the
// type name at 7. A file older than a field must give its default (0, null, an empty name, or 1
// for tex_scale), not a leftover.
TEST_F(MaterialDisk, EveryVersionReadsWhatItStores) {
  MaterialSource s;
  s.color = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
  s.ambient = Vec(0.5f, 0.6f, 0.7f);
  s.specular = 0.8f, s.extra = 0.9f, s.glow = 0.25f, s.normal = 0.75f, s.bump = 0.04f, s.tex_scale = 3;
  s.det_scale = 5, s.det_power = 0.6f, s.reflect = 0.35f;
  s.cull = false;
  s.technique = 6;
  s.col = "c.gfx", s.nrm = "n.gfx", s.det = "d.gfx", s.mac = "m.gfx", s.rfl = "r.gfx", s.lum = "l.gfx";
  s.user_shader = "Water", s.user_type = "Stone";
  for (Int v = 0; v <= MaterialVersionLast; v++) {
    SCOPED_TRACE(v);
    MaterialSource src = s;
    if (!v) src.technique = 1;  // version 0 keeps only the techniques of its codes
    Material m;
    m.mac_map.require(u"m.gfx", path()());  // versions without it release it
    ASSERT_TRUE(m.load(write("a.mtrl", MaterialFile(src, v))));
    EXPECT_EQ(m.color, s.color);
    EXPECT_EQ(m.ambient, v >= 3 ? s.ambient : Vec(0, 0, 0));
    EXPECT_EQ(m.extra, v >= 2 ? s.extra : 0);
    EXPECT_EQ(m.tex_scale, v >= 4 ? s.tex_scale : 1);
    EXPECT_EQ(m.specular, s.specular);
    EXPECT_EQ(m.glow, s.glow);
    EXPECT_EQ(m.normal, s.normal);
    EXPECT_EQ(m.bump, s.bump);
    EXPECT_EQ(m.det_scale, s.det_scale);
    EXPECT_EQ(m.det_power, s.det_power);
    EXPECT_EQ(m.reflect, s.reflect);
    EXPECT_FALSE(m.cull);
    EXPECT_EQ(m.technique, src.technique);
    EXPECT_EQ(m.col_map(), image("c.gfx"));
    EXPECT_EQ(m.nrm_map(), image("n.gfx"));
    EXPECT_EQ(m.det_map(), image("d.gfx"));
    EXPECT_EQ(m.rfl_map(), image("r.gfx"));
    EXPECT_EQ(m.mac_map(), v >= 6 ? image("m.gfx") : nullptr);
    EXPECT_EQ(m.lum_map(), v >= 3 ? image("l.gfx") : nullptr);
    EXPECT_STREQ(m.user_shader_name(), v >= 5 ? "Water" : "");
    EXPECT_STREQ(m.user_type_name(), v >= 7 ? "Stone" : "");
    EXPECT_EQ(m.user_shader, 0);  // no enum loaded
    EXPECT_EQ(m.user_type, 0);
    EXPECT_EQ(m.multi.macro, v >= 6 ? 1 : 0);  // validated
  }
}

// The oldest versions store technique 2's detail power in the colour's
// alpha, and version 0 its technique as a code.
TEST_F(MaterialDisk, OldVersionsMapTechniqueCodesAndDetailPower) {
  // Version 0 maps its codes: 4 is technique 2, 5 is 3, 1 stays 1, and 2 and the unknown 9 fall to
  // 0. From version 1 the byte is the technique itself. With technique 2 below version 3, the
  // alpha 0.7 moves into det_power and the colour's alpha becomes 1; at version 3 both keep their
  // stored values.
  struct Case {
    Int version;
    Byte code;  // written raw
    Int technique;
    Bool moves_alpha;
  } cases[] = {{0, 4, 2, true}, {0, 5, 3, false}, {0, 1, 1, false}, {0, 2, 0, false}, {0, 9, 0, false},
               {1, 2, 2, true}, {1, 5, 5, false}, {2, 2, 2, true},  {3, 2, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << Int(c.code));
    MaterialSource s;
    s.color = Vec4(1, 1, 1, 0.7f);
    s.det_power = 0.1f;
    Memc<Byte> bytes = MaterialFile(s, c.version);
    // The technique byte follows cull, after the floats: 5 (magic, version), the
    // skipped byte below 3, 16 colour, 12 ambient at 3, 7 or 8 floats.
    Int at = 5 + (c.version <= 2) + 16 + (c.version == 3 ? 12 : 0) + (c.version >= 2 ? 8 : 7) * 4 + 1;
    // The offset comes to 51 for versions 0 and 1 (5 + 1 + 16 + 28 + 1), 55 for version 2, with
    // one float more, and 66 for version 3 (5 + 16 + 12 + 32 + 1). A change to the file layout has
    // to be followed here, or another field gets overwritten.
    bytes[at] = c.code;
    Material m;
    ASSERT_TRUE(m.load(write("a.mtrl", bytes)));
    EXPECT_EQ(m.technique, c.technique);
    EXPECT_EQ(m.det_power, c.moves_alpha ? 0.7f : 0.1f);
    EXPECT_EQ(m.color.w, c.moves_alpha ? 1 : 0.7f);
  }
}

// With the flag set, loading turns technique 10 back into 3 and replaces the alpha 0.9 by 0.5, the
// same step as blendAlphaTest(false). Without it the same file loads as the 10 it stores.
TEST_F(MaterialDisk, MaterialLoaderFlagTurnsBlendedAlphaTestBack) {
  MaterialSource s;
  s.technique = 10;
  s.color.w = 0.9f;
  Str file = write("a.mtrl", MaterialFile(s));
  // The flags belong to the whole process, so they are put back right after the load and before
  // the checks.
  UInt flags = Application.flags;
  Application.flags |= APPF_MATERIAL_LOADER;
  Material m;
  EXPECT_TRUE(m.load(file));
  Application.flags = flags;
  EXPECT_EQ(m.technique, 3);
  EXPECT_EQ(m.color.w, 0.5f);
  EXPECT_TRUE(m.alpha_test);
  EXPECT_TRUE(m.load(file));
  EXPECT_EQ(m.technique, 10);
}

TEST_F(MaterialDisk, BadFilesResetAndFail) {
  MaterialSource s;
  s.technique = 5;
  s.glow = 1;
  Memc<Byte> good = MaterialFile(s);
  Memc<Byte> v9 = Copy(good), magic = Copy(good), cut = Copy(good, 3);
  // Byte 4 is the version, right behind the four bytes of the magic.
  v9[4] = 9;
  magic[0] = 'X';
  struct Case {
    CChar8* what;
    Str file;
  } cases[] = {{"version 9", write("v9.mtrl", v9)},
               {"magic", write("magic.mtrl", magic)},
               {"short", write("cut.mtrl", cut)},
               {"missing", name("none.mtrl")}};
  for (const Case& c : cases) {
    Material m;
    // The material starts out with a technique and an image of its own, so the checks below tell a
    // real reset from a load that merely stopped. The cut file also carries glow 1 ahead of its
    // missing end, yet the alpha factor must come out as 0.
    m.technique = 7;
    m.col_map.require(u"c.gfx", path()());
    EXPECT_FALSE(m.load(c.file)) << c.what;
    EXPECT_EQ(m.technique, 0) << c.what;
    EXPECT_EQ(m.col_map(), nullptr) << c.what;
    EXPECT_EQ(m.alpha_factor.a, 0) << c.what;
  }
}

// User names are found in the two enums of the data folder: an unknown or
// empty name is -1, a version without the name 0.
TEST_F(MaterialDisk, UserNamesIndexTheirEnums) {
  // The enum paths are relative to the current directory, so the test moves into its folder for a
  // while. The material files are unaffected, as their names are full paths.
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_EQ(std::system("mkdir Enum"), 0);
  const EnumFileItem shaders[] = {{"Glass", UID(1, 0, 0, 1)}, {"Water", UID(2, 0, 0, 2)}};
  const EnumFileItem types[] = {{"Stone", UID(3, 0, 0, 3)}};
  for (Int e = 0; e < 2; e++) {
    File f;
    ASSERT_TRUE(f.writeTry(e ? u"Enum/material_user_type.enum" : u"Enum/material_user_shader.enum"));
    WriteEnumFile(f, 2, e ? "Types" : "Shaders", e ? types : shaders, e ? 1 : 2);
    ASSERT_TRUE(f.flush());
  }
  // The enum files must be complete by now: this call loads them, and the materials below look
  // their names up in them.
  InitMaterial();
  ASSERT_NE(MaterialUserShaders(), nullptr);
  // "Water" is item 1 of the shaders and "Wood" is in neither list, hence -1. "stone" finds
  // "Stone", so case doesn't matter. Version 5 stores a shader but no type, and version 4 neither;
  // their 0 is the default, although it is also the index of the first item.
  struct Case {
    Int version;
    CChar8 *shader, *type;
    Int shader_index, type_index;
  } cases[] = {{7, "Water", "Wood", 1, -1}, {8, "", "stone", -1, 0}, {5, "Glass", "Stone", 0, 0}, {4, "Glass", "Stone", 0, 0}};
  for (const Case& c : cases) {
    MaterialSource s;
    s.user_shader = c.shader, s.user_type = c.type;
    Material m;
    EXPECT_TRUE(m.load(write("u.mtrl", MaterialFile(s, c.version))));
    EXPECT_EQ(m.user_shader, c.shader_index) << c.version;
    EXPECT_EQ(m.user_type, c.type_index) << c.version;
  }
  // Going back first means the relative enum paths no longer lead to the files above. The cache is
  // then emptied, so that InitMaterial looks for the enums anew and later tests start without
  // them.
  EXPECT_EQ(chdir(cwd), 0);
  Enums.del();
  InitMaterial();  // the enums are gone with the folder
  EXPECT_EQ(MaterialUserShaders(), nullptr);
}

TEST_F(MaterialDisk, CacheSharesMaterialsAndKeepsThoseInDrawLists) {
  InitMaterial();
  Str file = write("a.mtrl", MaterialFile(MaterialSource()));
  {
    // Both pointers end with this block, so afterwards the draw slot alone speaks for keeping the
    // material.
    MaterialPtr a, b;
    a.require(file);
    b.require(file);
    ASSERT_TRUE(a);
    EXPECT_EQ(a(), b());
    a->draw_slot[2] = 0;
  }
  Materials.lock();
  EXPECT_EQ(Materials.elms(), 1);  // listed: not deleted
  Materials.unlock();
  MaterialPtr again;
  again.require(file);
  // Takes the material off the draw list before the last pointer is cleared. The forced
  // processDelayed and the update then remove it, and the count falls to 0.
  again->draw_slot[2] = -1;
  again.clear();
  Materials.processDelayed(true);
  Materials.update();
  Materials.lock();
  Int left = Materials.elms();
  Materials.unlock();
  EXPECT_EQ(left, 0);
  ShutMaterial();
}

/******************************************************************************/
// Binding: the main shader's "Material" block, its multi blocks and its
// images are ours for the test; a write into a block is an upload.

struct Binding : ::testing::Test {
  // The arrays have room to spare: the parameters are registered with 64 bytes for the single
  // block and 72 for a multi block, the sizes compared in the tests.
  Byte block[80] = {}, multi_block[4][80] = {};
  Bool changed = false, multi_changed[4] = {};
  ShaderParam constants, multi[4];
  ShaderImage images[12];
  MainShaderClass::Images saved_images;
  MainShaderClass::Params saved_params;
  Bool saved_glow;

  // Makes p a parameter of one element with a single translation that copies size bytes from
  // offset 0 to offset 0. Writing to it then fills data and raises flag. Call it once per
  // parameter, as it appends to merged.
  static void Point(ShaderParam& p, Byte* data, Bool* flag, Int size) {
    p.data = data;
    p.changed = flag;
    p.in_buffer = true;
    p.cpu_size = p.gpu_size = size;
    p.elements = 1;
    p.merged.New() = ShaderTranslation{0, 0, size};
  }
  // Saving comes before any pointer is replaced. MaterialClear drops records left by earlier
  // tests, which could otherwise suppress a first upload, and has_glow starts false so that a bind
  // can be seen to raise it.
  void SetUp() override {
    saved_images = MainShader.images;
    saved_params = MainShader.params;
    saved_glow = RendererSeam.has_glow;
    Point(constants, block, &changed, 64);
    MainShader.params.Material = &constants;
    for (Int i = 0; i < 4; i++) {
      Point(multi[i], multi_block[i], &multi_changed[i], 72);
      MainShader.params.MultiMaterial[i] = &multi[i];
    }
    auto& i = MainShader.images;
    // Holds the addresses of the shader's image pointers, so that the loop can redirect them to
    // this fixture's images.
    ShaderImage** slots[12] = {&i.Col, &i.Nrm, &i.Det, &i.Mac, &i.Rfl, &i.Lum, &i.Col1, &i.Nrm1, &i.Det1, &i.Mac1, &i.Col2, &i.Nrm2};
    for (Int s = 0; s < 12; s++) *slots[s] = &images[s];
    MaterialClear();
    RendererSeam.has_glow = false;
  }
  // The shader must not keep pointers to the parameters and images of this fixture, which die with
  // it.
  void TearDown() override {
    MainShader.images = saved_images;
    MainShader.params = saved_params;
    RendererSeam.has_glow = saved_glow;
    MaterialClear();
  }
  // Whether the "Material" block was written since the last call.
  Bool uploaded() {
    // Reading also resets the flag, so a check covers just the calls since the one before. Tests
    // call it without using the result to discard earlier uploads.
    Bool was = changed;
    changed = false;
    return was;
  }
  Bool uploadedMulti(Int index) {
    Bool was = multi_changed[index];
    multi_changed[index] = false;
    return was;
  }
};

// Just one material is remembered: a, a, b, a uploads yes, no, yes, yes. Both validate and
// MaterialClear drop the record and force the next bind to upload.
TEST_F(Binding, BindingTheLastBoundMaterialAgainUploadsNothing) {
  Material a, b;
  a.glow = 0.5f;
  a.validate();
  a.setSolid();
  EXPECT_TRUE(uploaded());
  EXPECT_TRUE(!std::memcmp(block, a.params(), 64));
  EXPECT_TRUE(RendererSeam.has_glow);
  a.setSolid();
  EXPECT_FALSE(uploaded());
  b.setSolid();
  EXPECT_TRUE(uploaded());
  a.setSolid();
  EXPECT_TRUE(uploaded());
  a.validate();  // a change: bound again on the next call
  a.setSolid();
  EXPECT_TRUE(uploaded());
  MaterialClear();
  a.setSolid();
  EXPECT_TRUE(uploaded());
}

TEST_F(Binding, MultiSlotZeroSharesTheSingleRecordAndOthersDoNot) {
  Material a;
  a.setSolid();
  uploaded();
  // Slot 0 takes over from the single binding: MaterialLast is cleared, and the slot keeps a
  // record of its own that stops the second call.
  a.setMulti(0);
  EXPECT_TRUE(uploadedMulti(0));
  EXPECT_EQ(MaterialLast, nullptr);
  EXPECT_EQ(MaterialLastMulti[0], &a);
  a.setMulti(0);
  EXPECT_FALSE(uploadedMulti(0));

  // Starting without records, a is bound singly and then in slot 2. MaterialLast survives this
  // time, so the following setSolid uploads nothing.
  MaterialClear();
  a.setSolid();
  EXPECT_TRUE(uploaded());
  a.setMulti(2);
  EXPECT_TRUE(uploadedMulti(2));
  EXPECT_EQ(MaterialLast, &a);
  EXPECT_TRUE(!std::memcmp(multi_block[2], &a.multi, 72));
  a.setSolid();
  EXPECT_FALSE(uploaded());
  EXPECT_FALSE(uploadedMulti(0) || uploadedMulti(1) || uploadedMulti(3));
}

TEST_F(Binding, PassBindersUploadOnlyForTheirTechniques) {
  struct Case {
    Int technique;
    // A pointer to member lets one loop run the different binders.
    void (Material::*bind)() const;
    Bool uploads;
  } cases[] = {{0, &Material::setShadow, false}, {1, &Material::setShadow, true}, {9, &Material::setShadow, true},
               {5, &Material::setShadow, false}, {0, &Material::setOutline, false}, {3, &Material::setOutline, true},
               {10, &Material::setOutline, false}, {0, &Material::setAmbient, true}, {0, &Material::setBehind, true},
               {6, &Material::setBlend, true}};
  for (const Case& c : cases) {
    Material m;
    m.technique = c.technique;
    m.validate();
    // Without a record the bind can't be skipped as a repeat, so the flag reflects the technique
    // alone.
    MaterialClear();
    uploaded();
    (m.*c.bind)();
    EXPECT_EQ(uploaded(), c.uploads) << c.technique;
    EXPECT_EQ(MaterialLast, &m) << c.technique;  // recorded even when nothing went up
    MaterialClear();
  }
}

// The tested alpha is the colour image's: it is bound whether or not a
// normal image (which holds no alpha) is bound beside it.
TEST_F(Binding, AlphaTestedPassesBindTheColourImageAndTheNormalImage) {
  char tmpl[] = "/tmp/zr_material_bind_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = std::string(tmpl) + "/";
  Image img;
  ASSERT_TRUE(img.createTry(2, 2, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1, false));
  ASSERT_TRUE(img.save(Str((dir + "c.gfx").c_str())));
  ASSERT_TRUE(img.save(Str((dir + "n.gfx").c_str())));
  {
    // The inner block ends the material, and with it its image references, before the image cache
    // is emptied.
    Material m;
    m.technique = 1;
    m.col_map.require(u"c.gfx", Str(dir.c_str())());
    m.validate();
    m.setAmbient();
    EXPECT_EQ(MainShader.images.Col->get(), m.col_map());
    m.nrm_map.require(u"n.gfx", Str(dir.c_str())());
    m.validate();
    // Clears what the first bind left, so that the second has to bind the colour image itself. The
    // validate above dropped the record; otherwise setAmbient could stop there.
    MainShader.images.Col->set(nullptr);
    m.setAmbient();
    EXPECT_EQ(MainShader.images.Nrm->get(), m.nrm_map());
    EXPECT_EQ(MainShader.images.Col->get(), m.col_map());
    MainShader.images.Nrm->set(nullptr);
  }
  Images.del();
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Binding, ImmediateBlendOfGlowWithoutAlphaKeepsNoRecord) {
  Material glow, blended;
  glow.glow = 1;
  glow.validate();
  glow.setSolid();
  uploaded();
  glow.setBlendImmediate();  // bound last, still uploads: the factor case ignores the record
  EXPECT_TRUE(uploaded());
  EXPECT_EQ(MaterialLast, nullptr);
  glow.setBlendImmediate();
  EXPECT_TRUE(uploaded());

  blended.technique = 5;
  blended.glow = 1;
  blended.validate();
  blended.setBlendImmediate();  // with alpha: as setBlend
  EXPECT_TRUE(uploaded());
  EXPECT_EQ(MaterialLast, &blended);
  blended.setBlendImmediate();
  EXPECT_FALSE(uploaded());
  Display.alphaFactor(Color(0, 0, 0, 0));
}

// A material that goes must leave no record: the next material at its
// address would be taken as bound, and its images never bound.
TEST_F(Binding, NewMaterialAtAFreedAddressUploads) {
  // Placement new in one buffer guarantees that b gets the address a had. The destructors are
  // called by hand because nothing was allocated.
  alignas(Material) Byte storage[sizeof(Material)];
  Material* a = new (storage) Material;
  a->setSolid();
  a->setMulti(3);
  a->~Material();
  EXPECT_EQ(MaterialLast, nullptr);
  EXPECT_EQ(MaterialLastMulti[3], nullptr);
  // Discards the uploads made by a, so that the checks below count those of b alone.
  uploaded();
  uploadedMulti(3);
  Material* b = new (storage) Material;
  b->setSolid();
  b->setMulti(3);
  EXPECT_TRUE(uploaded());
  EXPECT_TRUE(uploadedMulti(3));
  b->~Material();
}

TEST(MaterialCombination, DestroyedMaterialLeavesNoCombination) {
  Material keep;
  for (Int slot = 0; slot < 4; slot++) {
    SCOPED_TRACE(slot);
    auto* gone = new Material;
    // The key holds keep twice and gone in the slot under test, for example {gone, keep, null,
    // null} for slot 0. It never equals other, so two entries exist before the delete.
    MaterialCombination k{{&keep, &keep, nullptr, nullptr}};
    k.m[slot] = gone;
    MaterialCombination other{{&keep, nullptr, nullptr, nullptr}};
    MaterialCombinationData& d = MaterialCombinations(k);
    EXPECT_EQ(d.draw_slot, -1);
    EXPECT_EQ(d.m[slot], nullptr);
    MaterialCombinations(other);
    EXPECT_EQ(MaterialCombinations.elms(), 2);
    // Deleting the material must remove the entry that names it, whatever its position, and spare
    // the one that names keep alone.
    delete gone;
    MaterialCombinations.lock();
    EXPECT_EQ(MaterialCombinations.elms(), 1);
    EXPECT_NE(MaterialCombinations.find(other), nullptr);
    MaterialCombinations.unlock();
    // Empties the map, so that the counts start from 0 for the next slot.
    MaterialCombinations.del();
  }
}

} // namespace
