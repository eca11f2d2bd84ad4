#pragma once
// The display fixture plus a folder of the test's own as the current folder,
// where shader files are written ("Shader/4/" for the main shader's folder),
// and everything the shader runtime keeps process-wide emptied afterwards:
// the "Shader" cache, the main shader's bindings, the name maps, the batcher.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "build_paths.h"
#include "core/file.h"
#include "display_fixture.h"
#include "graphics/batcher.h"
#include "graphics/image_seam.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/shader_bind.h"
#include "tools/shader/shader_writer.h"

namespace ZR::ShaderTest {

class Fixture : public DisplayTest::Fixture {
 protected:
  void SetUp() override {
    DisplayTest::Fixture::SetUp();
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    cwd_ = cwd;
    char name[] = "/tmp/zr_shader_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder_ = name;
    std::filesystem::create_directories(folder_ + "/Shader/4");
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    path_ = MainShader.path;
    MainShader.path = u"Shader/4/";
    tesselation_ = Display.tesselation();
    image_seam_ = ImageSeam;  // tests may put doubles in it
  }
  void TearDown() override {
    Batcher.clear();
    DisplayTest::Fixture::TearDown();  // the display's shut runs the test's steps, then they are restored
    MainShader.del();
    Shaders.del();
    ShaderMapsDel();
    MainShader.path = path_;
    Display.tesselation(tesselation_);
    ImageSeam = image_seam_;
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    std::filesystem::remove_all(folder_);
  }


 public:
  // The file's records into Shader/4/name.
  static void write(CChar8* name, const ShaderTool::FileDesc& d) {
    File f;
    ASSERT_TRUE(f.writeTry((Str(u"Shader/4/") += name)()));
    ShaderTool::WriteFile(d, f);
    ASSERT_TRUE(f.flush() && f.ok());
  }
  static std::string bytesOf(const ShaderTool::FileDesc& d) {
    File f;
    f.writeMem();
    ShaderTool::WriteFile(d, f);
    std::string s(size_t(f.size()), '\0');
    f.pos(0);
    f.get(s.data(), Int(s.size()));
    return s;
  }
  // Compiled from sources into Shader/4/name; the test fails with the tool's message.
  static Bool build(CChar8* name, ShaderTool::Build& b) {
    Str8 error;
    b.name = name;
    Bool ok = ShaderTool::Write(b, (Str8("Shader/4/") += name)(), error);
    EXPECT_TRUE(ok) << error();
    return ok;
  }
  // The repository's "Main" and extra techniques of the test. Each set of
  // extras is compiled once a process (about 0.4 s of every test that
  // draws, under the sanitizers); later tests get the same bytes.
  static Bool buildMain(const ShaderTool::Build* extra = nullptr) {
    static std::map<std::string, std::string> built;  // by ExtrasKey
    const std::string key = extra ? ExtrasKey(*extra) : std::string();
    if (auto made = built.find(key); made != built.end()) {
      std::ofstream out("Shader/4/Main", std::ios::binary);
      out.write(made->second.data(), std::streamsize(made->second.size())).flush();
      EXPECT_TRUE(out.good()) << "Shader/4/Main not written";
      return out.good();
    }
    ShaderTool::Build b;
    Str8 error;
    if (!ShaderTool::ReadList(ShaderSourcePath("/Main.list").c_str(), b, error)) {
      ADD_FAILURE() << error();
      return false;
    }
    if (extra)
      for (const Str8& p : extra->params) b.params.New() = p;
    if (extra)
      for (const ShaderTool::Technique& t : extra->techs) {
        ShaderTool::Technique& n = b.techs.New();
        n.name = t.name;
        for (Int s = 0; s < ShaderStages; s++) {
          n.stages[s].file = t.stages[s].file;
          n.stages[s].text = t.stages[s].text;
          for (const Str8& d : t.stages[s].defines) n.stages[s].defines.New() = d;
        }
      }
    if (!build("Main", b)) return false;
    std::ifstream in("Shader/4/Main", std::ios::binary);
    built[key].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }
  // Everything of the extras that buildMain takes, each text ended by a
  // byte no source holds.
  static std::string ExtrasKey(const ShaderTool::Build& extra) {
    std::string key;
    auto add = [&](const Str8& text) { (key += text()) += '\x01'; };
    for (const Str8& p : extra.params) add(p);
    key += '\x02';
    for (const ShaderTool::Technique& t : extra.techs) {
      add(t.name);
      for (const ShaderTool::StageSource& stage : t.stages) {
        add(stage.file);
        add(stage.text);
        for (const Str8& d : stage.defines) add(d);
        key += '\x02';
      }
    }
    return key;
  }
  // Binds that reached the GPU layer since before, made or answered by its
  // own cache.
  static ULong binds(const Gpu::Counters& before) {
    Gpu::Counters d = Gpu::counters() - before;
    return d[Gpu::Call::Bind] + d.skipped;
  }

 protected:
  // The display with the shader runtime's steps and that "Main".
  Bool startWithMain(const ShaderTool::Build* extra = nullptr) {
    if (!buildMain(extra)) return false;
    InstallShaderSteps(true);
    return start();
  }

 private:
  std::string cwd_, folder_;
  Str path_;
  Bool tesselation_ = false;
  ImageSeamHooks image_seam_;
};

// A technique of the test: a source text per stage (null: none).
inline void AddTech(ShaderTool::Build& b, CChar8* name, CChar8* vs, CChar8* ps, CChar8* hs = nullptr, CChar8* ds = nullptr) {
  ShaderTool::Technique& t = b.techs.New();
  t.name = name;
  CChar8* texts[ShaderStages] = {vs, hs, ds, ps};
  for (Int s = 0; s < ShaderStages; s++)
    if (texts[s]) {
      t.stages[s].file = name;
      t.stages[s].text = texts[s];
    }
}

} // namespace ZR::ShaderTest
