// The content tool: the program writes the same archives on every run, and
// every id the game names is in them and loads through the engine.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/sound_stream.h"
#include "core/file.h"
#include "core/fs.h"
#include "core/pak.h"
#include "core/process.h"
#include "game/client/asset_ids.h"
#include "gui/gui_skin_records.h"
#include "tools/content/content.h"

#ifndef ZR_CONTENT_PROGRAM
#error "the build gives the content program's path"
#endif

namespace ZR {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/zr_content_test_XXXXXX";
    EXPECT_TRUE(mkdtemp(name));
    path = name;
  }
  ~TempFolder() { fs::remove_all(path); }
};

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program into folder; its exit code.
Int RunContent(const std::string& folder) {
  CChar8* args[] = {ZR_CONTENT_PROGRAM, folder.c_str(), nullptr};
  UInt id = ProcessStart(ZR_CONTENT_PROGRAM, args);
  EXPECT_NE(id, 0u);
  Int code = -1;
  EXPECT_TRUE(ProcessWait(id, 120000, &code));
  return code;
}

TEST(Content, TwoRunsWriteTheSameBytes) {
  TempFolder a, b;
  ASSERT_EQ(RunContent(a.path), 0);
  ASSERT_EQ(RunContent(b.path), 0);
  for (CChar8* pak : {ContentTool::EnginePakName, ContentTool::ProjectPakName}) {
    std::vector<char> first = Bytes(a.path + "/" + pak), second = Bytes(b.path + "/" + pak);
    EXPECT_GT(first.size(), 1000u) << pak;
    EXPECT_TRUE(first == second) << pak;
  }
}

TEST(Content, ProgramWithoutFolderShowsItsUse) {
  CChar8* args[] = {ZR_CONTENT_PROGRAM, nullptr};
  UInt id = ProcessStart(ZR_CONTENT_PROGRAM, args);
  Int code = -1;
  ASSERT_TRUE(ProcessWait(id, 30000, &code));
  EXPECT_EQ(code, 2);
}

// The archives written once for the loading tests, layered into the pak set
// as the game adds them.
class ContentPaks : public testing::Test {
 protected:
  static inline TempFolder* folder_ = nullptr;
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    Str8 error;
    ASSERT_TRUE(ContentTool::WriteContent(Str(folder_->path.c_str()), error)) << error();
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    for (CChar8* pak : {ContentTool::EnginePakName, ContentTool::ProjectPakName})
      ASSERT_TRUE(Paks.addTry(Str((folder_->path + "/" + pak).c_str())()));
  }
  void TearDown() override { Paks.del(); }
};

TEST_F(ContentPaks, SoundsDecodeForTheirWholeLength) {
  struct Case {
    const UID& id;
    Flt seconds;
  } cases[] = {{assetIds::firstLogoSound, 2}, {assetIds::secondLogoSound, 2}, {assetIds::loginMusic, 4},
               {assetIds::avatarCreationMusic, 4}};
  for (const Case& c : cases) {
    SoundStream s;
    ASSERT_TRUE(s.open(c.id.asFileName())) << Str8(c.id.asText())();
    EXPECT_FLOAT_EQ(s.length(), c.seconds);
    std::vector<Byte> pcm(size_t(s.size()));
    EXPECT_EQ(s.read(pcm.data(), Int(pcm.size())), s.size());
  }
}

TEST_F(ContentPaks, SkinIsUnderTheStartUpIdAndTheEngineDefault) {
  for (const UID* id : {&assetIds::guiSkin, &GuiSkinDefaultId()}) EXPECT_TRUE(FileExists(id->asFileName()));
}

} // namespace
} // namespace ZR
