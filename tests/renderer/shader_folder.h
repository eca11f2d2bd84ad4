#pragma once
// A shader folder for the renderer's tests and benchmarks: "<root>/Shader/4"
// with "Main" built from the repository's list plus the techniques below,
// beside links to the pass files
// the build wrote (BuildPath). Made by the constructor (needs no display:
// the shader tool makes its own device), removed by the destructor; the
// test "Main" is made once for the build and kept under its Shader/tests.
//
//   TestMesh       position through "MatrixOC"[instance] and "MatrixProj",
//                  the material's colour ("Material"[0])
//   TestMeshSkin   the same skinned over the bone matrices of "MatrixOC"
//   TestMatrixVel  declares the buffer "MatrixVel" while the mesh shaders
//                  do not yet

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "build_paths.h"
#include "core/exit.h"
#include "core/str.h"
#include "tools/shader/shader_writer.h"

namespace ZR::RendererTest {

struct ShaderFolderFiles {
  std::string root, shaders;

  static constexpr CChar8* MeshVS = R"(#include "view.glsl"
layout(location = POSITION) in vec3 vtx_pos;
#ifdef SKIN
layout(location = BLENDINDICES) in uvec4 vtx_bone;
layout(location = BLENDWEIGHT) in vec4 vtx_weight;
#endif
void main() {
  vec4 pos = vec4(vtx_pos, 1.0);
#ifdef SKIN
  vec3 view = (MatrixOC[vtx_bone.x] * pos) * vtx_weight.x + (MatrixOC[vtx_bone.y] * pos) * vtx_weight.y +
              (MatrixOC[vtx_bone.z] * pos) * vtx_weight.z + (MatrixOC[vtx_bone.w] * pos) * vtx_weight.w;
#else
  vec3 view = MatrixOC[gl_InstanceID] * pos;
#endif
  gl_Position = MatrixProj * vec4(view, 1.0);
}
)";
  static constexpr CChar8* MeshPS = R"(#include "material.glsl"
layout(location = 0) out vec4 result;
void main() { result = Material[0]; }
)";
  static constexpr CChar8* VelPS = R"(BUFFER(8) uniform MatrixVel_ { vec4 MatrixVel[256]; };
layout(location = 0) out vec4 result;
void main() { result = MatrixVel[0]; }
)";
  static constexpr CChar8* StubVS = "void main() { gl_Position = vec4(0.0); }\n";

  static void AddTech(ShaderTool::Build& b, CChar8* name, CChar8* vs, CChar8* ps, CChar8* define = nullptr) {
    ShaderTool::Technique& t = b.techs.New();
    t.name = name;
    t.stages[0].file = "renderer_test.vs";
    t.stages[0].text = vs;
    t.stages[3].file = "renderer_test.ps";
    t.stages[3].text = ps;
    if (define) t.stages[0].defines.New() = define;
  }

  static Bool Declares(const ShaderTool::FileDesc& d, CChar8* buffer) {
    for (const ShaderTool::BufferDesc& b : d.buffers)
      if (!std::strcmp(b.name(), buffer)) return true;
    return false;
  }

  ShaderFolderFiles() {
    namespace fs = std::filesystem;
    char name[] = "/tmp/zr_renderer_XXXXXX";
    if (!mkdtemp(name)) Exit("renderer tests: no temporary folder");
    root = name;
    shaders = root + "/Shader/4";
    fs::create_directories(shaders);
    for (const fs::directory_entry& e : fs::directory_iterator(BuildPath("/Shader/4")))
      if (e.path().filename() != "Main") fs::create_symlink(e.path(), shaders + "/" + e.path().filename().string());
    // The test "Main" takes a while to compile and every test process needs
    // it: the first one writes it beside the build's files, named after
    // what it is made of, and the others link to that.
    fs::path made = fs::path(BuildPath("/Shader/tests")) / ("Main-" + MadeOf());
    if (!fs::exists(made)) {
      fs::create_directories(made.parent_path());
      std::string part = made.string() + "." + std::to_string(getpid());
      BuildMain(part.c_str());
      fs::rename(part, made);  // whole, even when another process wrote it meanwhile
      std::error_code e;
      for (const fs::directory_entry& old : fs::directory_iterator(made.parent_path(), e))
        if (old.path() != made && old.path().filename().string().rfind("Main-", 0) == 0 &&
            old.path().extension().empty())
          fs::remove(old.path(), e);  // of sources since changed
    }
    fs::create_symlink(made, shaders + "/Main");
  }
  // The build's "Main" (rewritten whenever a shader source changes) and the
  // tests' own techniques.
  static std::string MadeOf() {
    namespace fs = std::filesystem;
    std::error_code e;
    auto time = fs::last_write_time(BuildPath("/Shader/4/Main"), e).time_since_epoch().count();
    std::string texts = std::string(MeshVS) + MeshPS + VelPS + StubVS + std::to_string(time);
    return std::to_string(std::hash<std::string>()(texts));
  }
  static void BuildMain(CChar8* path) {
    ShaderTool::Build b;
    Str8 error;
    if (!ShaderTool::ReadList(ShaderSourcePath("/Main.list").c_str(), b, error)) Exit(Str(error));
    AddTech(b, "TestMesh", MeshVS, MeshPS);
    AddTech(b, "TestMeshSkin", MeshVS, MeshPS, "SKIN");
    ShaderTool::FileDesc d;
    if (!ShaderTool::Compile(b, d, error)) Exit(Str(error));
    if (!Declares(d, "MatrixVel")) AddTech(b, "TestMatrixVel", StubVS, VelPS);
    b.name = "Main";
    if (!ShaderTool::Write(b, path, error)) Exit(Str(error));
  }
  ~ShaderFolderFiles() { std::filesystem::remove_all(root); }
};

} // namespace ZR::RendererTest
