// "SHDR" files written record by record, loaded on the headless device: the
// shared maps, declarations that must agree, slot limits, array parameters
// and their elements, and damaged files.

#include <gmock/gmock.h>

#include <string>

#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;
using ShaderTool::BufferDesc;
using ShaderTool::FileDesc;
using ShaderTool::ParamDesc;

namespace {

ParamDesc Param(CChar8* name, Int gpu_offset, Int size) {
  ParamDesc p;
  p.name = name;
  p.cpu_size = p.gpu_size = size;
  p.runs.New() = {0, gpu_offset, size};
  return p;
}

// "Color": 4 x vec4 at 0; "Scale": a float at 64. Buffer "Colors" of 80 bytes.
FileDesc Colors(Int size = 80) {
  FileDesc d;
  BufferDesc& b = d.buffers.New();
  b.name = "Colors";
  b.size = size;
  ParamDesc& c = b.params.New();
  c.name = "Color";
  c.cpu_size = c.gpu_size = 64;
  c.elements = 4;
  c.gpu_stride = c.cpu_stride = 16;
  c.runs.New() = {0, 0, 16};
  b.params.New() = Param("Scale", 64, 4);
  return d;
}

// A technique with one buffer and one image slot per the arguments.
void Tech(FileDesc& d, CChar8* name, UInt image_slot, UInt buffer_slot, CChar8* buffer = "Colors") {
  ShaderTool::TechDesc& t = d.techs.New();
  t.name = name;
  t.images[3].New() = ShaderTool::BindDesc{image_slot, "Col"};
  t.buffers[3].New() = ShaderTool::BindDesc{buffer_slot, buffer};
}

class ShaderFile_ : public Fixture {};

}  // namespace

TEST_F(ShaderFile_, RepeatedDeclarationsShareOneRecordAndKeepTheirValues) {
  ASSERT_TRUE(start());
  FileDesc a = Colors();
  ParamDesc& defaulted = a.buffers[0].params[1];
  Flt two = 2;
  defaulted.default_bytes.setNum(4);
  std::memcpy(defaulted.default_bytes.data(), &two, 4);
  Tech(a, "A", 0, 1);
  write("a", a);
  write("b", Colors());  // the same declarations, no default
  ShaderFile fa, fb;
  ASSERT_TRUE(fa.load(u"a"));
  ShaderParam* scale = FindShaderParam("Scale");
  ASSERT_TRUE(scale);
  Flt value;
  std::memcpy(&value, scale->data, 4);
  EXPECT_EQ(value, 2);
  scale->set(5.0f);
  ASSERT_TRUE(fb.load(u"b"));
  EXPECT_EQ(FindShaderParam("Scale"), scale);
  std::memcpy(&value, scale->data, 4);
  EXPECT_EQ(value, 5);  // kept
  ConstantBuffer* colors = ConstantBuffers.find(Str8("Colors"));
  ASSERT_TRUE(colors);
  EXPECT_EQ(colors->size, 80);
  EXPECT_EQ(scale->data, colors->data + 64);
  EXPECT_EQ(scale->changed, &colors->changed);
  ASSERT_EQ(fa.techs.elms(), 1);
  EXPECT_EQ(fa.techs[0].buffers.elms(), 1);
  EXPECT_EQ(fa.techs[0].buffers[0], colors);
  EXPECT_EQ(fa.techs[0].code[0], -1);  // 0xFFFFFFFF: no shader
}

