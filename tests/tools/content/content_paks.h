#pragma once
// The content tests' fixtures: the archives the content tool writes, once
// per process into a temporary folder, layered into the pak set as the game
// adds them; and the same with the device, for what loads onto it.

#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "core/pak.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/shader_pass.h"
#include "gui/gui_skin.h"
#include "mesh/mesh.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"
#include "renderer/font.h"
#include "renderer/text_style.h"
#include "renderer/water_material.h"
#include "tools/content/content.h"
#include "world/object.h"

namespace ZR {

// Both archives as WriteContent writes them, into a temporary folder on the
// first call and removed at the process's exit. Writing them takes seconds
// (a third of this executable's time when each suite wrote its own), and
// every suite only reads them.
struct WrittenContent {
  ContentTool::ScratchFolder folder;
  std::string error;  // what the writer said when it failed
  Bool ok = Write(folder, error);

  static const WrittenContent& Get() {
    static WrittenContent written;
    return written;
  }

 private:
  static Bool Write(const ContentTool::ScratchFolder& folder, std::string& error) {
    Str8 e;
    Bool ok = ContentTool::WriteContent(Str(folder.path.c_str()), e);
    error = e();
    return ok;
  }
};

class ContentPaks : public testing::Test {
 protected:
  // The writers leave the device they packed the meshes on: meshes loaded
  // here get their buffers and choose their techniques from the pass files
  // the build wrote.
  void SetUp() override {
    shaderPath_ = MainShader.path;
    MainShader.path = BuildPath("/Shader/4/").c_str();
    const WrittenContent& written = WrittenContent::Get();
    ASSERT_TRUE(written.ok) << written.error;
    for (CChar8* pak : {ContentTool::EnginePakName, ContentTool::ProjectPakName})
      ASSERT_TRUE(Paks.addTry(Str((written.folder.path + "/" + pak).c_str())()));
  }
  void TearDown() override {
    Paks.del();
    Objects.del();  // before the meshes they hold, and those before the shaders
    Meshes.del();
    ShaderSetsDel();
    Shaders.del();
    MainShader.path = shaderPath_;
  }

 private:
  Str shaderPath_;
};

// What needs the device: images, the font's pages, skins, videos' frames,
// meshes.
class ContentOnDevice : public ContentPaks {
 protected:
  void SetUp() override {
    ContentPaks::SetUp();
    ASSERT_TRUE(Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok);
  }
  void TearDown() override {
    GuiSkins.del();
    TextStyles.del();
    Fonts.del();
    WaterMaterials.del();
    Images.del();
    ContentPaks::TearDown();
  }
};

} // namespace ZR
