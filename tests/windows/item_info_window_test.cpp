// The item info window on the generated content, SDL's dummy audio (or its
// disk driver for the heard case): an item's texts and icon by its kind,
// the preview player's three boxes as radio buttons, a preview that ends by
// itself returning the boxes to the stopped state, a structure hiding the
// preview, and a new sound item replacing the preview.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/client/catalogue.h"
#include "game/client/sound_start.h"
#include "game/windows/item_info_window.h"
#include "game_harness.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"

namespace ZR {
namespace {

using gui::itemInfoWindow;

std::string Text8(const Text& t) { return std::string(Str8(t.text())()); }

// The first catalogue item of that kind.
Int FirstOfKind(Int kind, Int after = -1) {
  for (Int i = after + 1; i < catalogue::count(); i++)
    if (catalogue::kind(i) == kind) return i;
  return -1;
}

class ItemInfo : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    catalogue::build();
    catalogue::buildCategories();
    ASSERT_TRUE(Brel::System().init());
    startSoundEngine();
    itemInfoWindow.create();
    ASSERT_TRUE(itemInfoWindow.window);
  }
  void release() override {
    itemInfoWindow.release();
    Brel::System().close();
    catalogue::items.clear();
    catalogueCategories::list.clear();
  }
  // Lays a sound of that many seconds over the item's own (the content's
  // last half a second: too short to watch on a loaded machine).
  void laySound(Int item, Flt seconds) {
    UID sound;
    catalogue::soundID(sound, item);
    std::vector<Short> pcm(size_t(44100 * seconds), 1000);
    std::vector<Byte> wav = WavFile(44100, 16, 1, pcm.data(), Int(pcm.size() * 2));
    PakWriter writer;
    writer.addFile(Str(sound.asFileName())(), wav.data(), Int(wav.size()));
    ASSERT_LT(laid_, 4);
    Memc<Byte>& archive = archives_[laid_++];
    ASSERT_TRUE(writer.save(archive));
    ASSERT_TRUE(Paks.addMemTry(archive.data(), archive.elms()));
  }
  // The first sound item, its sound that many seconds long, shown and its
  // Play box clicked.
  void playFirstSound(Flt seconds) {
    Int item = FirstOfKind(ItemSound);
    laySound(item, seconds);
    itemInfoWindow.showItem(item);
    for (Int i = 0; i < 20; i++) frame();
    clickOn(*itemInfoWindow.controlPlay);
  }
  // Frames of 0.1 s until done holds, the sound engine's threads given real time.
  Bool until(const std::function<Bool()>& done, Int ms = 10000) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
      frame(100);
      itemInfoWindow.update();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Which box is the current one (disabled), as "play", "pause", "stop" or "".
  static std::string current() {
    std::string s;
    if (itemInfoWindow.controlPlay->_disabled) s += "play";
    if (itemInfoWindow.controlPause->_disabled) s += "pause";
    if (itemInfoWindow.controlStop->_disabled) s += "stop";
    return s;
  }
  Memc<Byte> archives_[4];  // the laid sounds' archives, whose bytes the pak set reads
  Int laid_ = 0;
};

TEST_F(ItemInfo, ShowsEachKindWithItsTexts) {
  struct Case {
    Int kind;
    CChar8* type;
    Bool controls;
  } cases[] = {{ItemSound, "Sound", true}, {ItemShape, "Structure", false}, {ItemMaterial, "Material", false},
               {ItemFilter, "Filter", false}};
  for (const Case& c : cases) {
    Int item = FirstOfKind(c.kind);
    SCOPED_TRACE(c.type);
    ASSERT_GE(item, 0);
    itemInfoWindow.showItem(item);
    Str name, category;
    EXPECT_EQ(Text8(*itemInfoWindow.title), std::string(Str8(catalogue::name(name, item))()));
    EXPECT_EQ(Text8(*itemInfoWindow.type), c.type);
    EXPECT_EQ(Text8(*itemInfoWindow.category), std::string(Str8(catalogue::categoryName(category, item))()));
    EXPECT_EQ(itemInfoWindow.controlRegion->visible(), c.controls);
    EXPECT_TRUE(itemInfoWindow.image->image);
    EXPECT_TRUE(itemInfoWindow.isVisible());
  }
  for (Int i = 0; i < 30; i++) frame();
  shot("ItemInfo");  // the last one: a filter, without the preview controls
}