// Each change in a second file stops the program naming what differs.
TEST_F(ShaderFile_, ADifferentDeclarationIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    CChar8* what;
    void (*change)(FileDesc& d);
    CChar8* named;
  };
  const Case cases[] = {
      {"buffer size", [](FileDesc& d) { d.buffers[0].size = 96; }, "Colors"},
      {"cpu size", [](FileDesc& d) { d.buffers[0].params[1].cpu_size = 8, d.buffers[0].params[1].runs[0].size = 4; }, "Scale"},
      {"elements", [](FileDesc& d) { d.buffers[0].params[0].elements = 2, d.buffers[0].params[0].cpu_size = 32; }, "Color"},
      {"translation", [](FileDesc& d) {
         Memc<ShaderTranslation>& runs = d.buffers[0].params[0].runs;  // the same bytes in two runs
         runs[0].size = 8;
         runs.New() = {8, 8, 8};
       }, "Color"},
      {"owner", [](FileDesc& d) {
         d.buffers[0].params.removeLast();
         BufferDesc& other = d.buffers.New();
         other.name = "Other";
         other.size = 16;
         other.params.New() = Param("Scale", 0, 4);
       }, "Scale"},
  };
  for (const Case& c : cases) {
    FileDesc changed = Colors();
    c.change(changed);
    std::string text = std::string("Shader Param \"") + c.named +
                       "\"\nfrom Shader File \"second\"\nAlready exists in Shader Constants Map but with different "
                       "parameters.\nThis means that some of your shaders were compiled with different headers.\n"
                       "Please recompile your shaders.";
    EXPECT_EXIT(
        {
          start();
          write("first", Colors());
          write("second", changed);
          ShaderFile a;
          a.load(u"first");
          ShaderFile b;
          b.load(u"second");
        },
        ::testing::ExitedWithCode(255), ::testing::HasSubstr(text))
        << c.what;
  }
}

TEST_F(ShaderFile_, SlotLimits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(start());
  FileDesc last = Colors();
  Tech(last, "T", 19, 31);
  write("last", last);
  ShaderFile f;
  ASSERT_TRUE(f.load(u"last"));
  EXPECT_EQ(f.techs[0].image_binds[3][0].slot, 19);
  EXPECT_EQ(f.techs[0].buffer_binds[3][0].slot, 31);

  struct Case {
    UInt image, buffer;
    CChar8* text;
  };
  const Case cases[] = {{20, 0, "Texture index: 20, is too big"},
                        {0, 32, "Constant Buffer index: 32, is too big"},
                        {0xFFFFFFFF, 0, "Texture index: -1, is too big"}};
  for (const Case& c : cases) {
    FileDesc d = Colors();
    Tech(d, "T", c.image, c.buffer);
    EXPECT_EXIT(
        {
          start();
          write("over", d);
          ShaderFile o;
          o.load(u"over");
        },
        ::testing::ExitedWithCode(255), ::testing::HasSubstr(c.text));
  }
  FileDesc missing = Colors();
  Tech(missing, "T", 0, 0, "Undeclared");
  EXPECT_EXIT(
      {
        start();
        write("missing", missing);
        ShaderFile o;
        o.load(u"missing");
      },
      ::testing::ExitedWithCode(255), "Shader Technique refers to non existing constant");
}

// Element k of an array repeats element 0's runs a stride further; runs
// that follow each other in both layouts merge.
TEST_F(ShaderFile_, ArrayParametersAndTheirElements) {
  ASSERT_TRUE(start());
  FileDesc d = Colors();
  BufferDesc& positions = d.buffers.New();
  positions.name = "Positions";
  positions.size = 64;
  ParamDesc& v = positions.params.New();  // vec3 Pos[4]: 12 bytes a stride of 16 apart
  v.name = "Pos";
  v.elements = 4;
  v.gpu_stride = 16;
  v.cpu_stride = 12;
  v.cpu_size = 48;
  v.gpu_size = 60;
  v.runs.New() = {0, 0, 12};
  write("arrays", d);
  ShaderFile f;
  ASSERT_TRUE(f.load(u"arrays"));

  ShaderParam* pos = FindShaderParam("Pos");
  ASSERT_TRUE(pos);
  ASSERT_EQ(pos->translation.elms(), 4);
  for (Int k = 0; k < 4; k++) {
    EXPECT_EQ(pos->translation[k].gpu_offset, 16 * k);
    EXPECT_EQ(pos->translation[k].cpu_offset, 12 * k);
    EXPECT_EQ(pos->translation[k].size, 12);
  }
  EXPECT_EQ(pos->merged.elms(), 4);  // gaps on the GPU side keep them apart
  ShaderParam* color = FindShaderParam("Color");
  ASSERT_TRUE(color);
  EXPECT_EQ(color->translation.elms(), 4);
  ASSERT_EQ(color->merged.elms(), 1);  // the same layout on both sides: one run
  EXPECT_EQ(color->merged[0].size, 64);

  ShaderParam* c1 = FindShaderParam("Color[1]");
  ASSERT_TRUE(c1);
  EXPECT_EQ(FindShaderParam("Color[1]"), c1);
  EXPECT_EQ(c1->data, color->data + 16);
  EXPECT_EQ(c1->gpu_size, 16);
  EXPECT_EQ(c1->cpu_size, 16);
  EXPECT_EQ(c1->changed, color->changed);
  ShaderParam* p3 = FindShaderParam("Pos[3]");
  ASSERT_TRUE(p3);
  EXPECT_EQ(p3->data, pos->data + 48);
  EXPECT_EQ(p3->gpu_size, 12);
  EXPECT_FALSE(FindShaderParam("Color[7]"));
  EXPECT_FALSE(FindShaderParam("Color[-1]"));
  EXPECT_FALSE(FindShaderParam("Missing[0]"));
  std::string long_name(1024, 'x');
  long_name += "[0]";
  EXPECT_FALSE(FindShaderParam(long_name.c_str()));
}

// Runs are joined in the caller's order whatever order the file gives them
// in; tens of thousands of them interleaved merge at once.
TEST_F(ShaderFile_, MergedRunsFollowTheCallersLayout) {
  ASSERT_TRUE(start());
  FileDesc d;
  BufferDesc& b = d.buffers.New();
  b.name = "Runs";
  b.size = 65536;
  ParamDesc& shuffled = b.params.New();
  shuffled.name = "Shuffled";
  shuffled.cpu_size = 16;
  shuffled.gpu_size = 24;
  for (ShaderTranslation t : {ShaderTranslation{0, 0, 4}, {8, 8, 4}, {12, 20, 4}, {4, 4, 4}}) shuffled.runs.New() = t;
  ParamDesc& woven = b.params.New();  // element k: cpu 0..4 at gpu 4k, cpu 4..8 at gpu 4k + 4
  woven.name = "Woven";
  woven.elements = 8000;
  woven.gpu_stride = 4;
  woven.cpu_stride = 0;
  woven.cpu_size = 8 * 8000;
  woven.gpu_size = 4 * 7999 + 8;
  woven.runs.New() = {0, 32, 4};
  woven.runs.New() = {4, 36, 4};
  write("runs", d);
  ShaderFile f;
  ASSERT_TRUE(f.load(u"runs"));

  const ShaderParam* s = FindShaderParam("Shuffled");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->merged.elms(), 2);
  EXPECT_EQ(s->merged[0].cpu_offset, 0);
  EXPECT_EQ(s->merged[0].gpu_offset, 0);
  EXPECT_EQ(s->merged[0].size, 12);
  EXPECT_EQ(s->merged[1].cpu_offset, 12);
  EXPECT_EQ(s->merged[1].gpu_offset, 20);

  const ShaderParam* w = FindShaderParam("Woven");
  ASSERT_TRUE(w);
  ASSERT_EQ(w->merged.elms(), 16000);  // every cpu 0 run first, in element order, then every cpu 4 run
  EXPECT_EQ(w->merged[0].gpu_offset, 0);
  EXPECT_EQ(w->merged[7999].gpu_offset, 4 * 7999);
  EXPECT_EQ(w->merged[8000].cpu_offset, 4);
  EXPECT_EQ(w->merged[8000].gpu_offset, 4);
  EXPECT_EQ(w->merged[15999].gpu_offset, 4 * 7999 + 4);
}

TEST_F(ShaderFile_, GetFormsAreFatalForMissingNames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(GetShaderParam("Nothing"), ::testing::ExitedWithCode(255), "Shader Param \"Nothing\" not found\\.");
  EXPECT_EXIT(GetShaderImage("Nothing"), ::testing::ExitedWithCode(255), "Shader Image \"Nothing\" not found\\.");
}

// Version 2 or a reserved value of 1 fail before anything is read.
TEST_F(ShaderFile_, UnknownVersionsLeaveTheMapsAlone) {
  ASSERT_TRUE(start());
  for (Int which = 0; which < 2; which++) {
    FileDesc d = Colors();
    (which ? d.reserved : d.version) = which ? 1 : 2;
    write("old", d);
    ShaderFile f;
    EXPECT_FALSE(f.load(u"old"));
    EXPECT_FALSE(ConstantBuffers.find(Str8("Colors")));
    EXPECT_FALSE(ShaderParams.find(Str8("Scale")));
  }
}