TEST_F(ItemInfo, APreviewThatEndsReturnsTheBoxesToStopped) {
  playFirstSound(2.5f);
  EXPECT_EQ(current(), "play");
  ASSERT_TRUE(until([] { return itemInfoWindow.preview->isPlaying(); }));
  EXPECT_EQ(Text8(*itemInfoWindow.controlText).substr(1), "/2s");
  frame();
  shot("ItemInfoSound");  // playing: Play is the disabled box
  ASSERT_TRUE(until([] { return current() == "stop"; }));
  EXPECT_TRUE(itemInfoWindow.preview->isStopped());
  EXPECT_FALSE(itemInfoWindow.controlPlay->_disabled);

  // Pause and Stop as radio buttons: the pressed one is the disabled one.
  itemInfoWindow.onPlay();
  itemInfoWindow.onPause();
  EXPECT_EQ(current(), "pause");
  EXPECT_FALSE(itemInfoWindow.controlPlay->on);
  itemInfoWindow.onStop();
  EXPECT_EQ(current(), "stop");
}

TEST_F(ItemInfo, AStructureHidesThePreviewAndANewSoundReplacesIt) {
  Int first = FirstOfKind(ItemSound), second = FirstOfKind(ItemSound, first);
  laySound(first, 12.5f);
  itemInfoWindow.showItem(first);
  itemInfoWindow.onPlay();
  ASSERT_TRUE(until([] { return itemInfoWindow.preview->isPlaying(); }));
  itemInfoWindow.showItem(FirstOfKind(ItemShape));
  EXPECT_FALSE(itemInfoWindow.controlRegion->visible());
  EXPECT_TRUE(itemInfoWindow.preview->isStopped());  // showing another item stops it

  itemInfoWindow.onPlay();  // the preview kept through the structure plays again
  ASSERT_TRUE(until([] { return itemInfoWindow.preview->isPlaying(); }));
  itemInfoWindow.showItem(second);
  EXPECT_TRUE(itemInfoWindow.controlRegion->visible());
  EXPECT_TRUE(itemInfoWindow.preview->isStopped());  // the new one, not yet played
  EXPECT_EQ(itemInfoWindow.item, second);
  EXPECT_FALSE(itemInfoWindow.controlPlay->on);
}

// A sound of 12.5 s, laid over the first sound item's: the time reads
// whole seconds of its length.
TEST_F(ItemInfo, TheTimeReadsWholeSeconds) {
  Int item = FirstOfKind(ItemSound);
  laySound(item, 12.5f);
  itemInfoWindow.showItem(item);
  ASSERT_TRUE(until([] { return itemInfoWindow.preview->isReady(); }));
  EXPECT_EQ(Text8(*itemInfoWindow.controlText), "0/12s");
}

// Heard: Play pressed, the preview reaches the PCM SDL's disk driver writes.
// SDL opens one audio device a process: this runs as its own CTest entry
// (windows_sound_disk, SDL_AUDIODRIVER=disk).
class WindowsDisk : public ItemInfo {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "disk") GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
    char dir[] = "/tmp/zr_windows_disk_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder_ = dir;
    setenv("SDL_DISKAUDIOFILE", (folder_ + "/out.raw").c_str(), 1);
    ItemInfo::SetUp();
  }
  void TearDown() override {
    if (folder_.empty()) return;  // skipped: nothing was set up
    ItemInfo::TearDown();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string folder_;
};

TEST_F(WindowsDisk, PlayIsHeard) {
  playFirstSound(1.5f);
  ASSERT_TRUE(until([] { return itemInfoWindow.preview->isPlaying(); }));
  ASSERT_TRUE(until([] { return current() == "stop"; }));
  // What was mixed ahead reaches the file while the device keeps writing.
  size_t bytes = 0;
  auto loud = [&] {
    std::ifstream in(folder_ + "/out.raw", std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes = raw.size();
    return std::count_if(raw.begin(), raw.end(), [](char b) { return b != 0; });
  };
  for (Int ms = 0; loud() <= 1000 && ms < 5000; ms += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Brel::System().close();
  EXPECT_GT(loud(), 1000) << bytes << " bytes";
}

} // namespace
} // namespace ZR