// A damaged file fails whole: nothing of it reaches the maps.
TEST_F(ShaderFile_, DamagedFilesFailCleanly) {
  ASSERT_TRUE(start());
  struct Case {
    CChar8* what;
    void (*damage)(FileDesc& d);
  };
  const Case cases[] = {
      {"no runs", [](FileDesc& d) { d.buffers[0].params[1].runs.clear(); }},
      {"no array runs", [](FileDesc& d) { d.buffers[0].params[0].runs.clear(); }},
      {"a run past the buffer", [](FileDesc& d) { d.buffers[0].params[1].runs[0].gpu_offset = 78; }},
      {"an element past the buffer", [](FileDesc& d) { d.buffers[0].params[0].gpu_stride = 32; }},
      {"a run past the cpu size", [](FileDesc& d) { d.buffers[0].params[1].runs[0].cpu_offset = 2; }},
      {"a default past the buffer", [](FileDesc& d) {
         ParamDesc& p = d.buffers[0].params[1];
         p.gpu_size = 20;
         p.default_bytes.setNumZero(20);
       }},
      {"a cpu size past the buffer", [](FileDesc& d) {
         ParamDesc& p = d.buffers[0].params[1];  // set(CPtr) would read 100 KB into the caller's 4 bytes
         p.cpu_size = 100000;
         p.runs[0].cpu_offset = 99996;
       }},
      {"more runs than the buffer has bytes", [](FileDesc& d) {
         ParamDesc& p = d.buffers[0].params[1];  // 77 runs here and 4 of "Color" in 80 bytes
         ShaderTranslation run = p.runs[0];
         for (Int i = 1; i < 77; i++) p.runs.New() = run;
       }},
      {"more runs than the buffer has 4-byte values", [](FileDesc& d) {
         ParamDesc& p = d.buffers[0].params[1];  // 17 runs here and 4 of "Color" in 20 values
         ShaderTranslation run = p.runs[0];
         for (Int i = 1; i < 17; i++) p.runs.New() = run;
       }},
      {"an element's run before its first", [](FileDesc& d) {
         ParamDesc& p = d.buffers[0].params[0];  // "Color[1]" would read 4 bytes before the caller's value
         p.runs[0] = {4, 4, 12};
         p.runs.New() = {0, 0, 4};
       }},
      {"an element's run past its share of the cpu size", [](FileDesc& d) {
         ParamDesc& p = d.buffers[0].params[0];  // "Color[1]" would read 32 bytes of a 16-byte value
         p.cpu_stride = 0;
         p.runs[0].size = 32;
       }},
      {"an empty buffer", [](FileDesc& d) { d.buffers[0].size = 0; }},
      {"a buffer over 64 KB", [](FileDesc& d) { d.buffers[0].size = 65552; }},
  };
  for (const Case& c : cases) {
    FileDesc d = Colors();
    c.damage(d);
    File f;
    std::string bytes = bytesOf(d);
    f.readMem(bytes.data(), Int(bytes.size()));
    ShaderFile s;
    EXPECT_FALSE(s.load(f, u"damaged")) << c.what;
    EXPECT_FALSE(ConstantBuffers.find(Str8("Colors"))) << c.what;
  }

  // Every cut of a whole file fails; code lengths past the end too.
  FileDesc whole = Colors();
  whole.images.New() = "Col";
  whole.codes[0].New() = "void main() {}";
  Tech(whole, "T", 0, 0);
  std::string bytes = bytesOf(whole);
  for (size_t n = 0; n < bytes.size(); n++) {
    File f;
    f.readMem(bytes.data(), Int(n));
    ShaderFile s;
    EXPECT_FALSE(s.load(f, u"cut")) << n;
  }
  EXPECT_FALSE(ConstantBuffers.find(Str8("Colors")));
  File f;
  f.readMem(bytes.data(), Int(bytes.size()));
  ShaderFile s;
  EXPECT_TRUE(s.load(f, u"whole"));
  EXPECT_EQ(s.codes[0].elms(), 1);
}
